/*
 * Paints lines of text and cuts the window to the shape of what it painted. Each paint runs
 * Render, which reads the preferences, breaks the text into lines that fit, draws them directly or
 * by way of DrawMarkup and BackBuffer, and then corrects the height and the window region. Style
 * carries open markup from line to line and starts afresh from the font at every paint. When the
 * panel gives up covered area, Uncovered posts a message, and its handler calls OnUncover later.
 */
#include "OSDPanel.h"

#include "CoreServices.h"
#include "DShowHlp.h"
#include "Forms.h"
#include "OSDPainter.h"
#include "OSDText.h"

#include <algorithm>
#include <vector>

using namespace classlib;

namespace {
// A region that is deleted unless handed over.
struct TRegion {
  HRGN Handle;
  explicit TRegion(HRGN region) : Handle(region) {}
  ~TRegion() {
    if (Handle) DeleteObject(Handle);
  }
  // Not copyable, since two owners would delete the same handle.
  TRegion(const TRegion&) = delete;
  TRegion& operator=(const TRegion&) = delete;
  // Leaves Handle null, so the destructor keeps off a region that now belongs to someone else.
  HRGN Release() { return std::exchange(Handle, nullptr); }
};

bool MediaHasVideo() { return DirectShowHelper && DirectShowHelper->HasVideo; }

// Posted to the panel when it uncovered some of the area below it.
constexpr UINT WM_OSDUNCOVERED = WM_APP + 0x0D5;
} // namespace

TOSDPanel::TOSDPanel() : BackBuffer(std::max(1, GetSystemMetrics(SM_CXSCREEN)), 200, pf24bit) {
  SetDoubleBuffered(true);
  SetCursor(crHandPoint);
  // The key colour counts as transparent, so drawing the buffer puts only the letters on the
  // canvas and not the cleared area around them.
  BackBuffer.Transparent = true;
  BackBuffer.TransparentColor = OSDKeyColor;
  SetMessageHandler(WM_OSDUNCOVERED, [this](TMessage&) {
    // Cleared before the callback, so that a change made inside OnUncover can post again.
    uncoverPosted_ = false;
    if (OnUncover) OnUncover();
  });
}

TOSDPanel::~TOSDPanel() {
  // shape_ is the panel's own copy. The region given to SetWindowRgn belongs to the system and is
  // not deleted here.
  if (shape_) DeleteObject(shape_);
}

void TOSDPanel::SetText(const std::string& text) {
  if (text == text_) return;
  text_ = text;
  SetCaption(text); // the window's text too, for readers of the screen; invalidates
}

void TOSDPanel::SetVisible(bool visible) {
  // Read before the base call, which changes the state; only a step from visible to hidden
  // uncovers anything.
  const bool hides = Visible() && !visible;
  TWinControl::SetVisible(visible);
  if (hides) Uncovered();
}

void TOSDPanel::Uncovered() {
  // Once, after the paints the change caused are asked for.
  if (uncoverPosted_ || !HandleAllocated()) return;
  // If the post fails the flag stays false, and the next call tries again.
  uncoverPosted_ = PostMessageA(Handle(), WM_OSDUNCOVERED, 0, 0) != 0;
}

void TOSDPanel::AlignToVideo(TWinControl& videoPanel, int top) {
  if (top >= 0) return;
  // At the bottom the present height is kept: a video panel 480 high and a text panel 40 high give
  // a top of 480 - 40 - 1 = 439. At the top the panel first gets the full video height, which the
  // next Render cuts down.
  if (PanelKeepsBottom(Align))
    SetBounds(videoPanel.Left(), videoPanel.Height() - Height() - 1, videoPanel.Width(), Height());
  else
    SetBounds(videoPanel.Left(), videoPanel.Top() + 1, videoPanel.Width(), videoPanel.Height());
}

TColor TOSDPanel::VideoBackColor() {
  if (!MediaHasVideo()) return clBlack;
  TWinControl* form = ParentForm();
  if (!form || !form->HandleAllocated()) return clBlack;
  TBitmap probe(10, 10, pf24bit);
  HDC dc = GetDC(form->Handle());
  BitBlt(probe.DC(), 0, 0, 10, 10, dc, form->Width() / 2, form->Height() / 2, SRCCOPY);
  ReleaseDC(form->Handle(), dc);
  const TColor c = probe.Canvas().Pixel(1, 1);
  // Four pixels near the corners of the block stand for all of it; if one differs from the first,
  // the answer is black.
  return probe.Canvas().Pixel(1, 8) == c && probe.Canvas().Pixel(8, 1) == c && probe.Canvas().Pixel(8, 8) == c ? c
                                                                                                                : clBlack;
}

// Clears the whole buffer, so each call replaces the line before it. Style goes in as the style at
// the start of the line and comes out with the tags still open, so a caller that draws the same
// line again, or only measures, must save and restore it.
TSize TOSDPanel::DrawMarkup(const std::string& text, TColor colour) {
  TCanvas& canvas = BackBuffer.Canvas();
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = OSDKeyColor;
  canvas.FillRect(Bounds(0, 0, BackBuffer.Width(), BackBuffer.Height()));
  canvas.Font = Font();
  canvas.Font.Color = colour;
  canvas.Brush.Style = bsClear;
  int x = 0;
  std::uint8_t style = Style;
  for (const TOSDRun& run : SplitMarkup(text, style)) {
    canvas.Font.Style = run.Style;
    canvas.TextOut(x, 0, run.Text);
    x += canvas.TextWidth(run.Text);
  }
  Style = style;
  return {x, canvas.TextHeight(text)};
}

void TOSDPanel::Paint() { Render(); }

void TOSDPanel::Render() {
  ++PaintCount;
  TCanvas& canvas = Canvas();
  const TColor fc = Font().Color;
  Style = Font().Style;
  canvas.Font = Font();
  const TXMLPrefs prefs = PrefsOrNone();
  const bool ext = prefs.ReadBool("OSD.ExtendedStyle");
  const TColor bc = prefs.ReadInteger(SubtitleLook ? "Subtitles.ShadowColor" : "OSD.BG.Color");
  const bool box = prefs.ReadBool("OSD.BG.IsColor");
  // Without UseRegion the handle is null, and the region steps below are skipped.
  TRegion region(UseRegion ? CreateRectRgn(0, 0, 0, 0) : nullptr);

  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = box ? bc : VideoBackColor();
  canvas.FillRect(ClientRect());
  canvas.Brush.Style = bsClear;

  const bool outline = !box && MediaHasVideo();
  const int corner = Font().Size() + 2;
  // Lines past the parent's height are left out.
  const int limit = Parent() ? std::max(Parent()->ClientHeight(), 1) : 4096;
  // A line wider than the panel wraps, or shortens a long word (a path) in
  // its middle, so that the whole sentence shows.
  const int room = ClientWidth() - 10;
  const auto measure = [&](const std::string& s) {
    if (!ext) return canvas.TextWidth(s);
    // Measuring draws into BackBuffer and moves Style on; restoring it keeps trial pieces from
    // affecting the real drawing.
    const TFontStyles before = Style;
    const int width = DrawMarkup(s, bc).cx;
    Style = before;
    return width;
  };
  std::vector<std::string> lines;
  TOSDLineCutter cutter(text_);
  for (std::string line; cutter.Next(line);) {
    // A panel 10 pixels wide or less leaves no room to fit anything into, so its lines stay whole.
    if (room <= 0) lines.push_back(std::move(line));
    else
      for (std::string& piece : FitOSDLine(line, room, measure)) lines.push_back(std::move(piece));
  }
  int y = 1;
  for (const std::string& line : lines) {
    TSize extent;
    if (ext) {
      // This first pass, in the outline colour, gives the extent. Style is put back so that the
      // second pass starts the line in the same style.
      const TFontStyles before = Style;
      extent = DrawMarkup(line, bc);
      Style = before;
    } else {
      canvas.Font.Color = bc;
      extent = canvas.TextExtent(line);
    }
    const int tw = extent.cx, th = extent.cy;
    // The first line is kept however low the limit is. With a limit of 50 and text 16 high, lines
    // start at 1 and 21; a third would need 41 + 16 + 4 = 61 and is dropped.
    if (y + th + 4 > limit && y > 1) break;
    const int x = OSDLineX(PanelPlace(Align), ClientWidth(), tw);
    // The outline is the line in bc, one pixel left, right, below and above its final place. It
    // must come before the fc pass, which covers its middle and, with markup, overwrites the
    // buffer.
    if (outline)
      for (const auto& [dx, dy] : {std::pair{-1, 2}, std::pair{1, 2}, std::pair{0, 3}, std::pair{0, 1}}) {
        if (ext) canvas.Draw(x + dx, y + dy, BackBuffer);
        else canvas.TextOut(x + dx, y + dy, line);
      }
    if (ext) {
      DrawMarkup(line, fc); // an open tag carries into the next line
      canvas.Draw(x, y + 2, BackBuffer);
    } else {
      canvas.Font.Color = fc;
      canvas.TextOut(x, y + 2, line);
    }
    const int h = th + 4;
    if (region.Handle) {
      TRegion box(CreateRoundRectRgn(x, y, x + tw, y + h, corner, corner));
      CombineRgn(region.Handle, region.Handle, box.Handle, RGN_OR);
    }
    y += h;
  }

  if (y != Height()) {
    // Bottom placements keep their lower edge: top 400 and height 60 shrinking to 41 give top 419,
    // and the edge stays at 460.
    if (PanelKeepsBottom(Align)) SetBounds(Left(), Top() + Height() - y, Width(), y);
    else SetHeight(y);
    Uncovered();
  }
  // A region equal to the window's present one is not set again: setting
  // it repaints, and every paint would set it once more.
  if (region.Handle && HandleAllocated() && !(shape_ && EqualRgn(shape_, region.Handle))) {
    // SetWindowRgn takes ownership of the region it gets, so a copy is kept for the comparison at
    // the next paint.
    HRGN copy = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(copy, region.Handle, nullptr, RGN_COPY);
    const bool hadShape = shape_ != nullptr;
    if (shape_) DeleteObject(shape_);
    shape_ = copy;
    SetWindowRgn(Handle(), region.Release(), TRUE);
    if (hadShape) Uncovered();
  }
}
