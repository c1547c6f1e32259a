/*
 * Pure calculations behind the configuration pages: ordering display modes, turning colours into
 * preference text and back, and converting between key-table rows and command ids. The table
 * functions all derive their answers from CategorySizes.
 */
#include "ConfigRules.h"

#include "ColorNames.h"
#include "SysUtils.h"

#include <cstdio>
#include <utility>

std::string DisplayModeSortKey(const TDisplayModeRec& mode) {
  char key[48];
  // Zero padding makes text order match numeric order for values from 0 to 9999: 1024 x 768 at 32
  // bits gives "003210240768".
  std::snprintf(key, sizeof key, "%.4d%.4d%.4d", mode.Bits, mode.Width, mode.Height);
  return key;
}

void AddDisplayMode(std::vector<TDisplayModeRec>& modes, const TDisplayModeRec& mode) {
  for (const TDisplayModeRec& listed : modes)
    if (listed == mode) return;
  modes.push_back(mode);
}

void SortDisplayModes(std::vector<TDisplayModeRec>& modes) {
  for (std::size_t i = 0; i + 1 < modes.size(); ++i)
    for (std::size_t j = i; j < modes.size(); ++j)
      if (DisplayModeSortKey(modes[i]) < DisplayModeSortKey(modes[j])) std::swap(modes[i], modes[j]);
}

std::string DisplayModeCaption(const TDisplayModeRec& mode) {
  char text[64];
  std::snprintf(text, sizeof text, "%d x %d, %d Bits", mode.Width, mode.Height, mode.Bits);
  return text;
}

std::string ColorPrefText(classlib::TColor color, classlib::TColor rgb) {
  const std::string text = classlib::ColorToString(color);
  if (text.starts_with("cl")) return text;
  return std::to_string(rgb);
}

classlib::TColor ColorFromPrefText(const std::string& text) {
  // The prefix is accepted in either case, so "CLRED" is looked up as a name, while "255" is read
  // as a number.
  if (text.size() >= 2 && (text[0] == 'c' || text[0] == 'C') && (text[1] == 'l' || text[1] == 'L')) {
    classlib::TColor color = 0;
    if (!classlib::IdentToColor(text, color)) throw classlib::EConvertError("'" + text + "' is not a colour name");
    return color;
  }
  return static_cast<classlib::TColor>(classlib::StrToIntDef(text, 0));
}

namespace {
// Each size must stay within 50, the span of ids per category. Changing one moves the rows of
// later categories but not their ids.
constexpr int CategorySizes[KeyCategoryCount] = {4, 7, 11, 8, 20, 22, 7, 6, 9, 3};
} // namespace

int KeyCategorySize(int category) {
  return category >= 0 && category < KeyCategoryCount ? CategorySizes[category] : 0;
}

int KeyGridRowCount() {
  // Starts with the header row: 97 commands and 10 group rows make 108.
  int rows = 1;
  for (const int size : CategorySizes) rows += size + 1;
  return rows;
}

std::int32_t KeyGridRowToId(int row) {
  int first = 1;
  for (int k = 0; k < KeyCategoryCount; ++k) {
    // Here first is the category's group row. Row 7 lies just below group row 6, so it gives id
    // 100.
    if (row > first && row <= first + CategorySizes[k]) return 50 * (k + 1) + (row - first - 1);
    first += CategorySizes[k] + 1;
  }
  return -1;
}

int KeyGridGroupOfRow(int row) {
  int first = 1;
  for (int k = 0; k < KeyCategoryCount; ++k) {
    if (row == first) return k;
    first += CategorySizes[k] + 1;
  }
  return -1;
}

int KeyGridIdToRow(std::int32_t id) {
  const int k = id / 50 - 1;
  // Id 54 is refused because the first category has only 4 commands, 50 to 53.
  if (k < 0 || k >= KeyCategoryCount || id % 50 >= CategorySizes[k]) return -1;
  int row = 1;
  for (int c = 0; c < k; ++c) row += CategorySizes[c] + 1;
  return row + 1 + id % 50;
}

// Multiplies before dividing to keep precision: 10 points at 96 give 13 + 5 = 18.
int PreviewItemHeight(int points, int pixelsPerInch) { return points * pixelsPerInch / 72 + 5; }
