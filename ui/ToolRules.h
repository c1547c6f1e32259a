// Arithmetic and text rules of the tool windows and dialogs: the video
// properties' ratio, kernel and zoom map, the subtitle shift text, the
// filter graph's layout, colours and merit names, the filter chooser's
// excluded filters, the information table and its copy, the jump window's
// search and keys, the about window's place and the error report's system
// line. Portable.
#pragma once

#include "Types.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tools {

// ---- video properties

// "W:H" as (W, H); a part that is not a positive number keeps 1; text
// without ":" is (1, number).
classlib::TPoint ParseRatio(std::string_view text);
// R mapped from the rectangle From into To.
classlib::TRect ScaleRect(const classlib::TRect& r, const classlib::TRect& from, const classlib::TRect& to);
// B widened (or heightened) about its centre to the shape 4:3.
classlib::TRect WidenTo43(classlib::TRect b);
// The kernel index for a position 0 ... 7 of the kernel slider.
std::uint8_t KernelForPosition(int position);
// Which aspect radio button ends checked after they are checked in the
// order "as is", custom, 4:3, 16:9: 1 as is, 2 4:3, 3 16:9, 4 custom, 0 none.
int AspectRadio(int width, int height);
// "X% x Y%".
std::string ZoomText(int x, int y);

// ---- subtitles

// A shift in tenths as "%2.1f" with the separator, "+" before a non-negative.
std::string ShiftText(int tenths, char separator);
// The shift in tenths of a number typed with the separator: × 10, cut
// toward zero, clamped to ±3000; none for text that is not a number.
std::optional<int> ParseShift(std::string_view text, char separator);

// ---- filter graph

classlib::TColor FilterBoxColor(int inputs, int outputs);
std::string MeritName(std::uint32_t merit);

struct TGraphNode {
  std::string Name;
  int Inputs = 0;
  // The nodes behind the connected outputs, in pin order. By identity, not
  // by name: Wine lets two filters of a graph share a name.
  std::vector<int> Downstream;
};
// The top-left corners of the boxes (each w × h) in node order: rows by the
// level below the last source, other unreached boxes on row 0, a provisional
// column for everything else.
std::vector<classlib::TPoint> LayoutFilters(const std::vector<TGraphNode>& nodes, int w, int h);
struct TLine {
  classlib::TPoint From, To;
  friend bool operator==(const TLine&, const TLine&) = default;
};
// The connecting lines between the boxes placed at rects.
std::vector<TLine> FilterLines(const std::vector<TGraphNode>& nodes, const std::vector<classlib::TRect>& rects);

// ---- filter chooser

// One of the platform's own filters that is never offered.
bool IsExcludedFilter(std::string_view clsid);
// A braced GUID text of 38 characters.
bool IsGuidText(std::string_view text);
// The list item of a filter: name (or "Noname") followed by the CLSID;
// none for an excluded filter or a CLSID that is no GUID text.
std::optional<std::string> FilterItem(const std::optional<std::string>& name, std::string_view clsid);

// ---- information

// Name and value of each CRLF-separated line, split at its first colon.
std::vector<std::pair<std::string, std::string>> SplitInfo(std::string_view text);
struct TGridRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  friend bool operator==(const TGridRect&, const TGridRect&) = default;
};
// The selection clamped into the grid's non-fixed cells for copying.
TGridRect ClampCopyRect(TGridRect sel, int colCount, int rowCount, int fixedCols, int fixedRows);
// The cells of the clamped selection, TAB between columns, CRLF after rows.
std::string CopyCells(const std::vector<std::vector<std::string>>& rows, const TGridRect& sel);

// ---- jump to file

std::string LowerCaseCp1251(std::string_view text);
// The character a key of the title list appends to the search, 0 for none.
char JumpKeyChar(int virtualKey);

// The titles of the playlist and the ones that match the search.
class TJumpFilter {
public:
  void Load(std::vector<std::string> titles);
  // Every title containing the search (code page 1251 folding); all for "".
  void Filter(std::string_view search);
  const std::vector<std::string>& ShownTitles() const { return shownTitles_; }
  const std::vector<int>& ShownIndexes() const { return shownIndexes_; }
  const std::string& Search() const { return search_; }
  // The entry to play for a row, when it still names its title in titles
  // (the playlist now); otherwise reloads from titles, refilters, none.
  std::optional<int> Resolve(int row, const std::vector<std::string>& titles);

private:
  std::vector<std::string> allTitles_;
  std::vector<std::string> shownTitles_;
  std::vector<int> shownIndexes_;
  std::string search_;
};

// ---- about and error

// A window of size w × h centred on the cursor, kept off negative positions.
classlib::TPoint CenterOnCursor(classlib::TPoint cursor, int w, int h);
// The system line of the error report.
std::string SystemVersionLine(int platform, int major, int minor, int build, std::string_view servicePack);

} // namespace tools
