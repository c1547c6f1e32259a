/*
 * Warns that the computer is about to shut down, counts the seconds down and then calls
 * OnShutdownNow unless the user cancels. The timer starts with the construction and drives
 * everything: each tick lowers SecondsLeft, rewrites the texts and brings the window to the front.
 */
#include "ShutDownForm.h"

#include "CoreServices.h"
#include "OtherGlobalVars.h"
#include "SysUtils.h"

using namespace classlib;

std::string ReplaceFirstNumber(const std::string& text, int number) {
  std::string out = text;
  // Replaces the first "%d" alone; a text without one comes back unchanged.
  if (const std::size_t at = out.find("%d"); at != std::string::npos) out.replace(at, 2, IntToStr(number));
  return out;
}

TfrShutdown::TfrShutdown() {
  SetBorderStyle(bsDialog);
  SetBorderIcons(biSystemMenu);
  SetPosition(poScreenCenter);
  SetCaption("Shutdown");
  SetClientSize(380, 112);
  TFont font = Font();
  font.Name = "MS Sans Serif";
  font.SetSize(13);
  Image1.SetParent(this);
  Image1.SetBounds(12, 12, 37, 37);
  // The warning sign on the dialog's colour.
  TBitmap& picture = Image1.Picture();
  picture.SetSize(37, 37);
  // The background is painted first because the icon's transparent parts let it show through.
  picture.Canvas().Brush.Color = clBtnFace;
  picture.Canvas().FillRect(TRect{0, 0, 37, 37});
  DrawIconEx(picture.DC(), 2, 2, LoadIconA(nullptr, IDI_WARNING), 32, 32, 0, nullptr, DI_NORMAL);
  lbShutdown.SetParent(this);
  lbShutdown.SetFont(font);
  lbShutdown.SetBounds(60, 24, 310, 24);
  bbShutdown.SetParent(this);
  bbShutdown.SetBounds(20, 64, 125, 29);
  bbShutdown.OnClick = [this](TObject*) { bbShutdownClick(); };
  btCancel.SetParent(this);
  btCancel.SetBounds(232, 64, 125, 29);
  btCancel.OnClick = [this](TObject*) { btCancelClick(); };
  Timer.SetInterval(1000);
  Timer.SetOnTimer([this](TObject*) { TimerTimer(); });
  // FormCreate
  SecondsLeft = 30;
  // Needs SecondsLeft, which the warning text contains.
  Localize();
  Timer.SetEnabled(true);
}

void TfrShutdown::CreateParams(TCreateParams& params) const {
  TForm::CreateParams(params);
  params.ExStyle |= WS_EX_TOPMOST;
}

void TfrShutdown::HandleCreated() {
  // The default button.
  SetWindowLongPtrA(bbShutdown.Handle(), GWL_STYLE, GetWindowLongPtrA(bbShutdown.Handle(), GWL_STYLE) | BS_DEFPUSHBUTTON);
  bbShutdown.SetFocus();
}

void TfrShutdown::Localize() {
  lbShutdown.SetCaption(ReplaceFirstNumber(LangText("Shutdown.Warning"), SecondsLeft));
  bbShutdown.SetCaption(LangText("Shutdown.Shutdown"));
  btCancel.SetCaption(LangText("Common.Cancel"));
}

void TfrShutdown::TimerTimer() {
  // Thirty ticks bring the count from 30 to 0 and the next one shuts down, so zero stays visible
  // for a second.
  if (SecondsLeft != 0) {
    --SecondsLeft;
    Localize();
    SetWindowPos(Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    BringWindowToTop(Handle());
    SetForegroundWindow(Handle());
    return;
  }
  Timer.SetEnabled(false);
  ShutdownNow();
}

void TfrShutdown::ShutdownNow() {
  // Stopped before the callback, so that no further tick can start a second shutdown while it
  // runs.
  Timer.SetEnabled(false);
  if (OnShutdownNow) OnShutdownNow();
  Close();
}

void TfrShutdown::btCancelClick() {
  ShutdownPending = false;
  SetModalResult(mrCancel);
  Close();
}
