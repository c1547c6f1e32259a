#include "Alert.h"

#include "SysUtils.h"
#include "WinUtils.h"

using namespace classlib;

namespace {
constexpr int kLabelLeft = 40, kLabelTop = 24;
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
  SetCaption("Tarvel");
  SetKeyPreview(true);
  label_.SetParent(this);
  label_.SetLeft(kLabelLeft);
  label_.SetTop(kLabelTop);
  label_.OnPaint = [this](TObject*) { PaintMessage(); };
  okButton_.SetParent(this);
  okButton_.SetCaption("OK");
  okButton_.SetBounds(0, 0, kButtonWidth, kButtonHeight);
  okButton_.OnClick = [this](TObject*) { SetModalResult(mrOk); };
  OnKeyDown = [this](TObject*, WORD& key, TShiftState) {
    if (key == VK_RETURN || key == VK_ESCAPE) SetModalResult(mrOk);
  };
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
  label_.SetBounds(kLabelLeft, kLabelTop, width, height);
  SetBounds(Left(), Top(), width + 80, height + 120);
  okButton_.SetBounds((ClientWidth() - kButtonWidth) / 2, ClientHeight() - kButtonHeight - 16, kButtonWidth,
                      kButtonHeight);
  label_.Invalidate();
}

void TfrAlert::PaintMessage() {
  TCanvas& canvas = label_.Canvas();
  canvas.Brush.Style = bsClear;
  canvas.Font = Font();
  int y = 0;
  for (const std::string& line : Lines(message_)) {
    canvas.TextOut(0, y, line);
    y += canvas.TextHeight(line.empty() ? " " : line);
  }
}
