/*
 * Collects stateless rules for the tool windows: they take plain values, return plain values and
 * touch no window. TJumpFilter is the one exception; it keeps the titles, the search and the
 * matching rows between calls. Several rules build on one another. ParseShift reads back what
 * ShiftText prints, FilterItem asks IsGuidText and IsExcludedFilter before it makes an item,
 * CopyCells takes the rectangle that ClampCopyRect yields, and FilterLines needs its rects in the
 * same node order in which LayoutFilters returns its corners.
 */
#include "ToolRules.h"

#include "SysUtils.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cctype>
#include <cstdio>

using classlib::TPoint;
using classlib::TRect;

namespace tools {

namespace {
// Halves go to the even neighbour in the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
int RoundEven(double v) { return static_cast<int>(std::nearbyint(v)); }

// A positive 32-bit number, else fallback.
int PositiveOr(std::string_view text, int fallback) {
  std::int64_t v = 0;
  if (!classlib::TryStrToInt(text, v) || v <= 0 || v > 0x7FFFFFFF) return fallback;
  return static_cast<int>(v);
}
} // namespace

TPoint ParseRatio(std::string_view text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return {1, PositiveOr(text, 1)};
  return {PositiveOr(text.substr(0, colon), 1), PositiveOr(text.substr(colon + 1, 255), 1)};
}

// Width and height are scaled on their own and added to the rounded corner, so equal sizes stay
// equal wherever they lie. At half scale 1 ... 4 becomes 0 ... 2 and 3 ... 6 becomes 2 ... 4, both
// 2 wide. A source without width or height gets the factor 0.
TRect ScaleRect(const TRect& r, const TRect& from, const TRect& to) {
  const double fx = from.Width() != 0 ? static_cast<double>(to.Width()) / from.Width() : 0.0;
  const double fy = from.Height() != 0 ? static_cast<double>(to.Height()) / from.Height() : 0.0;
  TRect out;
  out.Left = to.Left + RoundEven((r.Left - from.Left) * fx);
  out.Top = to.Top + RoundEven((r.Top - from.Top) * fy);
  out.Right = RoundEven(fx * r.Width()) + out.Left;
  out.Bottom = RoundEven(fy * r.Height()) + out.Top;
  return out;
}

TRect WidenTo43(TRect b) {
  if (b.Width() <= 0 || b.Height() <= 0) return b;
  // r compares the shape with 4:3. 1600 × 900 gives r = 1.333, so the height grows by 1200 - 900 =
  // 300, half at each end; 600 × 900 gives 0.5 and grows to 1200 wide. An odd c loses one pixel in
  // the halving.
  const double r = (static_cast<double>(b.Width()) / b.Height()) / (4.0 / 3.0);
  if (r >= 1) {
    const int c = RoundEven(b.Height() * r) - b.Height();
    b.Top -= c / 2;
    b.Bottom += c / 2;
  } else {
    const int c = RoundEven(b.Width() / r) - b.Width();
    b.Left -= c / 2;
    b.Right += c / 2;
  }
  return b;
}

std::uint8_t KernelForPosition(int position) {
  static constexpr std::array<std::uint8_t, 8> kernels{1, 2, 3, 0, 4, 5, 6, 7};
  return position >= 0 && position < 8 ? kernels[position] : 0;
}

int AspectRadio(int width, int height) {
  int checked = 0;
  if (width == 0 && height == 0) checked = 1;
  // Later tests overrule earlier ones: 16 and 9 first give 4, then 3. One side alone at zero
  // passes no test and gives 0.
  if (width > 0 && height > 0) checked = 4;
  if (width == 4 && height == 3) checked = 2;
  if (width == 16 && height == 9) checked = 3;
  return checked;
}

std::string ZoomText(int x, int y) { return classlib::Format("%d%% x %d%%", x, y); }

std::string ShiftText(int tenths, char separator) {
  std::string text = classlib::Format("%2.1f", tenths / 10.0);
  std::replace(text.begin(), text.end(), '.', separator);
  // The width 2 never pads, since one decimal place already takes three characters; so a minus, if
  // there is one, stands first. With a comma, 125 becomes "+12,5" and -5 becomes "-0,5".
  if (text.empty() || text[0] != '-') text.insert(text.begin(), '+');
  return text;
}

// Works on the digits as text, so the cut after one decimal place is exact. digits collects them
// without the separator and point remembers how many stood before it: "1,29" gives "129" and 1. A
// second separator stays unread, which makes the text no number.
std::optional<int> ParseShift(std::string_view input, char separator) {
  const std::string t = classlib::Trim(input);
  std::size_t i = 0;
  bool negative = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
  std::string digits;
  int point = -1;
  for (; i < t.size(); ++i) {
    if (t[i] >= '0' && t[i] <= '9') digits += t[i];
    else if (t[i] == separator && point < 0) point = static_cast<int>(digits.size());
    else break;
  }
  if (digits.empty()) return std::nullopt;
  if (point < 0) point = static_cast<int>(digits.size());
  long exponent = 0;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    bool expNegative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) expNegative = t[i++] == '-';
    if (i >= t.size()) return std::nullopt;
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) exponent = std::min(exponent * 10 + (t[i] - '0'), 100000L);
    if (expNegative) exponent = -exponent;
  }
  if (i != t.size()) return std::nullopt;
  // The tenths are the digits up to one place after the decimal point.
  while (!digits.empty() && digits[0] == '0') {
    // point moves along with each dropped zero: "0,05" goes from "005" and 1 to "5" and -1.
    digits.erase(0, 1);
    --point;
  }
  // count is how many leading digits make up the tenths. "1,29" gives 1 + 0 + 1 = 2, so 12; "1e1"
  // gives 1 + 1 + 1 = 3, so 1 is filled up with zeros to 100; "0,05" gives 0, so no digit is
  // taken.
  const long count = point + exponent + 1;
  int tenths = 0;
  // More than five digits without a leading zero are far past the limit, so the loop never runs
  // long enough to overflow an int.
  if (!digits.empty() && count > 5) tenths = 3000;
  else
    for (long k = 0; k < count && !digits.empty(); ++k)
      tenths = tenths * 10 + (k < static_cast<long>(digits.size()) ? digits[k] - '0' : 0);
  tenths = std::min(tenths, 3000);
  return negative ? -tenths : tenths;
}

classlib::TColor FilterBoxColor(int inputs, int outputs) {
  if (inputs == 0 && outputs >= 1) return classlib::clGreen;
  if (inputs == 1 && outputs == 1) return classlib::clTeal;
  if (inputs >= 1 && outputs == 0) return classlib::clMaroon;
  if (inputs == 1 && outputs >= 2) return classlib::clOlive;
  if (inputs >= 2 && outputs == 1) return classlib::clPurple;
  return classlib::clGray;
}

std::string MeritName(std::uint32_t merit) {
  if (merit >= 0x800000) return "High";
  if (merit >= 0x600000) return "Normal";
  if (merit >= 0x400000) return "Unlikely";
  if (merit >= 0x200000) return "Avoid";
  return "Special case";
}

std::vector<TPoint> LayoutFilters(const std::vector<TGraphNode>& nodes, int w, int h) {
  constexpr int unreached = 99;
  const int n = static_cast<int>(nodes.size());
  std::vector<TPoint> places(n);
  for (int i = 0; i < n; ++i) places[i] = {10, 10 + i * (h + 20)};
  int root = -1;
  for (int i = 0; i < n; ++i)
    if (nodes[i].Inputs == 0) root = i;
  if (root < 0) return places;
  std::vector<int> level(n, unreached);
  level[root] = 0;
  // A cycle cannot push a box past the deepest real level.
  bool assigned = true;
  for (int l = 0; assigned && l < unreached - 1; ++l) {
    assigned = false;
    for (int i = 0; i < n; ++i) {
      if (level[i] != l) continue;
      for (const int j : nodes[i].Downstream)
        if (j >= 0 && j < n) {
          // Overwrites a smaller level, so a node ends on its longest path: with A to B, B to C
          // and A to C, C first gets 1 and then 2 from B. In a cycle the levels would rise for
          // ever, but the pass limit stops them at 98, still distinct from unreached.
          level[j] = l + 1;
          assigned = true;
        }
    }
  }
  // Rows 0 to 19 are laid out; a box on a deeper level, as a cycle can produce, keeps its
  // provisional place.
  for (int l = 0; l < 20; ++l) {
    const int top = 10 + l * (h + 10);
    int left = 10;
    auto place = [&](int wanted) {
      for (int i = 0; i < n; ++i)
        if (level[i] == wanted) {
          places[i] = {left, top};
          left += w + 10;
        }
    };
    place(l);
    if (l == 0) place(unreached);
  }
  return places;
}

std::vector<TLine> FilterLines(const std::vector<TGraphNode>& nodes, const std::vector<TRect>& rects) {
  std::vector<TLine> lines;
  for (std::size_t i = 0; i < nodes.size() && i < rects.size(); ++i) {
    const TRect& c = rects[i];
    // The extra 1 leaves a gap at both sides and avoids a division by zero. Three outputs on a box
    // 100 wide give step 25 and lines at 75, 50 and 25 from the left: the first output is the
    // rightmost.
    const int step = c.Width() / (static_cast<int>(nodes[i].Downstream.size()) + 1);
    for (std::size_t j = 0; j < nodes[i].Downstream.size(); ++j) {
      const int d = nodes[i].Downstream[j];
      if (d < 0 || d >= static_cast<int>(rects.size())) continue;
      lines.push_back({{c.Left + c.Width() - static_cast<int>(j + 1) * step, c.Bottom},
                       {rects[d].Left + rects[d].Width() / 2, rects[d].Top}});
    }
  }
  return lines;
}

namespace {
constexpr const char* ExcludedFilters[] = {
"{A98C8400-4181-11D1-A520-00A0D10129C0}", "{280A3020-86CF-11D1-ABE6-00A0C905F375}", "{4009F700-AEBA-11D1-8344-00C04FB92EB7}", 
"{6A08CF80-0E18-11CF-A24D-0020AFD79767}", "{B9D1F321-C401-11D0-A520-000000000000}", "{B9D1F320-C401-11D0-A520-000000000000}", 
"{B9D1F325-C401-11D0-A520-000000000000}", "{B9D1F32E-C401-11D0-A520-000000000000}", "{B9D1F322-C401-11D0-A520-000000000000}", 
"{B9D1F324-C401-11D0-A520-000000000000}", "{B9D1F323-C401-11D0-A520-000000000000}", "{640999A0-A946-11D0-A520-000000000000}", 
"{640999A1-A946-11D0-A520-000000000000}", "{CF49D4E0-1115-11CE-B03A-0020AF0BA770}", "{A888DF60-1E90-11CF-AC98-00AA004C0FA9}", 
"{E2510970-F137-11CE-8B67-00AA00A3F1A6}", "{1B544C20-FD0B-11CE-8C63-00AA0044B51E}", "{D3588AB0-0781-11CE-B03A-0020AF0BA770}", 
"{FC772AB0-0C7F-11D3-8FF2-00A0C9224CF4}", "{1643E180-90F5-11CE-97D5-00AA0055595A}", "{A5EA8D20-253D-11D1-B3F1-00AA003761C5}", 
"{129D7E40-C10D-11D0-AFB9-00AA00B67A42}", "{4EB31670-9FC6-11CF-AF6E-00AA00B67A42}", "{B1B77C00-C3E4-11CF-AF79-00AA00B67A42}", 
"{9B8C4620-2C1A-11D0-8493-00A02438AD48}", "{E436EBB5-524F-11CE-9F53-0020AF0BA770}", "{4B428940-263C-11D1-A520-000000000000}", 
"{E436EBB6-524F-11CE-9F53-0020AF0BA770}", "{D51BD5A5-7548-11CF-A520-0080C77EF58A}", "{8596E5F0-0DA5-11D0-BD21-00A0C911CE86}", 
"{07167665-5011-11CF-BF33-00AA0055595A}", "{B4CA2970-DD2B-11D0-9DFA-00AA00AF3494}", "{A2551F60-705F-11CF-A424-00AA003735BE}", 
"{31345649-0000-0010-8000-00AA00389B71}", "{F8388A40-D5BB-11D0-BE5A-0080C706568E}", "{48025243-2D39-11CE-875D-00608CB78066}", 
"{C69E8F40-D5C8-11D0-A520-145405C10000}", "{6E8D4A20-310C-11D0-B79A-00AA003767A7}", "{D51BD5A4-7548-11CF-A520-0080C77EF58A}", 
"{75838A0D-B431-4C31-9487-C5A96DD39EF4}", "{82CCD3E0-F71A-11D0-9FE5-00609778EA66}", "{3301A7C4-0A8D-11D4-914D-00C04F610D24}", 
"{D51BD5A2-7548-11CF-A520-0080C77EF58A}", "{301056D0-6DFF-11D2-9EEB-006008039E37}", "{4A2286E0-7BEF-11CE-9BD9-0000E202599C}", 
"{38BE3000-DBF4-11D0-860E-00A024CFEF6D}", "{FEB50740-7BEF-11CE-9BD9-0000E202599C}", "{AFB6C280-2C41-11D3-8A60-0000F81E0E4A}", 
"{3AE86B20-7BE8-11D1-ABE6-00A0C905F375}", "{336475D0-942A-11CE-A870-00AA002FEAB5}", "{D51BD5A3-7548-11CF-A520-0080C77EF58A}", 
"{640999A2-A946-11D0-A520-000000000000}", "{CD8743A1-3736-11D0-9E69-00C04FD7C15B}", "{A0025E90-E45B-11D1-ABE9-00A0C905F375}", 
"{FDFE9681-74A3-11D0-AFA7-00AA00B67A42}", "{D51BD5A0-7548-11CF-A520-0080C77EF58A}", "{33FACFE0-A9BE-11D0-A520-00A0D10129C0}", 
"{C1F400A0-3F08-11D3-9F0B-006008039E37}", "{CC58E280-8AA1-11D1-B3F1-00AA003761C5}", "{4CB63E61-C611-11D0-83AA-000092900184}", 
"{814B9800-1C88-11D1-BAD9-00609744111A}", "{70E102B0-5556-11CE-97C0-00AA0055595A}", "{73F7A062-8829-11D1-B550-006097242D8D}", 
"{D51BD5A1-7548-11CF-A520-0080C77EF58A}", "{22E24591-49D0-11D2-BB50-006008320064}", "{63F8AA94-E2B9-11D0-ADF6-00C04FB66DAD}", 
"{6B6D0800-9ADA-11D0-A520-00A0D10129C0}", "{B6353564-96C4-11D2-8DDB-006097C9A2B2}", "{4FACBBA1-FFD8-4CD7-8228-61E2F65CB1AE}", 
"{521FB373-7654-49F2-BDB1-0C6E6660714F}", "{187463A0-5BB7-11D3-ACBE-0080C75E246E}", "{7C23220E-55BB-11D3-8B16-00C04FB6BD3D}", 
"{70BC06E0-5666-11D3-A184-00105AEF9F33}", "{D51BD5AE-7548-11CF-A520-0080C77EF58A}", "{30355649-0000-0010-8000-00AA00389B71}", 
"{1F73E9B1-8C3A-11D0-A3BE-00A0C9244436}"};
} // namespace

// An exact text comparison: the table is in upper case with braces, so clsid must be too.
bool IsExcludedFilter(std::string_view clsid) {
  return std::find(std::begin(ExcludedFilters), std::end(ExcludedFilters), clsid) != std::end(ExcludedFilters);
}

bool IsGuidText(std::string_view text) {
  if (text.size() != 38 || text.front() != '{' || text.back() != '}') return false;
  for (std::size_t i = 1; i < 37; ++i) {
    const char c = text[i];
    if (i == 9 || i == 14 || i == 19 || i == 24) {
      if (c != '-') return false;
    } else if (!std::isxdigit(static_cast<unsigned char>(c))) {
      return false;
    }
  }
  return true;
}

std::optional<std::string> FilterItem(const std::optional<std::string>& name, std::string_view clsid) {
  if (!IsGuidText(clsid) || IsExcludedFilter(clsid)) return std::nullopt;
  // The CLSID is joined without a separator; as IsGuidText has passed it, it is always the last 38
  // characters. An empty name stays empty, only a missing one becomes "Noname".
  return name.value_or("Noname") + std::string(clsid);
}

std::vector<std::pair<std::string, std::string>> SplitInfo(std::string_view text) {
  std::vector<std::pair<std::string, std::string>> rows;
  while (!text.empty()) {
    const std::size_t end = text.find("\r\n");
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 2);
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) rows.emplace_back(std::string(line), std::string());
    else rows.emplace_back(std::string(line.substr(0, colon)), classlib::Trim(line.substr(colon + 1)));
  }
  return rows;
}

TGridRect ClampCopyRect(TGridRect sel, int colCount, int rowCount, int fixedCols, int fixedRows) {
  // An edge that is out of range or on the wrong side goes to the border of the data cells, not to
  // the nearest valid cell. Right and Bottom test the corrected Left and Top, so those come first.
  // With 4 columns, 1 of them fixed, a selection 0 ... 9 becomes 1 ... 3.
  TGridRect r;
  r.Left = sel.Left < fixedCols || sel.Left > sel.Right || sel.Left >= colCount ? fixedCols : sel.Left;
  r.Right = sel.Right < fixedCols || sel.Right < r.Left || sel.Right >= colCount ? colCount - 1 : sel.Right;
  r.Top = sel.Top >= fixedRows && sel.Top <= sel.Bottom && sel.Top < rowCount ? sel.Top : fixedRows;
  r.Bottom = sel.Bottom < fixedRows || sel.Bottom < r.Top || sel.Bottom >= rowCount ? rowCount - 1 : sel.Bottom;
  return r;
}

std::string CopyCells(const std::vector<std::vector<std::string>>& rows, const TGridRect& sel) {
  std::string text;
  for (int row = sel.Top; row <= sel.Bottom; ++row) {
    for (int col = sel.Left; col <= sel.Right; ++col) {
      if (col > sel.Left) text += '\t';
      if (row >= 0 && row < static_cast<int>(rows.size()) && col >= 0 && col < static_cast<int>(rows[row].size()))
        text += rows[row][col];
    }
    text += "\r\n";
  }
  return text;
}

std::string LowerCaseCp1251(std::string_view text) {
  std::string out(text);
  for (char& ch : out) {
    const auto c = static_cast<unsigned char>(ch);
    // In code page 1251 the main Cyrillic capitals lie 0x20 below their small letters like the
    // Latin ones, but 0xA8 pairs with 0xB8, only 0x10 away. Other bytes pass unchanged, and the
    // length stays the same.
    if ((c >= 0x41 && c <= 0x5A) || (c >= 0xC0 && c <= 0xDF)) ch = static_cast<char>(c + 0x20);
    else if (c == 0xA8) ch = static_cast<char>(0xB8);
  }
  return out;
}

char JumpKeyChar(int key) {
  if (key >= '0' && key <= '9') return static_cast<char>(key);
  if (key >= 'A' && key <= 'Z') return static_cast<char>(key);
  static constexpr std::pair<int, char> keys[] = {
      {12, '5'},   {106, '*'}, {107, '+'}, {109, '-'}, {110, '.'}, {111, '/'}, {186, ';'}, {187, '+'}, {188, ','},
      {189, '-'},  {190, '.'}, {191, '/'}, {192, '~'}, {219, '['}, {220, '\\'}, {221, ']'}, {222, '\''}};
  for (const auto& [k, c] : keys)
    if (k == key) return c;
  return 0;
}

void TJumpFilter::Load(std::vector<std::string> titles) {
  allTitles_ = std::move(titles);
  Filter(search_);
}

void TJumpFilter::Filter(std::string_view search) {
  search_ = std::string(search);
  shownTitles_.clear();
  shownIndexes_.clear();
  const std::string key = LowerCaseCp1251(search);
  for (std::size_t i = 0; i < allTitles_.size(); ++i)
    if (key.empty() || LowerCaseCp1251(allTitles_[i]).find(key) != std::string::npos) {
      // Both lists grow together: row k has its title in one and its playlist index in the other,
      // which Resolve relies on.
      shownTitles_.push_back(allTitles_[i]);
      shownIndexes_.push_back(static_cast<int>(i));
    }
}

// The row may come from an older playlist, so its index counts only while titles still has the
// same title there. After none the rows may have changed, so the caller must read them anew.
std::optional<int> TJumpFilter::Resolve(int row, const std::vector<std::string>& titles) {
  if (row >= 0 && row < static_cast<int>(shownIndexes_.size())) {
    const int index = shownIndexes_[row];
    if (index < static_cast<int>(titles.size()) && titles[index] == shownTitles_[row]) return index;
  }
  Load(titles);
  return std::nullopt;
}

TPoint CenterOnCursor(TPoint cursor, int w, int h) {
  return {std::max(0, cursor.X - w / 2), std::max(0, cursor.Y - h / 2)};
}

std::string SystemVersionLine(int platform, int major, int minor, int build, std::string_view servicePack) {
  std::string platformText = platform == 0 ? "WIN32s" : platform == 1 ? "9x" : platform == 2 ? "NT" : std::to_string(platform);
  struct TName {
    int Platform, Major, Minor;
    const char* Name;
  };
  static constexpr TName names[] = {{1, 4, 10, "98"}, {1, 4, 90, "ME"}, {2, 4, 0, "NT"}, {2, 5, 0, "2K"}, {2, 5, 1, "XP"}};
  std::string name;
  for (const TName& n : names)
    if (n.Platform == platform && n.Major == major && n.Minor == minor) name = n.Name;
  // The build is printed as eight hex digits: 2600 on platform 2, version 5.1, reads "Windows XP
  // [NT] 5.1 build 00000a28".
  return classlib::Format("Windows %s [%s] %d.%d build %.8x (%s) ", name.c_str(), platformText.c_str(), major, minor,
                          static_cast<unsigned>(build), std::string(servicePack).c_str());
}

} // namespace tools
