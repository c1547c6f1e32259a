// The arithmetic and text fitting of the ZIP skin's controls, apart from
// any window: captions, ellipses, slider positions, time scales, tab strips
// and the element search of the loader.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TXMLNode;

namespace nicelogic {

using TMeasure = std::function<int(std::string_view)>;

// Drops the last character until text + "..." fits; a non-empty result
// ends in "...". Text that fits stays as it is.
std::string FitEllipsis(std::string text, int width, const TMeasure& measure);

// (first part, last word), both trimmed.
std::pair<std::string, std::string> SplitLastWord(std::string_view text);

struct TCaptionLines {
  std::string Line1;
  std::string Line2;
  bool TwoLines = false;
};
// A check box caption in its room: one line when it fits or has no blank
// (then with an ellipsis), else the last words on a second line.
TCaptionLines WrapCaption(const std::string& caption, int room, const TMeasure& measure);

// (line, rest) at the first CR LF.
std::pair<std::string, std::string> NextLine(std::string_view text);

// Rows of a radio list of that upper limit that lie inside the height.
std::int64_t RadioRowCount(std::int64_t upperLimit, int height);

struct TSlider {
  std::int64_t Lower = 0;
  std::int64_t Upper = 1000;
  std::int64_t Value = 500;
  std::int64_t TrackStart = 0;
  std::int64_t TrackEnd = 0;
  bool Vertical = false;
  int Width = 0;
  int Height = 0;

  std::int64_t TrackLength() const;
  // Limits or track without room: no position to compute.
  bool Collapsed() const;
  // From the track start; 0 when collapsed.
  std::int64_t ThumbPos() const;
  // The value at a control point; false (nothing changes) when collapsed.
  bool ValueAt(int x, int y, std::int64_t& value) const;
};

constexpr std::int64_t Second = 10'000'000;
// The label step of a time scale of that upper limit with room for slots labels.
std::int64_t TimeStep(std::int64_t upper, std::int64_t slots);
// Hours only from an hour on, two-digit minutes from ten minutes on.
std::string FormatTime(std::int64_t t, std::int64_t upper);

struct TTimeScale {
  std::vector<std::pair<std::int64_t, std::string>> Major; // position, label
  std::vector<std::int64_t> Minor;
  std::int64_t End = 0; // the last major tick, without label
};
// Empty for a collapsed slider or an upper limit of 0 or less.
TTimeScale ComputeTimeScale(const TSlider& slider, int labelWidth);

struct TTabExtent {
  int Left = 0;
  int Right = 0;
  friend bool operator==(const TTabExtent&, const TTabExtent&) = default;
};
std::vector<TTabExtent> LayoutTabs(const std::vector<int>& textWidths, int frameWidth, int leftMargin, int overStep,
                                   bool center, int width);
// The last tab whose extent holds x, else -1.
int HitTestTabs(const std::vector<TTabExtent>& tabs, int x);

// Depth first, in document order, among the descendants of node; without
// recursion, so any depth is searched.
const TXMLNode* FindNode(const TXMLNode* node, std::string_view tag, std::string_view id);

} // namespace nicelogic
