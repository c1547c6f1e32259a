/*
 * Draws one marked-up line into a reusable work bitmap, from which Paint copies the measured part;
 * each DrawMarkup call wipes that bitmap, so its content lasts only until the next.
 */
#include "OSDPainter.h"

#include "OSDText.h"

#include <algorithm>

using namespace classlib;

// The lower bound keeps the width positive should the metric come back as 0.
TOSDPainter::TOSDPainter() : WorkBitmap(std::max(1, GetSystemMetrics(SM_CXSCREEN)), 200) {}

TSize TOSDPainter::DrawMarkup(const std::string& text, const TFont& font) {
  TCanvas& canvas = WorkBitmap.Canvas();
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = OSDKeyColor;
  canvas.FillRect(Bounds(0, 0, WorkBitmap.Width(), WorkBitmap.Height()));
  canvas.Font = font;
  // With a clear brush, a run paints no background box over the one before it.
  canvas.Brush.Style = bsClear;
  int x = 0;
  for (const TOSDRun& run : SplitMarkup(text, Style)) {
    canvas.Font.Style = run.Style; // replaces the font's own style
    canvas.TextOut(x, 0, run.Text);
    x += canvas.TextWidth(run.Text);
  }
  return {x, canvas.TextHeight(text)};
}

std::unique_ptr<TBitmap> TOSDPainter::Paint(const std::string& text, const TFont& font) {
  const TSize size = DrawMarkup(text, font);
  const int w = std::min(size.cx, WorkBitmap.Width());
  const int h = std::min(size.cy, WorkBitmap.Height());
  auto result = std::make_unique<TBitmap>(w, h);
  if (!result->Empty()) BitBlt(result->DC(), 0, 0, w, h, WorkBitmap.DC(), 0, 0, SRCCOPY);
  return result;
}
