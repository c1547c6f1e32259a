// The configuration pages' arithmetic: display modes in menu order, colour
// preferences as text, rows of the key table, the playlist preview's rows.
#pragma once

#include "Types.h"

#include <cstdint>
#include <string>
#include <vector>

struct TDisplayModeRec {
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::int32_t Bits = 0;
  friend bool operator==(const TDisplayModeRec&, const TDisplayModeRec&) = default;
};

// "%.4d%.4d%.4d" of depth, width and height.
std::string DisplayModeSortKey(const TDisplayModeRec& mode);
// Appends the mode unless one of the same size and depth is listed.
void AddDisplayMode(std::vector<TDisplayModeRec>& modes, const TDisplayModeRec& mode);
// Descending by the sort key: deepest first, then widest, then tallest.
void SortDisplayModes(std::vector<TDisplayModeRec>& modes);
// "%d x %d, %d Bits"
std::string DisplayModeCaption(const TDisplayModeRec& mode);

// A colour preference: a name beginning with "cl" stays a name; any other
// colour is written as the decimal of its RGB value (rgb: the colour with a
// system colour resolved).
std::string ColorPrefText(classlib::TColor color, classlib::TColor rgb);
// "cl..." by name (EConvertError for an unknown name); anything else as a
// decimal integer, 0 when it is none.
classlib::TColor ColorFromPrefText(const std::string& text);

// The key table: ten categories of 4, 7, 11, 8, 20, 22, 7, 6, 9, 3 commands,
// each led by a group row, below one header row.
constexpr int KeyCategoryCount = 10;
int KeyCategorySize(int category);
int KeyGridRowCount();
// The command id of a grid row; -1 for the header and group rows.
std::int32_t KeyGridRowToId(int row);
// The category whose group row this is; -1 for other rows.
int KeyGridGroupOfRow(int row);
// The grid row of a command id; -1 for an id outside the table.
int KeyGridIdToRow(std::int32_t id);

// The preview rows' height: points × pixels per inch div 72 + 5.
int PreviewItemHeight(int points, int pixelsPerInch);
