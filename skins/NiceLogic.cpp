/*
 * Works out texts and layout for the controls from plain numbers, strings and a measuring
 * callback, without touching a window. Captions are cut or wrapped by asking the callback for
 * widths. Sliders convert between values and pixels through TrackLength, with Collapsed guarding
 * the divisions, and the time scale adds TimeStep and FormatTime. Products that could exceed 64
 * bits go through Wide.
 */
#include "NiceLogic.h"

#include <algorithm>
#include <cstdio>

#include "SysUtils.h"
#include "XMLTree.h"

namespace nicelogic {

using Wide = __int128;

// At 10 pixels a character, "abcdef" in 50 becomes "ab...". If no character fits beside the dots,
// the result is empty.
std::string FitEllipsis(std::string text, int width, const TMeasure& measure) {
  if (measure(text) <= width) return text;
  while (!text.empty() && measure(text + "...") > width) classlib::PopLastCharacter(text);
  if (!text.empty()) text += "...";
  return text;
}

std::pair<std::string, std::string> SplitLastWord(std::string_view text) {
  // Positions count from 1; position 0 stands before the text.
  const std::ptrdiff_t n = static_cast<std::ptrdiff_t>(text.size());
  // Starts before the last character, so a trailing space isn't taken for the break. "one two"
  // stops at position 4 and gives "one" and "two".
  std::ptrdiff_t pos = n - 1;
  while (pos > 1 && text[static_cast<std::size_t>(pos - 1)] != ' ') --pos;
  const std::size_t from = static_cast<std::size_t>(std::max<std::ptrdiff_t>(pos, 1)) - 1;
  const std::size_t upTo = static_cast<std::size_t>(std::max<std::ptrdiff_t>(pos, 0));
  return {classlib::Trim(text.substr(0, std::min(upTo, text.size()))),
          classlib::Trim(from < text.size() ? text.substr(from) : std::string_view{})};
}

TCaptionLines WrapCaption(const std::string& caption, int room, const TMeasure& measure) {
  TCaptionLines out;
  if (measure(caption) <= room) {
    out.Line1 = caption;
    return out;
  }
  if (classlib::Trim(caption).find(' ') == std::string::npos) {
    out.Line1 = FitEllipsis(caption, room, measure);
    return out;
  }
  out.TwoLines = true;
  out.Line1 = caption;
  while (!out.Line1.empty() && measure(out.Line1) > room) {
    auto [first, word] = SplitLastWord(out.Line1);
    out.Line1 = first;
    out.Line2 = word + " " + out.Line2;
  }
  if (measure(out.Line2) > room) {
    while (!out.Line2.empty() && measure(out.Line2 + "...") > room) classlib::PopLastCharacter(out.Line2);
    out.Line2 += "...";
  }
  return out;
}

std::pair<std::string, std::string> NextLine(std::string_view text) {
  const std::size_t at = text.find("\r\n");
  if (at == std::string_view::npos) return {std::string(text), {}};
  return {std::string(text.substr(0, at)), std::string(text.substr(at + 2))};
}

std::int64_t RadioRowCount(std::int64_t upperLimit, int height) {
  if (upperLimit < 0 || height <= 0) return 0;
  // A partly visible row counts: height 40 gives 3. Comparing before adding 1 keeps the largest
  // upperLimit from overflowing.
  const std::int64_t inside = (std::int64_t{height} + 13) / 14;
  return upperLimit >= inside ? inside : upperLimit + 1;
}

// ---- sliders

std::int64_t TSlider::TrackLength() const {
  // Zero or less counts back from the far edge: -10 at width 200 gives 189.
  return TrackEnd > 0 ? TrackEnd : TrackEnd + (Vertical ? Height : Width) - 1;
}

bool TSlider::Collapsed() const { return Upper <= Lower || TrackLength() <= TrackStart; }

std::int64_t TSlider::ThumbPos() const {
  if (Collapsed()) return 0;
  return static_cast<std::int64_t>((Wide{Value} - Lower) * (TrackLength() - TrackStart) / (Wide{Upper} - Lower));
}

bool TSlider::ValueAt(int x, int y, std::int64_t& value) const {
  if (Collapsed()) return false;
  const std::int64_t track = TrackLength() - TrackStart;
  // A vertical slider counts from the bottom. Clamping turns a point beyond the track into the
  // nearest end's value.
  std::int64_t p = Vertical ? Height - TrackStart - y : x - TrackStart;
  p = std::clamp<std::int64_t>(p, 0, track);
  value = static_cast<std::int64_t>(Wide{p} * (Wide{Upper} - Lower) / track + Lower);
  return true;
}

std::int64_t TimeStep(std::int64_t upper, std::int64_t slots) {
  if (slots < 2) return upper;
  std::int64_t step = std::max(upper / (slots - 1), Second);
  static constexpr std::int64_t pairs[][2] = {
      {1, 5}, {5, 10}, {10, 15}, {15, 30}, {30, 60}, {60, 300}, {300, 600}, {600, 900},
      {900, 1800}, {1800, 3600}, {3600, 7200}, {7200, 18000}};
  // Rounds up to the next listed step: 100 seconds in 5 slots gives 25, hence 30. The strict
  // comparisons stop a rounded step from moving on to the next pair.
  for (const auto& p : pairs)
    if (step > p[0] * Second && step < p[1] * Second) step = p[1] * Second;
  return step;
}

std::string FormatTime(std::int64_t t, std::int64_t upper) {
  const std::int64_t s = t / Second;
  const long long seconds = s % 60, minutes = (s / 60) % 60, hours = s / 3600;
  char text[64];
  // The form depends on upper, so the labels of one scale look alike: 75 seconds is "0:01:15",
  // "01:15" or "1:15".
  if (upper >= 3600 * Second) std::snprintf(text, sizeof text, "%lld:%.2lld:%.2lld", hours, minutes, seconds);
  else if (upper >= 600 * Second) std::snprintf(text, sizeof text, "%.2lld:%.2lld", minutes, seconds);
  else std::snprintf(text, sizeof text, "%lld:%.2lld", minutes, seconds);
  return text;
}

TTimeScale ComputeTimeScale(const TSlider& s, int labelWidth) {
  TTimeScale scale;
  if (s.Collapsed() || s.Upper <= 0) return scale;
  const std::int64_t track = s.TrackLength() - s.TrackStart;
  const std::int64_t step = TimeStep(s.Upper, track / (std::int64_t{labelWidth} + 15));
  if (step <= 0) return scale;
  for (std::int64_t k = 0; k <= s.Upper / step; ++k) {
    const auto x = static_cast<std::int64_t>(Wide{k} * track * step / s.Upper + s.TrackStart);
    for (int i = 1; i <= 4; ++i) {
      // Four marks divide each step into fifths, and those at or past Upper are dropped: with
      // Upper 100 and step 30 seconds, 96 stays and 102 goes.
      const Wide t = Wide{k} * step + Wide{step} * i / 5;
      if (t < s.Upper) scale.Minor.push_back(static_cast<std::int64_t>(Wide{track} * t / s.Upper + s.TrackStart));
    }
    scale.Major.emplace_back(x, FormatTime(k * step, s.Upper));
  }
  scale.End = s.TrackLength();
  return scale;
}

// ---- tabs

std::vector<TTabExtent> LayoutTabs(const std::vector<int>& textWidths, int frameWidth, int leftMargin, int overStep,
                                   bool center, int width) {
  std::vector<TTabExtent> tabs;
  std::int64_t x = leftMargin;
  for (int w : textWidths) {
    const std::int64_t right = x + frameWidth + w;
    tabs.push_back({static_cast<int>(x), static_cast<int>(right)});
    // Neighbours overlap by overStep: widths 40 and 50 with frame 20, margin 5 and overlap 8 give
    // 5 to 65 and 57 to 127.
    x = right - overStep;
  }
  if (center && !tabs.empty()) {
    const std::int64_t shift = (std::int64_t{width} - leftMargin - (tabs.back().Right - tabs.front().Left)) / 2;
    for (auto& t : tabs) t.Left += static_cast<int>(shift), t.Right += static_cast<int>(shift);
  }
  return tabs;
}

int HitTestTabs(const std::vector<TTabExtent>& tabs, int x) {
  // Runs backwards, so the later tab wins where two overlap.
  for (int i = static_cast<int>(tabs.size()) - 1; i >= 0; --i)
    if (tabs[static_cast<std::size_t>(i)].Left <= x && x <= tabs[static_cast<std::size_t>(i)].Right) return i;
  return -1;
}

// ---- loader

const TXMLNode* FindNode(const TXMLNode* node, std::string_view tag, std::string_view id) {
  if (!node) return nullptr;
  // (element, next child to visit)
  std::vector<std::pair<const TXMLNode*, std::size_t>> stack{{node, 0}};
  while (!stack.empty()) {
    auto& [parent, next] = stack.back();
    if (next >= parent->ChildCount()) {
      stack.pop_back();
      continue;
    }
    // The start node itself isn't tested. The child is taken and next advanced before
    // emplace_back, which may move the stack and invalidate both references.
    const TXMLNode* child = parent->Child(next++);
    if (classlib::SameText(child->Name, tag) && classlib::SameText(child->GetAttr("id"), id)) return child;
    stack.emplace_back(child, 0);
  }
  return nullptr;
}

} // namespace nicelogic
