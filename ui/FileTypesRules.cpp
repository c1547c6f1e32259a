/*
 * Works on plain data for a list of file extensions and for a small icon preview. The list is two
 * parallel vectors, row texts and check marks, in which heading rows split the extension rows into
 * groups; both list functions stop at the shorter vector. The colour averaging serves the icon
 * halving, which works in place.
 */
#include "FileTypesRules.h"

namespace filetypes {

const std::vector<std::string>& VideoPreset() {
  static const std::vector<std::string> list{"KZP", "ASX", "3GP", "ASF", "AVI",  "DIVX", "FLV", "M1V",
                                             "M2V", "MKV", "MOV", "MP4", "MPE",  "MPG",  "MPEG", "MPV",
                                             "OGM", "QT",  "RM",  "RMVB", "RV", "TS",   "WM",  "WMV"};
  return list;
}

const std::vector<std::string>& AudioPreset() {
  static const std::vector<std::string> list{"KZP", "M3U", "PLS", "AIF", "AIFC", "AIFF", "AAC", "APE", "AT3",
                                             "AC3", "AU",  "CDA", "FLAC", "IT",  "OGG",  "OMA", "KAR", "MID",
                                             "MIDI", "MKA", "MOD", "MP1", "MP2", "MP3",  "MPA", "MPC", "RA",
                                             "RAM", "RMI", "SND", "STM", "S3M", "WAV",  "WMA", "XM"};
  return list;
}

bool IsHeading(std::string_view row) { return row.starts_with("---"); }

std::string RowExtension(std::string_view row) { return std::string(row.substr(0, row.find(' '))); }

// Marks are only set here, never cleared, so several calls add up. The comparison is
// case-sensitive: "avi" does not check a row "AVI ...".
void CheckExtensions(const std::vector<std::string>& rows, std::vector<bool>& checked, std::string_view ext) {
  for (std::size_t i = 0; i < rows.size() && i < checked.size(); ++i)
    if (!IsHeading(rows[i]) && RowExtension(rows[i]) == ext) checked[i] = true;
}

void ToggleGroup(const std::vector<std::string>& rows, std::vector<bool>& checked, int heading) {
  if (heading < 0 || static_cast<std::size_t>(heading) >= rows.size() || !IsHeading(rows[heading])) return;
  const std::size_t first = static_cast<std::size_t>(heading) + 1;
  if (first >= rows.size() || first >= checked.size() || IsHeading(rows[first])) return;
  // The first row decides for the whole group: with marks on, off, off the new mark is off and all
  // three end up unchecked.
  const bool mark = !checked[first];
  for (std::size_t i = first; i < rows.size() && i < checked.size() && !IsHeading(rows[i]); ++i) checked[i] = mark;
}

std::uint32_t AverageColor(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
  // After the shift by 2 each channel holds two bits of its neighbour; the mask removes them and
  // clears the top byte. Four times 0x3F is 0xFC, so no channel carries into the next, and four
  // white pixels give 0xFCFCFC.
  constexpr std::uint32_t mask = 0x3F3F3F;
  return ((a >> 2) & mask) + ((b >> 2) & mask) + ((c >> 2) & mask) + ((d >> 2) & mask);
}

void HalveIcon(std::uint32_t* pixels, int stride, int& width, int& height) {
  auto at = [&](int x, int y) -> std::uint32_t& { return pixels[static_cast<std::size_t>(y) * stride + x]; };
  // Working in place is sound because a pixel is read no later than it is overwritten: (3, 1) is
  // read for target (1, 0), long before it becomes a target itself. The loops ignore width and
  // height, so the block must hold 32 rows of at least 32 pixels.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      at(x, y) = AverageColor(at(2 * x, 2 * y), at(2 * x, 2 * y + 1), at(2 * x + 1, 2 * y + 1), at(2 * x + 1, 2 * y));
  width /= 2;
  height /= 2;
}
} // namespace filetypes
