/*
 * Checks the layout arithmetic on plain rectangles, with no window involved. AlignControls takes
 * the parent's rectangle and a list of items, rewrites the items' bounds in place and returns what
 * is left over. Because the result of one run is the input of the next, several tests align the
 * same list twice or set the starting positions by hand. The splitter tests build on aligned lists
 * to find the neighbour to resize, then check the new size by numbers alone. AnchorBounds is
 * tested apart, from a remembered origin and a new parent size.
 */
#include "Layout.h"

#include <gtest/gtest.h>

using namespace classlib;

namespace {
// The classic arrangement: caption on top, control panel at the bottom, a
// playlist with its splitter on the right and the video in the middle.
enum { Caption, Control, Splitter, PlayList, Video };

// The items stand in the order of the enum, which serves as their index. Only the extent away from
// the edge matters, such as the height 79 of the bottom item; the other one is replaced when
// aligning. The splitter and the playlist start hidden.
std::vector<TAlignItem> PlayerLayout() {
  return {
      {alTop, true, Bounds(0, 0, 10, 20)},
      {alBottom, true, Bounds(0, 0, 10, 79)},
      {alRight, false, Bounds(0, 0, 7, 10)},
      {alRight, false, Bounds(0, 0, 160, 10)},
      {alClient, true, {}},
  };
}
} // namespace

TEST(AlignControls, StacksEachKindFromItsEdgeAndFillsTheRest) {
  auto items = PlayerLayout();
  const TRect rest = AlignControls({0, 0, 400, 300}, items);
  EXPECT_EQ(items[Caption].Bounds, (TRect{0, 0, 400, 20}));
  // The bottom item keeps its height of 79, so its top is 300 - 79 = 221.
  EXPECT_EQ(items[Control].Bounds, (TRect{0, 221, 400, 300}));
  EXPECT_EQ(items[Video].Bounds, (TRect{0, 20, 400, 221}));
  EXPECT_EQ(rest, items[Video].Bounds);
  EXPECT_EQ(items[PlayList].Bounds, Bounds(0, 0, 160, 10)) << "hidden items keep their bounds";
}

TEST(AlignControls, OrderWithinAKindFollowsCurrentPositions) {
  // The splitter moved to the far left before showing: it ends up inside the
  // playlist. Left where it was (right of the playlist) it would be outermost.
  struct Case {
    // In the first case the playlist lies further right and is placed first, at 240..400, and the
    // splitter takes 233..240. In the second the splitter starts at 395, so it gets the edge,
    // 393..400, and the playlist follows at 233..393.
    int splitterLeft, playListLeft;
    TRect splitter, playList;
  } cases[] = {
      {0, 240, {233, 20, 240, 221}, {240, 20, 400, 221}},
      {395, 240, {393, 20, 400, 221}, {233, 20, 393, 221}},
  };
  for (const Case& c : cases) {
    auto items = PlayerLayout();
    items[Splitter] = {alRight, true, Bounds(c.splitterLeft, 20, 7, 201)};
    items[PlayList] = {alRight, true, Bounds(c.playListLeft, 20, 160, 201)};
    AlignControls({0, 0, 400, 300}, items);
    EXPECT_EQ(items[Splitter].Bounds, c.splitter) << c.splitterLeft;
    EXPECT_EQ(items[PlayList].Bounds, c.playList) << c.splitterLeft;
    // The client area ends where the inner of the two begins, whichever that is.
    EXPECT_EQ(items[Video].Bounds.Right, std::min(c.splitter.Left, c.playList.Left));
  }

  // Equal positions keep the child order.
  std::vector<TAlignItem> tops = {{alTop, true, Bounds(0, 0, 5, 10)}, {alTop, true, Bounds(0, 0, 5, 30)}};
  AlignControls({0, 0, 50, 100}, tops);
  EXPECT_EQ(tops[0].Bounds, (TRect{0, 0, 50, 10}));
  EXPECT_EQ(tops[1].Bounds, (TRect{0, 10, 50, 40}));
}

TEST(AlignControls, TooSmallParentKeepsStackedExtentsAndRestoresThem) {
  std::vector<TAlignItem> items = {
      {alTop, true, Bounds(0, 0, 1, 40)},
      {alBottom, true, Bounds(0, 0, 1, 40)},
      {alLeft, true, Bounds(0, 0, 30, 1)},
      {alClient, true, {}},
      {alNone, true, Bounds(5, 6, 7, 8)},
  };
  // The top and bottom items need 80 of the 50 available. Both keep their 40 and overlap between
  // 10 and 40, while the left and client items shrink to no height.
  AlignControls({0, 0, 20, 50}, items);
  EXPECT_EQ(items[0].Bounds, (TRect{0, 0, 20, 40}));
  EXPECT_EQ(items[1].Bounds, (TRect{0, 10, 20, 50}));
  EXPECT_EQ(items[2].Bounds.Height(), 0);
  EXPECT_EQ(items[3].Bounds.Width(), 0);
  EXPECT_EQ(items[3].Bounds.Height(), 0);
  EXPECT_EQ(items[4].Bounds, Bounds(5, 6, 7, 8));

  // The bounds from the cramped run are the input here, so this works only because the extents
  // along each edge, 40, 40 and 30, were not cut down.
  AlignControls({0, 0, 100, 200}, items);
  EXPECT_EQ(items[1].Bounds, (TRect{0, 160, 100, 200}));
  EXPECT_EQ(items[2].Bounds, (TRect{0, 40, 30, 160}));
  EXPECT_EQ(items[3].Bounds, (TRect{30, 40, 100, 160}));
}

TEST(AnchorBounds, FollowsTheAnchoredEdges) {
  // In the 200 by 30 parent the control has 90 free on its right, 16 below it, and its centre at
  // 100.
  const TAnchorOrigin origin{Bounds(90, 4, 20, 10), {200, 30}};
  struct Case {
    // With the right anchor alone the control moves by the change in width: 90 + 100 = 190, or 90
    // - 100 = -10, which is not clamped. With both sides anchored the width changes instead, 20 +
    // 100 = 120, and stops at zero where 20 - 150 would be negative. With neither, the centre goes
    // from 100 of 200 to 200 of 400, so the left edge is 190.
    TAnchors anchors;
    TSize parent;
    TRect expected;
  } cases[] = {
      {akLeft | akTop, {300, 60}, Bounds(90, 4, 20, 10)},
      {akTop | akRight, {300, 60}, Bounds(190, 4, 20, 10)},
      {akTop | akRight, {100, 60}, Bounds(-10, 4, 20, 10)},
      {akLeft | akRight | akTop, {300, 30}, Bounds(90, 4, 120, 10)},
      {akLeft | akRight | akTop, {50, 30}, Bounds(90, 4, 0, 10)},
      {akLeft | akBottom, {200, 50}, Bounds(90, 24, 20, 10)},
      {akLeft | akTop | akBottom, {200, 50}, Bounds(90, 4, 20, 30)},
      {akTop, {400, 30}, Bounds(190, 4, 20, 10)}, // centre stays at half the width
  };
  for (const Case& c : cases)
    EXPECT_EQ(AnchorBounds(origin, c.anchors, c.parent), c.expected) << int(c.anchors) << " " << c.parent.cx;
}

TEST(Splitter, FindsTheNeighbourItMoves) {
  auto items = PlayerLayout();
  // Hidden items are not aligned, so both must be shown before their bounds say who is next to
  // whom.
  items[Splitter].Visible = items[PlayList].Visible = true;
  items[Splitter].Bounds.Left = 0;
  AlignControls({0, 0, 400, 300}, items);
  EXPECT_EQ(FindSplitTarget(items, Splitter), PlayList);

  // Only the splitter is left on that side, and -1 stands for no target.
  items[PlayList].Visible = false;
  EXPECT_EQ(FindSplitTarget(items, Splitter), -1);

  std::vector<TAlignItem> vertical = {
      {alTop, true, Bounds(0, 0, 10, 50)}, {alTop, true, Bounds(0, 50, 10, 3)}, {alClient, true, {}}};
  AlignControls({0, 0, 10, 100}, vertical);
  // The splitter at 50..53 moves the item that ends at 50, the one stacked before it.
  EXPECT_EQ(FindSplitTarget(vertical, 1), 0);
  EXPECT_EQ(FindSplitTarget(vertical, 2), -1) << "only aligned splitters have targets";
}

TEST(Splitter, NewSizeStaysWithinTheMinimumOnBothSides) {
  struct Case {
    TAlign align;
    // The upper limit is the start plus what the free extent has beyond the minimum: 50 + (100 -
    // 30) = 120 for the bottom case. With 10 free and a minimum of 30 that surplus counts as zero,
    // so the size cannot grow. A panel that starts below the minimum is not forced up to it: 20
    // stays 20 when shrinking and becomes 25 when growing by 5.
    int start, delta, minSize, freeExtent, expected;
  } cases[] = {
      {alRight, 160, -40, 160, 233, 200}, // dragged left widens a right panel
      {alRight, 160, 50, 160, 233, 160},  // not below the minimum
      {alLeft, 100, 50, 30, 233, 150},
      {alTop, 100, -80, 30, 233, 30},
      {alBottom, 50, -200, 30, 100, 120}, // leaves the client area its minimum
      {alLeft, 50, 40, 30, 10, 50},       // no room: cannot grow ...
      {alLeft, 50, -40, 30, 10, 30},      // ... but can shrink
      {alLeft, 20, -5, 30, 100, 20},      // already below the minimum
      {alLeft, 20, 5, 30, 100, 25},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SplitterNewSize(c.align, c.start, c.delta, c.minSize, c.freeExtent), c.expected)
        << c.align << " " << c.start << " " << c.delta;
}
