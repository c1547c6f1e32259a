// Placement of child controls inside their parent: alignment, anchors and
// splitter sizes. Pure arithmetic on rectangles; the controls apply it.
#pragma once

#include "Types.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace classlib {

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

using TAnchors = std::uint8_t;
enum : TAnchors { akLeft = 0x01, akTop = 0x02, akRight = 0x04, akBottom = 0x08 };
constexpr TAnchors DefaultAnchors = akLeft | akTop;

// One child as alignment sees it, in the parent's child order.
struct TAlignItem {
  TAlign Align = alNone;
  bool Visible = true;
  TRect Bounds;
};

// Places the visible aligned items inside the client rectangle: first every
// alTop item, then alBottom, alLeft, alRight and last alClient. Items of one
// kind are stacked from the outer edge inwards in the order of their current
// position (top, bottom, left or right edge nearest that edge first); equal
// positions keep the child order. A stacked item keeps its own extent in the
// stacking direction even where it no longer fits, so it comes back whole
// when the parent grows; its other extent, and both extents of alClient
// items, come from what is left and never go below zero. Returns the
// rectangle left for alClient items.
TRect AlignControls(const TRect& client, std::vector<TAlignItem>& items);

// An anchored child's bounds and its parent's client size when they were
// last set by the program.
struct TAnchorOrigin {
  TRect Bounds;
  TSize ParentSize;
};

// The bounds of an unaligned child after its parent's client area took a new
// size: an edge anchored to the parent keeps its distance to the parent's
// same edge; with neither edge of an axis anchored the child keeps its centre
// at the same proportion of the parent.
TRect AnchorBounds(const TAnchorOrigin& origin, TAnchors anchors, TSize parentSize);

// The item a splitter (at index splitter, aligned like its neighbour) moves:
// the visible item of the same alignment whose inner edge touches the
// splitter's outer edge; -1 when there is none.
int FindSplitTarget(const std::vector<TAlignItem>& items, std::size_t splitter);

// The target's new extent after the mouse moved by delta pixels (right or
// down positive) from where the drag started. freeExtent is the extent of the
// alClient area at the start. The result stays at least minSize and leaves
// the alClient area at least minSize; a target already outside those limits
// is never pushed further out.
int SplitterNewSize(TAlign align, int startSize, int delta, int minSize, int freeExtent);

} // namespace classlib
