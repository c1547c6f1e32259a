// The ZIP-skin controls' arithmetic and text fitting, apart from windows.
#include "NiceLogic.h"

#include "Classes.h"
#include "SysUtils.h"
#include "XMLTree.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace nicelogic;

namespace {
// Six pixels per character.
int Six(std::string_view text) { return static_cast<int>(text.size()) * 6; }
constexpr std::int64_t Minute = 60 * Second;
} // namespace

TEST(NiceSlider, ThumbAndValueFromTheTrack) {
  // 110 wide, 10-pixel thumb centred at 5: track 5 ... 105.
  TSlider s{0, 1000, 500, 5, -4, false, 110, 20};
  EXPECT_EQ(s.TrackLength(), 105);
  EXPECT_EQ(s.ThumbPos() + s.TrackStart - 5, 50); // the thumb's left edge
  struct Case {
    int x;
    std::int64_t value;
  };
  for (const Case& c : {Case{0, 0}, Case{5, 0}, Case{55, 500}, Case{105, 1000}, Case{400, 1000}}) {
    std::int64_t v = -1;
    ASSERT_TRUE(s.ValueAt(c.x, 0, v));
    EXPECT_EQ(v, c.value) << c.x;
  }
  // Vertical: counted up from the bottom, the track along the height.
  TSlider v{0, 100, 25, 0, 0, true, 20, 101};
  EXPECT_EQ(v.TrackLength(), 100);
  EXPECT_EQ(v.ThumbPos(), 25);
  std::int64_t value = 0;
  ASSERT_TRUE(v.ValueAt(0, 91, value));
  EXPECT_EQ(value, 10);
  // Limits of 64 bits do not overflow.
  TSlider big{0, INT64_MAX, INT64_MAX / 2, 0, 0, false, 101, 10};
  EXPECT_EQ(big.ThumbPos(), 49);
}

TEST(NiceSlider, CollapsedLimitsOrTrackChangeNothing) {
  for (const TSlider& s : {TSlider{0, 0, 0, 0, 0, false, 100, 10},     // no range
                           TSlider{10, 5, 7, 0, 0, false, 100, 10},    // upside down
                           TSlider{0, 1000, 500, 5, -4, false, 3, 20}, // narrower than its thumb
                           TSlider{0, 1000, 500, 0, 0, false, 1, 20}}) {
    EXPECT_TRUE(s.Collapsed());
    EXPECT_EQ(s.ThumbPos(), 0);
    std::int64_t v = 42;
    EXPECT_FALSE(s.ValueAt(50, 5, v));
    EXPECT_EQ(v, 42);
    EXPECT_TRUE(ComputeTimeScale(s, 20).Major.empty());
  }
}

TEST(NiceTimeSlider, StepsLabelsAndScale) {
  struct Case {
    std::int64_t upper, slots, step;
  };
  for (const Case& c : {Case{90 * Minute, 7, 15 * Minute}, Case{25 * Second, 6, 5 * Second},
                        Case{15 * 3600 * Second, 6, 5 * 3600 * Second}, // 3 h becomes 5 h
                        Case{100 * 3600 * Second, 3, 50 * 3600 * Second}, // above 5 h stays
                        Case{3 * Second, 30, Second}, Case{77, 1, 77}})
    EXPECT_EQ(TimeStep(c.upper, c.slots), c.step) << c.upper << " " << c.slots;
  struct Format {
    std::int64_t t, upper;
    const char* text;
  };
  for (const Format& f : {Format{0, 90 * Minute, "0:00:00"}, Format{90 * Minute, 90 * Minute, "1:30:00"},
                          Format{65 * Second, 10 * Minute, "01:05"}, Format{65 * Second, 5 * Minute, "1:05"}})
    EXPECT_EQ(FormatTime(f.t, f.upper), f.text);
  // 90 minutes over a 7-slot track: labels every 15 minutes, four ticks between.
  TSlider s{0, 90 * Minute, 0, 20, 20 + 7 * 35, false, 400, 24};
  const TTimeScale scale = ComputeTimeScale(s, 20);
  ASSERT_EQ(scale.Major.size(), 7u);
  EXPECT_EQ(scale.Major.front(), (std::pair<std::int64_t, std::string>{20, "0:00:00"}));
  EXPECT_EQ(scale.Major.back(), (std::pair<std::int64_t, std::string>{265, "1:30:00"}));
  EXPECT_EQ(scale.Minor.size(), 24u);
  EXPECT_EQ(scale.End, 265);
}

TEST(NiceText, CaptionsAndEllipses) {
  // An 80-wide check box with indent 4 has 73 pixels: 12 characters.
  struct Case {
    const char* caption;
    const char* line1;
    const char* line2;
    bool two;
  };
  for (const Case& c : {Case{"Short", "Short", "", false}, Case{"Exactly12chr", "Exactly12chr", "", false},
                        Case{"Repeat the whole list", "Repeat the", "whole list ", true},
                        Case{"Play it, then a rather longer tail", "Play it,", "then a ra...", true},
                        Case{"Unbreakablecaptiontext", "Unbreakab...", "", false}}) {
    const TCaptionLines l = WrapCaption(c.caption, 73, Six);
    EXPECT_EQ(l.Line1, c.line1) << c.caption;
    EXPECT_EQ(l.Line2, c.line2) << c.caption;
    EXPECT_EQ(l.TwoLines, c.two) << c.caption;
  }
  EXPECT_EQ(FitEllipsis("calc.exe", 48, Six), "calc.exe");
  EXPECT_EQ(FitEllipsis("calc.exe", 47, Six), "calc...");
  EXPECT_EQ(FitEllipsis("calc.exe", 17, Six), ""); // narrower than "..."
  // Whole characters of a screen text; a broken one would measure nothing.
  const auto letters = [](std::string_view s) {
    const std::u16string text = classlib::Utf8ToUtf16(s);
    return static_cast<int>(std::count_if(text.begin(), text.end(), [](char16_t c) { return c != u'\uFFFD'; })) * 6;
  };
  EXPECT_EQ(FitEllipsis("Перемотка", 48, letters), "Перем...");
  using P = std::pair<std::string, std::string>;
  EXPECT_EQ(SplitLastWord("a b"), (P{"a", "b"}));
  EXPECT_EQ(SplitLastWord("one two three"), (P{"one two", "three"}));
  EXPECT_EQ(SplitLastWord("abc"), (P{"a", "abc"}));
  EXPECT_EQ(SplitLastWord("x"), (P{"", "x"}));
  EXPECT_EQ(SplitLastWord(""), (P{"", ""}));
  EXPECT_EQ(NextLine("one\r\ntwo\r\n"), (P{"one", "two\r\n"}));
  EXPECT_EQ(NextLine("last"), (P{"last", ""}));
}

TEST(NiceLists, RowsAndTabs) {
  EXPECT_EQ(RadioRowCount(2, 100), 3);
  EXPECT_EQ(RadioRowCount(-1, 100), 0);
  EXPECT_EQ(RadioRowCount(INT64_MAX, 42), 3); // only rows inside the control
  EXPECT_EQ(RadioRowCount(5, 43), 4);         // a row partly inside counts
  // Tabs of 30 + text, overlapping by 6: the later tab wins the hit.
  const auto tabs = LayoutTabs({10, 20, 10}, 30, 4, 6, false, 200);
  EXPECT_EQ(tabs, (std::vector<TTabExtent>{{4, 44}, {38, 88}, {82, 122}}));
  EXPECT_EQ(HitTestTabs(tabs, 40), 1);
  EXPECT_EQ(HitTestTabs(tabs, 85), 2);
  EXPECT_EQ(HitTestTabs(tabs, 3), -1);
  EXPECT_EQ(HitTestTabs(tabs, 123), -1);
  // Centred between the left margin and the right edge: (200 - 4 - 118) / 2.
  const auto centred = LayoutTabs({10, 20, 10}, 30, 4, 6, true, 200);
  EXPECT_EQ(centred.front().Left, 4 + 39);
  EXPECT_EQ(centred.back().Right, 122 + 39);
}

TEST(NiceLoader, FindNodeInDocumentOrderAtAnyDepth) {
  std::string xml = "<skin><a><WINDOW id=\"Main\" n=\"1\"/></a><window ID=\"main\" n=\"2\"/><WINDOW id=\"Other\"/>";
  for (int i = 0; i < 5000; ++i) xml += "<p>";
  xml += "<TGROUP id=\"deep\"/>";
  for (int i = 0; i < 5000; ++i) xml += "</p>";
  xml += "</skin>";
  classlib::TMemoryStream stream(xml);
  TXMLTree tree;
  tree.LoadFromStream(stream);
  ASSERT_TRUE(tree.Root);
  const TXMLNode* main = FindNode(tree.Root.get(), "WINDOW", "MAIN");
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->GetAttr("n"), "1");
  EXPECT_NE(FindNode(tree.Root.get(), "tgroup", "deep"), nullptr);
  EXPECT_EQ(FindNode(tree.Root.get(), "WINDOW", "None"), nullptr);
  EXPECT_EQ(FindNode(tree.Root.get(), "skin", ""), nullptr); // the node itself is not tested
  EXPECT_EQ(FindNode(nullptr, "WINDOW", "Main"), nullptr);
}
