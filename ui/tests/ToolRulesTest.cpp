/*
 * Checks the rules behind the tool windows as plain function calls, without a window, a real
 * filter graph or COM. Parsing, naming and clamping are mostly run from tables that pair an input
 * with its result, edge cases included. Two of the graph tests share the small graph from
 * AviGraph: LayoutFilters gives each node a place, and those places, made into rectangles in the
 * same order, go into FilterLines. The jump list carries state from call to call: titles are
 * loaded, then filtered, and a shown row is resolved against the current titles, which may filter
 * the list anew.
 */
#include "ToolRules.h"

#include <gtest/gtest.h>

using classlib::TPoint;
using classlib::TRect;
using namespace tools;

// Each side is judged by itself and falls back to 1 when it is no positive number or too large, as
// 99999999999 is. Without a colon the number counts as the height: "2" gives 1:2.
TEST(ToolRules, ParseRatioKeepsOneForWhatIsNoPositiveNumber) {
  struct Case {
    const char* text;
    TPoint ratio;
  } cases[] = {
      {"47:20", {47, 20}}, {" 16 : 9 ", {16, 9}}, {"2", {1, 2}},   {"abc:5", {1, 5}}, {"4:", {4, 1}},
      {"16:0", {16, 1}},   {"-4:3", {1, 3}},      {"4:-3", {4, 1}}, {"", {1, 1}},     {"0", {1, 1}},
      {"99999999999:2", {1, 2}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseRatio(c.text), c.ratio) << c.text;
}

TEST(ToolRules, ScaleRectAndTheFourThreeWidening) {
  // Screen 1280×1024 into the 160×120 map: halves round to even.
  EXPECT_EQ(ScaleRect({0, 0, 1280, 1024}, {0, 0, 1280, 1024}, {0, 0, 160, 120}), (TRect{0, 0, 160, 120}));
  // Each edge is scaled on its own: 100 * 160 / 1000 = 16 across and 100 * 120 / 1000 = 12 down.
  // The source of the next case starts at -80, which is subtracted first: (-40 + 80) * 160 / 160 =
  // 40.
  EXPECT_EQ(ScaleRect({100, 100, 300, 200}, {0, 0, 1000, 1000}, {0, 0, 160, 120}), (TRect{16, 12, 48, 24}));
  EXPECT_EQ(ScaleRect({-40, -30, 40, 30}, {-80, -60, 80, 60}, {0, 0, 160, 120}), (TRect{40, 30, 120, 90}));
  // 2.5 and 3.5 round to 2 and 4.
  EXPECT_EQ(ScaleRect({5, 7, 10, 14}, {0, 0, 20, 20}, {0, 0, 10, 10}), (TRect{2, 4, 4, 8}));
  // An empty source maps everything onto the target's corner.
  EXPECT_EQ(ScaleRect({5, 5, 9, 9}, {0, 0, 0, 0}, {3, 4, 160, 120}), (TRect{3, 4, 3, 4}));

  // Too wide: taller about the centre; too tall: wider.
  EXPECT_EQ(WidenTo43({0, 0, 1600, 900}), (TRect{0, -150, 1600, 1050}));
  // A height of 400 asks for a width of 533; the missing 233 are split into 116 on each side, the
  // odd unit being dropped. A rectangle without height stays as it is.
  EXPECT_EQ(WidenTo43({0, 0, 300, 400}), (TRect{-116, 0, 416, 400}));
  EXPECT_EQ(WidenTo43({0, 0, 400, 300}), (TRect{0, 0, 400, 300}));
  EXPECT_EQ(WidenTo43({0, 0, 10, 0}), (TRect{0, 0, 10, 0}));
}

TEST(ToolRules, KernelMapAspectRadioAndZoomText) {
  const std::uint8_t kernels[] = {1, 2, 3, 0, 4, 5, 6, 7};
  for (int p = 0; p < 8; ++p) EXPECT_EQ(KernelForPosition(p), kernels[p]) << p;
  EXPECT_EQ(KernelForPosition(8), 0);

  // The result is the number of the radio button to check, 0 meaning none.
  EXPECT_EQ(AspectRadio(0, 0), 1);
  EXPECT_EQ(AspectRadio(4, 3), 2);
  EXPECT_EQ(AspectRadio(16, 9), 3);
  EXPECT_EQ(AspectRadio(47, 20), 4);
  EXPECT_EQ(AspectRadio(-1, -1), 0);
  EXPECT_EQ(ZoomText(120, 120), "120% x 120%");
}

TEST(ToolRules, ShiftTextAndTypedShift) {
  EXPECT_EQ(ShiftText(-25, ','), "-2,5");
  EXPECT_EQ(ShiftText(0, ','), "+0,0");
  EXPECT_EQ(ShiftText(30, '.'), "+3.0");
  EXPECT_EQ(ShiftText(-3000, ','), "-300,0");

  // An empty optional means that the text is no number, unlike 0: "0,05" is half a tenth and gives
  // 0. The separator has to match, so "1.5" fails with a comma. Exponents count, "2,5e1" being 25
  // and so 250 tenths, and results are limited to 3000 either way.
  struct Case {
    const char* text;
    char separator;
    std::optional<int> tenths;
  } cases[] = {
      {"1,25", ',', 12},  {"-1,25", ',', -12}, {"+0,0", ',', 0},     {"2,3", ',', 23},     {" 7 ", ',', 70},
      {"0,05", ',', 0},   {"1.5", '.', 15},    {"1.5", ',', {}},     {"abc", ',', {}},     {"", ',', {}},
      {"1e12", ',', 3000}, {"-1e12", '.', -3000}, {"2,5e1", ',', 250}, {"25e-1", ',', 25}, {"1e", ',', {}},
      {"300,0", ',', 3000}, {"300,1", ',', 3000}, {"-", ',', {}},    {"00012,9", ',', 129},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseShift(c.text, c.separator), c.tenths) << c.text;
}

TEST(ToolRules, BoxColoursAndMeritNames) {
  // The arguments are the numbers of input and output pins, in this order. Inputs without an
  // output give maroon, be it one or three, but a box with neither is gray.
  EXPECT_EQ(FilterBoxColor(0, 1), classlib::clGreen);
  EXPECT_EQ(FilterBoxColor(1, 1), classlib::clTeal);
  EXPECT_EQ(FilterBoxColor(1, 0), classlib::clMaroon);
  EXPECT_EQ(FilterBoxColor(3, 0), classlib::clMaroon);
  EXPECT_EQ(FilterBoxColor(1, 2), classlib::clOlive);
  EXPECT_EQ(FilterBoxColor(2, 1), classlib::clPurple);
  EXPECT_EQ(FilterBoxColor(2, 2), classlib::clGray);
  EXPECT_EQ(FilterBoxColor(0, 0), classlib::clGray);

  // A merit is unsigned: read as signed, 0xFFFFFFFF would be -1 and could not rank as High.
  // 0x800000 and 0x7FFFFF sit on either side of the border between High and Normal.
  EXPECT_EQ(MeritName(0xFFFFFFFF), "High");
  EXPECT_EQ(MeritName(0x800000), "High");
  EXPECT_EQ(MeritName(0x7FFFFF), "Normal");
  EXPECT_EQ(MeritName(0x600000), "Normal");
  EXPECT_EQ(MeritName(0x400000), "Unlikely");
  EXPECT_EQ(MeritName(0x200000), "Avoid");
  EXPECT_EQ(MeritName(0x100050), "Special case");
}

namespace {
// File Source → AVI Splitter → video and audio decoders → renderers.
std::vector<TGraphNode> AviGraph() {
  // A node holds its name, its number of inputs, 0 marking a source, and the indexes of the nodes
  // it feeds. The source comes last here, so its place on the top row cannot come from the
  // enumeration order.
  return {
      {"Video Renderer", 1, {}},
      {"Audio Renderer", 1, {}},
      {"Video Decoder", 1, {0}},
      {"Audio Decoder", 1, {1}},
      {"AVI Splitter", 1, {2, 3}},
      {"File Source", 0, {4}},
  };
}
} // namespace

TEST(ToolRules, LayoutRowsByLevelBelowTheLastSource) {
  const int w = 180, h = 40;
  // A box takes its own size plus a gap of 10, after a margin of 10: at(1, 2) is {200, 110}.
  auto at = [&](int column, int row) { return TPoint{10 + column * (w + 10), 10 + row * (h + 10)}; };

  const auto places = LayoutFilters(AviGraph(), w, h);
  EXPECT_EQ(places[5], at(0, 0));
  EXPECT_EQ(places[4], at(0, 1));
  EXPECT_EQ(places[2], at(0, 2));
  EXPECT_EQ(places[3], at(1, 2));
  EXPECT_EQ(places[0], at(0, 3));
  EXPECT_EQ(places[1], at(1, 3));

  // A second source with its renderer, enumerated last: it is the root, and
  // every box not below it follows on row 0 in enumeration order.
  auto graph = AviGraph();
  graph.push_back({"Extra Renderer", 1, {}});
  graph.push_back({"Extra Source", 0, {6}});
  const auto second = LayoutFilters(graph, w, h);
  EXPECT_EQ(second[7], at(0, 0));
  EXPECT_EQ(second[6], at(0, 1));
  for (int k = 0; k < 6; ++k) EXPECT_EQ(second[k], at(k + 1, 0)) << graph[k].Name;

  // No source: the provisional column; a reach over two paths ends deepest.
  const auto noSource = LayoutFilters({{"A", 1, {1}}, {"B", 1, {}}}, w, h);
  // Provisional places are 60 apart, final rows 50: box 1 stays at 70, where row 1 would be at 60.
  EXPECT_EQ(noSource[1], (TPoint{10, 10 + 1 * (h + 20)}));
  // R is fed by S directly and through M; the longer way counts and puts it on row 2.
  const auto twoPaths = LayoutFilters({{"S", 0, {1, 2}}, {"M", 1, {2}}, {"R", 2, {}}}, w, h);
  EXPECT_EQ(twoPaths[2], at(0, 2));
  // Two filters of one name (Wine allows it) are two boxes on their rows.
  const auto twins = LayoutFilters({{"S", 0, {1}}, {"L", 1, {2}}, {"P", 1, {3}}, {"L", 1, {4}}, {"R", 1, {}}}, w, h);
  EXPECT_EQ(twins[3], at(0, 3));
  EXPECT_EQ(twins[4], at(0, 4));
}

TEST(ToolRules, LayoutSurvivesCyclesAndKeepsDeepBoxesProvisional) {
  const int w = 180, h = 40;
  // A cycle below the root terminates; the boxes of deep levels stay put.
  std::vector<TGraphNode> cycle{{"S", 0, {1}}, {"A", 1, {2}}, {"B", 1, {1}}};
  const auto places = LayoutFilters(cycle, w, h);
  EXPECT_EQ(places[0], (TPoint{10, 10}));
  EXPECT_EQ(places[1], (TPoint{10, 10 + 1 * (h + 20)}));

  std::vector<TGraphNode> chain{{"F0", 0, {1}}};
  for (int i = 1; i <= 21; ++i) chain.push_back({"F" + std::to_string(i), 1, {i + 1}});
  const auto deep = LayoutFilters(chain, w, h);
  // Level 19 still gets its row, at 10 + 19 * 50 = 960; the box at level 20 keeps its provisional
  // 10 + 20 * 60 = 1210.
  EXPECT_EQ(deep[19], (TPoint{10, 10 + 19 * (h + 10)}));
  EXPECT_EQ(deep[20], (TPoint{10, 10 + 20 * (h + 20)}));
}

TEST(ToolRules, LinesLeaveTheBottomFromTheRightAndEndOnTopCentres) {
  const auto nodes = AviGraph();
  std::vector<TRect> rects;
  for (const TPoint& p : LayoutFilters(nodes, 180, 40)) rects.push_back(classlib::Bounds(p.X, p.Y, 180, 40));
  const auto lines = FilterLines(nodes, rects);
  ASSERT_EQ(lines.size(), 5u);
  // The splitter's two lines: 180 / 3 = 60 apart, the first nearer the right.
  const TRect& splitter = rects[4];
  EXPECT_EQ(lines[2], (TLine{{splitter.Left + 120, splitter.Bottom}, {rects[2].Left + 90, rects[2].Top}}));
  EXPECT_EQ(lines[3], (TLine{{splitter.Left + 60, splitter.Bottom}, {rects[3].Left + 90, rects[3].Top}}));
}

TEST(ToolRules, ChooserItemsSkipExcludedAndMalformedClassIds) {
  EXPECT_TRUE(IsExcludedFilter("{E436EBB5-524F-11CE-9F53-0020AF0BA770}"));
  EXPECT_TRUE(IsExcludedFilter("{1F73E9B1-8C3A-11D0-A3BE-00A0C9244436}"));
  EXPECT_FALSE(IsExcludedFilter("{e436ebb5-524f-11ce-9f53-0020af0ba770}")) << "compared case-sensitively";

  EXPECT_EQ(FilterItem("Null Renderer", "{C1F400A4-3F08-11D3-9F0B-006008039E37}"),
            "Null Renderer{C1F400A4-3F08-11D3-9F0B-006008039E37}");
  EXPECT_EQ(FilterItem(std::nullopt, "{C1F400A4-3F08-11D3-9F0B-006008039E37}"),
            "Noname{C1F400A4-3F08-11D3-9F0B-006008039E37}");
  EXPECT_EQ(FilterItem("Video Renderer", "{70E102B0-5556-11CE-97C0-00AA0055595A}"), std::nullopt);
  for (const char* bad : {"", "{C1F400A4}", "C1F400A4-3F08-11D3-9F0B-006008039E37}x",
                          "{C1F400A4-3F08-11D3-9F0B-006008039E3G}", "{C1F400A4+3F08-11D3-9F0B-006008039E37}"})
    EXPECT_EQ(FilterItem("X", bad), std::nullopt) << bad;
}

TEST(ToolRules, InfoLinesSplitAtTheFirstColon) {
  const auto rows = SplitInfo("Codec: DivX: 5\r\nTitle\r\nSize:  12 MB  \r\n\r\nLast:x");
  const std::vector<std::pair<std::string, std::string>> expected{
      {"Codec", "DivX: 5"}, {"Title", ""}, {"Size", "12 MB"}, {"", ""}, {"Last", "x"}};
  EXPECT_EQ(rows, expected);
  EXPECT_TRUE(SplitInfo("").empty());
  EXPECT_EQ(SplitInfo("A:1\r\n").size(), 1u);
}

TEST(ToolRules, CopyClampKeepsTheSelectionInsideTheValues) {
  // Two columns, column 0 fixed, four rows, no fixed rows.
  struct Case {
    TGridRect sel, clamped;
  } cases[] = {
      {{1, 1, 1, 2}, {1, 1, 1, 2}},  // a plain selection of values
      {{0, 0, 1, 3}, {1, 0, 1, 3}},  // the fixed column is left out
      {{5, 0, 7, 0}, {1, 0, 1, 0}},  // beyond the last column
      {{1, 3, 1, 1}, {1, 0, 1, 1}},  // top after bottom
      {{1, 2, 1, 9}, {1, 2, 1, 3}},  // bottom beyond the last row
      {{-1, -1, -1, -1}, {1, 0, 1, 3}}, // nothing selected: the default block
  };
  // The numbers after the selection are columns, rows, fixed columns and fixed rows. A top below
  // the bottom is not swapped with it: rows 3 to 1 become 0 to 1.
  for (const Case& c : cases) EXPECT_EQ(ClampCopyRect(c.sel, 2, 4, 1, 0), c.clamped);

  const std::vector<std::vector<std::string>> cells{{"A", "1"}, {"B", "2"}, {"C", "3"}};
  EXPECT_EQ(CopyCells(cells, {1, 0, 1, 1}), "1\r\n2\r\n");
  EXPECT_EQ(CopyCells(cells, {0, 2, 1, 2}), "C\t3\r\n");
}

TEST(ToolRules, LowerCaseCp1251FoldsLatinAndCyrillicCapitalsOnly) {
  EXPECT_EQ(LowerCaseCp1251("ABC xyz 09"), "abc xyz 09");
  EXPECT_EQ(LowerCaseCp1251("\xC0\xDF\xA8\xC6"), "\xE0\xFF\xB8\xE6");
  EXPECT_EQ(LowerCaseCp1251("\xAA\xAF\xB2\xA5\xA1\xE0"), "\xAA\xAF\xB2\xA5\xA1\xE0");
}

TEST(ToolRules, JumpKeysAndSearch) {
  // A key without a character gives 0, and two keys may share one: 107 and 187 both give a plus.
  struct Case {
    int key;
    char c;
  } keys[] = {{12, '5'}, {106, '*'}, {107, '+'}, {187, '+'}, {189, '-'}, {192, '~'}, {220, '\\'},
              {222, '\''}, {'7', '7'}, {'Q', 'Q'}, {13, 0}, {112, 0}};
  for (const Case& k : keys) EXPECT_EQ(JumpKeyChar(k.key), k.c) << k.key;

  TJumpFilter jump;
  jump.Load({"alpha.wav", "beta.wav", "XABCX.mp3", "\xCB\xA8\xC6\xCA.mp3"});
  jump.Filter("abc");
  EXPECT_EQ(jump.ShownIndexes(), (std::vector<int>{2})) << "a substring, not a prefix";
  jump.Filter("\xB8\xE6"); // lower-case io and zhe
  EXPECT_EQ(jump.ShownIndexes(), (std::vector<int>{3}));
  jump.Filter("ETA");
  EXPECT_EQ(jump.ShownTitles(), (std::vector<std::string>{"beta.wav"}));
  jump.Filter("");
  EXPECT_EQ(jump.ShownIndexes(), (std::vector<int>{0, 1, 2, 3}));

  // The list changed after the filter: a row plays only while its index
  // still names its title; otherwise the list is filtered anew.
  jump.Filter("eta");
  EXPECT_EQ(jump.Resolve(0, {"alpha.wav", "beta.wav"}), 1);
  // Row 0 stood for index 1, which the shorter list no longer has, so nothing plays and the last
  // pattern is applied to the new list. Row 0 then stands for index 0 and the same request
  // succeeds.
  EXPECT_EQ(jump.Resolve(0, {"beta.wav"}), std::nullopt);
  EXPECT_EQ(jump.ShownIndexes(), (std::vector<int>{0}));
  EXPECT_EQ(jump.Resolve(0, {"beta.wav"}), 0);
  EXPECT_EQ(jump.Resolve(5, {"beta.wav"}), std::nullopt);
}

TEST(ToolRules, AboutPlaceAndSystemLine) {
  EXPECT_EQ(CenterOnCursor({0, 0}, 277, 113), (TPoint{0, 0}));
  // Half the size is taken off in whole numbers: 640 - 138 = 502 and 512 - 56 = 456. At the
  // screen's corner the result would be negative and is held at 0.
  EXPECT_EQ(CenterOnCursor({640, 512}, 277, 113), (TPoint{502, 456}));
  EXPECT_EQ(SystemVersionLine(2, 5, 1, 2600, "Service Pack 2"), "Windows XP [NT] 5.1 build 00000a28 (Service Pack 2) ");
  // A version without a known name leaves the name empty, hence the two spaces, and an unknown
  // platform shows its number in the brackets. The build is written as eight hex digits: 7601 is
  // 00001db1.
  EXPECT_EQ(SystemVersionLine(2, 6, 1, 7601, ""), "Windows  [NT] 6.1 build 00001db1 () ");
  EXPECT_EQ(SystemVersionLine(1, 4, 90, 3000, "A"), "Windows ME [9x] 4.90 build 00000bb8 (A) ");
  EXPECT_EQ(SystemVersionLine(7, 1, 0, 0, ""), "Windows  [7] 1.0 build 00000000 () ");
}
