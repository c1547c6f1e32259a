#include "Alert.h"

#include "CoreServices.h"
#include "OtherGlobalVars.h"
#include "SysUtils.h"
#include "Utf8.h"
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

// The width of the line as the canvas draws it. Wine advances a glyph drawn
// without smoothing (on a display of 8 bits per pixel, with smoothing off,
// or as the font asks at that size) by its hinted bitmap, and those advances
// can take more than the extent it measures.
int DrawnWidth(TCanvas& canvas, const std::string& line) {
  const int extent = canvas.TextExtent(line).cx;
  static constexpr MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
  int unsmoothed = 0;
  for (const wchar_t c : Utf8ToWide(line)) {
    GLYPHMETRICS glyph{};
    if (GetGlyphOutlineW(canvas.Handle(), c, GGO_BITMAP, &glyph, 0, nullptr, &identity) == GDI_ERROR) return extent;
    unsmoothed += glyph.gmCellIncX;
  }
  return std::max(extent, unsmoothed);
}

// The extent of the text's lines in the canvas's font, as PaintMessage
// draws them.
TSize MessageExtent(TCanvas& canvas, const std::string& text) {
  TSize extent{0, 0};
  for (const std::string& line : Lines(text)) {
    if (!line.empty()) extent.cx = std::max(extent.cx, DrawnWidth(canvas, line));
    extent.cy += canvas.TextHeight(line.empty() ? " " : line);
  }
  return extent;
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
  // Measured on the label's own context in the font it draws with.
  TSize extent;
  {
    const TWindowDC dc(lbText.Handle());
    TCanvas canvas(dc.Handle());
    canvas.Font = Font();
    extent = MessageExtent(canvas, text);
  }
  lbText.SetBounds(kLabelLeft, kLabelTop, extent.cx, extent.cy);
  SetBounds(Left(), Top(), extent.cx + 80, extent.cy + 120);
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
