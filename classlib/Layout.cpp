/*
 * Computes control positions from plain rectangles, without touching windows. AlignControls cuts
 * strips off the client area for edge-aligned items and gives what remains to the alClient ones;
 * AnchorBounds instead moves or stretches one rectangle as its parent's size changes. The two
 * splitter functions find the item next to a splitter and limit its new size.
 */
#include "Layout.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace classlib {

namespace {
// Sort key of an item among those of its kind: smaller is nearer the edge.
int StackKey(const TAlignItem& item) {
  // Far edges are negated so that the larger one sorts first: bottoms 300 and 280 give -300 and
  // -280.
  switch (item.Align) {
  case alTop: return item.Bounds.Top;
  case alBottom: return -item.Bounds.Bottom;
  case alLeft: return item.Bounds.Left;
  case alRight: return -item.Bounds.Right;
  default: return 0;
  }
}

void Stack(TRect& rest, TAlignItem& item) {
  // Oversized items can leave rest with a negative extent, so the stretched side is held at 0. The
  // item's own thickness is kept even when it does not fit.
  const int width = std::max(0, rest.Width());
  const int height = std::max(0, rest.Height());
  const int w = item.Bounds.Width();
  const int h = item.Bounds.Height();
  switch (item.Align) {
  case alTop:
    item.Bounds = Bounds(rest.Left, rest.Top, width, h);
    rest.Top += h;
    break;
  case alBottom:
    item.Bounds = Bounds(rest.Left, rest.Bottom - h, width, h);
    rest.Bottom -= h;
    break;
  case alLeft:
    item.Bounds = Bounds(rest.Left, rest.Top, w, height);
    rest.Left += w;
    break;
  case alRight:
    item.Bounds = Bounds(rest.Right - w, rest.Top, w, height);
    rest.Right -= w;
    break;
  default: break;
  }
}

// Places one axis. Both edges anchored stretch the item, the far edge alone shifts it, and neither
// keeps its centre in proportion: start 40, extent 20, parent 100 to 200 moves the centre from 50
// to 100 and the start to 90.
int AnchorAxis(int start, int extent, bool nearEdge, bool farEdge, int oldParent, int newParent, int& newExtent) {
  newExtent = extent;
  const int delta = newParent - oldParent;
  if (nearEdge && farEdge) {
    newExtent = std::max(0, extent + delta);
    return start;
  }
  if (farEdge) return start + delta;
  // Also keeps the division below from meeting a zero parent size.
  if (nearEdge || oldParent <= 0) return start;
  const double centre = (start + extent / 2.0) * newParent / oldParent;
  return static_cast<int>(std::lround(centre - extent / 2.0));
}
} // namespace

TRect AlignControls(const TRect& client, std::vector<TAlignItem>& items) {
  TRect rest = client;
  // This order gives top and bottom items the full width, while left and right ones share the
  // height between them.
  for (TAlign kind : {alTop, alBottom, alLeft, alRight}) {
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < items.size(); ++i)
      if (items[i].Visible && items[i].Align == kind) order.push_back(i);
    // Sorts by the bounds before Stack changes them; items with equal keys keep their order in the
    // list.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return StackKey(items[a]) < StackKey(items[b]); });
    for (std::size_t i : order) Stack(rest, items[i]);
  }
  for (TAlignItem& item : items)
    if (item.Visible && item.Align == alClient)
      item.Bounds = Bounds(rest.Left, rest.Top, std::max(0, rest.Width()), std::max(0, rest.Height()));
  return rest;
}

TRect AnchorBounds(const TAnchorOrigin& origin, TAnchors anchors, TSize parentSize) {
  const TRect& b = origin.Bounds;
  int width = 0;
  int height = 0;
  const int left = AnchorAxis(b.Left, b.Width(), anchors & akLeft, anchors & akRight, origin.ParentSize.cx,
                              parentSize.cx, width);
  const int top = AnchorAxis(b.Top, b.Height(), anchors & akTop, anchors & akBottom, origin.ParentSize.cy,
                             parentSize.cy, height);
  return Bounds(left, top, width, height);
}

// Returns the first visible item of the same alignment whose edge exactly meets the splitter's
// outer edge, or -1. A left splitter at 100 needs an item whose right edge is 100.
int FindSplitTarget(const std::vector<TAlignItem>& items, std::size_t splitter) {
  if (splitter >= items.size()) return -1;
  const TAlignItem& s = items[splitter];
  if (!s.Visible) return -1;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const TAlignItem& c = items[i];
    if (i == splitter || !c.Visible || c.Align != s.Align) continue;
    bool touches = false;
    switch (s.Align) {
    case alLeft: touches = c.Bounds.Right == s.Bounds.Left; break;
    case alRight: touches = c.Bounds.Left == s.Bounds.Right; break;
    case alTop: touches = c.Bounds.Bottom == s.Bounds.Top; break;
    case alBottom: touches = c.Bounds.Top == s.Bounds.Bottom; break;
    default: return -1;
    }
    if (touches) return static_cast<int>(i);
  }
  return -1;
}

int SplitterNewSize(TAlign align, int startSize, int delta, int minSize, int freeExtent) {
  // Right and bottom items grow against the drag: delta -30 makes a right-aligned one 30 larger.
  const int grow = (align == alLeft || align == alTop) ? delta : -delta;
  // Both limits include startSize, so they stay in order and an item already below minSize is not
  // forced larger. Start 100, free 50 and minimum 30 allow 30 to 120.
  const int lower = std::min(minSize, startSize);
  const int upper = std::max(startSize, startSize + freeExtent - minSize);
  return std::clamp(startSize + grow, lower, upper);
}

} // namespace classlib
