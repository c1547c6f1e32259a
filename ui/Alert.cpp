#include "Alert.h"

#include "CoreServices.h"
#include "OtherGlobalVars.h"
#include "SysUtils.h"
#include "WinUtils.h"

using namespace classlib;

namespace {
constexpr int kSignLeft = 6, kSignTop = 20, kSignSize = 37;
constexpr int kLabelLeft = 48, kLabelTop = 24;
constexpr int kButtonWidth = 75, kButtonHeight = 25;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines = SplitString(StringReplaceAll(text, "\r\n", "\n"), '\n');
  for (std::string& line : lines) std::erase(line, '\r');
  return lines;
}
} // namespace

TfrAlert::TfrAlert() {
  SetBorderStyle(bsDialog);
  SetBorderIcons(biSystemMenu);
  SetPosition(poScreenCenter);
  SetCaption("Tarvel message");
  SetKeyPreview(true);
  SetClientSize(269, 112);
  imSign.SetParent(this);
  imSign.SetBounds(kSignLeft, kSignTop, kSignSize, kSignSize);
  imSign.OnPaint = [this](TObject*) { PaintSign(); };
  lbText.SetParent(this);
  lbText.SetBounds(kLabelLeft, kLabelTop, 0, 0);
  lbText.OnPaint = [this](TObject*) { PaintMessage(); };
  bbOk.SetParent(this);
  bbOk.SetCaption("OK");
  bbOk.OnClick = [this](TObject*) { OkClick(); };
  OnRestartExit = [] {
    if (Core) Core->AppExit();
  };
  OnKeyDown = [this](TObject*, WORD& key, TShiftState) {
    if (key == VK_RETURN) {
      key = 0;
      OkClick();
    } else if (key == VK_ESCAPE) {
      key = 0;
      SetModalResult(mrCancel);
    }
  };
}

void TfrAlert::OkClick() {
  if (RestartRequested && OnRestartExit) OnRestartExit();
  SetModalResult(mrOk);
}

void TfrAlert::SetMessage(const std::string& text) {
  message_ = text;
  // The text's extent in the form's font.
  int width = 0, height = 0;
  {
    const TWindowDC screen;
    TCanvas canvas(screen.Handle());
    canvas.Font = Font();
    for (const std::string& line : Lines(text)) {
      const TSize extent = canvas.TextExtent(line.empty() ? " " : line);
      width = std::max(width, line.empty() ? 0 : extent.cx);
      height += extent.cy;
    }
  }
  lbText.SetBounds(kLabelLeft, kLabelTop, width, height);
  SetBounds(Left(), Top(), width + 80, height + 120);
  bbOk.SetBounds((ClientWidth() - kButtonWidth) / 2, ClientHeight() - kButtonHeight - 16, kButtonWidth, kButtonHeight);
  lbText.Invalidate();
}

void TfrAlert::PaintSign() {
  DrawIconEx(imSign.Canvas().Handle(), 2, 2, LoadIconA(nullptr, MAKEINTRESOURCEA(32516)), 32, 32, 0, nullptr,
             DI_NORMAL);
}

void TfrAlert::PaintMessage() {
  TCanvas& canvas = lbText.Canvas();
  canvas.Brush.Style = bsClear;
  canvas.Font = Font();
  int y = 0;
  for (const std::string& line : Lines(message_)) {
    canvas.TextOut(0, y, line);
    y += canvas.TextHeight(line.empty() ? " " : line);
  }
}
