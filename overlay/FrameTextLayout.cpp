// Layout arithmetic of the overlay renderer: words, automatic font size,
// wrapping and blending.
#include "FrameText.h"

#include <algorithm>

namespace DENOISER {

namespace {
constexpr int FontSizes[20] = {8,  10, 12, 14, 16,  18,  20,  22,  24,  26,
                               28, 36, 48, 72, 96, 120, 144, 168, 192, 216};
}

// Each 8-bit channel is mixed on its own and the top byte comes out 0. The weight must stay within
// 0 to 128: weight 96 with frame 200 and overlay 40 gives (19200 + 1280) >> 7 = 160.
uint32_t FrameText::BlendPixel(uint32_t frame, uint32_t overlay, int weight) {
  uint32_t result = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    uint32_t a = (frame >> shift) & 0xFF;
    uint32_t b = (overlay >> shift) & 0xFF;
    uint32_t channel = (weight * a + (128 - weight) * b) >> 7;
    result |= channel << shift;
  }
  return result;
}

std::vector<std::string> FrameText::SplitWords(const std::string& phrase) {
  std::vector<std::string> words;
  size_t start = 0;
  while (start < phrase.size()) {
    size_t end = phrase.find(' ', start);
    if (end == std::string::npos)
      end = phrase.size();
    if (end > start)
      words.push_back(phrase.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

int FrameText::FitFontSize(const std::vector<std::string>& words, int boxWidth, int boxHeight) {
  if (words.empty())
    return 0;
  // The first guess gives each word its own line in 90 % of the height. Two words, the longest of
  // 5 letters, in a 100 by 100 box start at 45 and shrink to 25, where 0.8 * 25 * 5 no longer
  // exceeds 100.
  int n = static_cast<int>(0.9 * boxHeight / static_cast<double>(words.size()));
  size_t longest = 0;
  for (const std::string& word : words)
    longest = std::max(longest, word.size());
  while (0.8 * n * static_cast<double>(longest) > boxWidth) {
    n -= 2;
    if (n <= 10)
      break;
  }
  return n;
}

std::string FrameText::GetWrappedLine(const std::vector<std::string>& words, int k, int size,
                                      int boxWidth) {
  if (words.empty())
    return {};
  std::string line;
  int lineWidth = 0;
  int lineNumber = 0;
  // Runs one step past the last word so that the final line is also compared with k.
  for (size_t i = 0; i <= words.size(); ++i) {
    bool exists = i < words.size();
    // At size 10 in a width of 100, five-letter words count 48 each with their blank: two share a
    // line, a third would reach 144 and wraps. An overwide word still gets a line of its own.
    int w = exists ? static_cast<int>((words[i].size() + 1) * 0.8 * size) : 0;
    if (!exists || (lineWidth > 0 && lineWidth + w > boxWidth)) {
      if (lineNumber == k)
        return line;
      ++lineNumber;
      line.clear();
      lineWidth = 0;
    } else if (!line.empty()) {
      line += ' ';
    }
    if (exists) {
      line += words[i];
      lineWidth += w;
    }
  }
  return {};
}

int FrameText::CountWrappedLines(const std::vector<std::string>& words, int size, int boxWidth) {
  int k = 0;
  // Relies on words without empty entries, as SplitWords makes them; an empty line would end the
  // count early.
  while (!GetWrappedLine(words, k, size, boxWidth).empty())
    ++k;
  return k;
}

int FrameText::FixedFontSize(int32_t index) {
  return index >= 1 && index <= 20 ? FontSizes[index - 1] : 0;
}

} // namespace DENOISER
