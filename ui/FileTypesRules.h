// The file-types page's arithmetic: the list rows (headings and extension
// rows), the presets, a heading's group toggle and the icon preview's
// halving. Portable.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace filetypes {
// Upper-case extensions the presets check, in their order.
const std::vector<std::string>& VideoPreset();
const std::vector<std::string>& AudioPreset();

// A heading row begins with "---".
bool IsHeading(std::string_view row);
// The text up to the first blank (the whole text without one).
std::string RowExtension(std::string_view row);

// Checks every row whose extension equals ext exactly.
void CheckExtensions(const std::vector<std::string>& rows, std::vector<bool>& checked, std::string_view ext);
// A click on a heading: the rows after it up to the next heading get the
// opposite of the first one's mark. Nothing for a heading with no rows.
void ToggleGroup(const std::vector<std::string>& rows, std::vector<bool>& checked, int heading);

// Each 8-bit channel quartered before the four are added.
std::uint32_t AverageColor(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d);
// Shrinks the top-left 32 x 32 of a pixel block (rows of stride pixels) to
// its top-left 16 x 16 in place; width and height are halved.
void HalveIcon(std::uint32_t* pixels, int stride, int& width, int& height);
} // namespace filetypes
