/*
 * Prepares text and a picture as pixel buffers and blends them into 32-bit frames. SetText and
 * LoadImage do the slow work and return early when nothing they depend on has changed; DrawText
 * and BlendImage then run on the frames. Text masks are sized to a text box and the picture to the
 * frame, so both setters must run again after a size change. Nothing here locks: the filter makes
 * these calls under its overlay lock. The settings record is borrowed and read afresh for the
 * blend weight at each draw.
 */
#include "FrameText.h"

#include "DVDenoiserConfig.h"

#include <gd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>

namespace DENOISER {

namespace {

// unique_ptr skips the deleter for null, so a failed gd create or decode call needs no special
// cleanup.
struct ImageDeleter {
  void operator()(gdImage* image) const { gdImageDestroy(image); }
};
using Image = std::unique_ptr<gdImage, ImageDeleter>;

struct FileCloser {
  void operator()(FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// "FONT.TTF" in the folder of the program that loaded the filter.
std::string FontFile() {
  char path[MAX_PATH] = "";
  DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  // A truncated path returns MAX_PATH and a failure returns 0; both give an empty folder, which
  // leaves the bare font name, relative to the current directory.
  std::string folder(path, length < MAX_PATH ? length : 0);
  size_t slash = folder.find_last_of('\\');
  folder.resize(slash == std::string::npos ? 0 : slash + 1);
  return folder + "FONT.TTF";
}

// libgd reads text as UTF-8; ours is in the code page the filter narrowed it with.
std::string AnsiToUtf8(const std::string& text) {
  if (text.empty())
    return {};
  // The explicit length keeps a terminator out of the count, so the wide string holds just the
  // text.
  const int length = static_cast<int>(text.size());
  std::wstring wide(static_cast<size_t>(
                        MultiByteToWideChar(CP_THREAD_ACP, 0, text.data(), length, nullptr, 0)),
                    L'\0');
  MultiByteToWideChar(CP_THREAD_ACP, 0, text.data(), length, wide.data(),
                      static_cast<int>(wide.size()));
  return ModuleConfig::WideToNarrow(wide.data(), wide.size(), CP_UTF8);
}

// Copies a true-colour image into 0x00RRGGBB pixels.
void CopyPixels(gdImage* image, uint32_t* target, int width, int height) {
  // Masking with 0xFFFFFF drops gd's alpha bits, so that white text pixels compare equal to
  // 0xFFFFFF later.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      target[static_cast<size_t>(y) * width + x] =
          static_cast<uint32_t>(gdImageGetTrueColorPixel(image, x, y)) & 0xFFFFFF;
}

// Modulo of a random number that never divides by zero.
int32_t RandomBelow(std::mt19937& random, int32_t limit) {
  return limit > 0 ? static_cast<int32_t>(random() % static_cast<uint32_t>(limit)) : 0;
}

} // namespace

// Keeps the pointer without owning it, so the record must outlive this object. The clock seed
// varies the random phrases and positions between runs.
FrameText::FrameText(const DVDenoiserConfig* settings)
    : settings_(settings),
      random_(static_cast<uint32_t>(std::chrono::system_clock::now().time_since_epoch().count())) {
  ClearText();
  FreeImage();
}

FrameText::~FrameText() {
  ClearText();
  FreeImage();
}

void FrameText::SetConfig(const DVDenoiserConfig* settings) { settings_ = settings; }

// Scales 0-100 to a blend weight of 0-128: 75 gives 96 and 100 gives 128.
int FrameText::Weight() const {
  int weight = static_cast<int>(settings_->transparency * 1.28);
  return std::clamp(weight, 0, 128);
}

void FrameText::ClearText() {
  // Swapping with an empty vector releases the memory, which clear() need not do. DrawText takes
  // an empty mask as not yet rendered.
  for (auto& mask : masks_)
    std::vector<uint32_t>().swap(mask);
  phrases_.clear();
  textReady_ = false;
}

void FrameText::FreeImage() {
  std::vector<uint32_t>().swap(picture_);
  pictureReady_ = false;
}

void FrameText::SetText(const std::string& text, int32_t boxWidth, int32_t boxHeight) {
  // A text file's content is not part of this check, so editing the file under the same path does
  // not reload it.
  if (text == textSeen_ && boxWidth == boxWidth_ && boxHeight == boxHeight_ &&
      settings_->fontSizeIndex == fontIndexSeen_)
    return;
  ClearText();
  textSeen_ = text;
  boxWidth_ = boxWidth;
  boxHeight_ = boxHeight;
  fontIndexSeen_ = settings_->fontSizeIndex;
  if (text.empty())
    return;

  // The text may itself be a path: if it opens as a file, its lines become the phrases, otherwise
  // the text is the single phrase.
  File file(std::fopen(text.c_str(), "rt"));
  if (!file) {
    fromFile_ = false;
    RenderPhrase(text, 0);
    textReady_ = true;
    return;
  }
  fromFile_ = true;
  char line[256];
  // A line over 255 characters spans several reads and yields several phrases. fgets keeps the
  // newline, so a blank line has length 1 and is skipped. File phrases are rendered later, when
  // DrawText first picks them.
  for (int read = 0; read < 52; ++read) {
    if (!std::fgets(line, sizeof(line), file.get()))
      break;
    size_t length = std::strlen(line);
    if (length > 1 && phrases_.size() < MaxPhrases)
      phrases_.emplace_back(line, length);
  }
  textReady_ = true;
}

void FrameText::RenderPhrase(const std::string& phrase, int slot) {
  std::vector<uint32_t>& mask = masks_[slot];
  TextBounds& bounds = bounds_[slot];
  std::vector<uint32_t>().swap(mask);
  // The bounds start inverted, so the first white pixel sets them, and a mask without any leaves
  // DrawText's loops nothing to visit.
  bounds = TextBounds{boxWidth_, 0, boxHeight_, 0};
  if (boxWidth_ <= 0 || boxHeight_ <= 0)
    return;
  // Allocated before the image, so if gd fails the slot holds a blank, non-empty mask and DrawText
  // does not render it again.
  mask.assign(static_cast<size_t>(boxWidth_) * boxHeight_, 0);

  std::vector<std::string> words = SplitWords(phrase);
  int size = FitFontSize(words, boxWidth_, boxHeight_);
  // A non-zero fixed size replaces the fitted one.
  if (int fixed = FixedFontSize(settings_->fontSizeIndex))
    size = fixed;

  Image image(gdImageCreateTrueColor(boxWidth_, boxHeight_));
  if (!image)
    return;
  std::string font = FontFile();
  int lines = CountWrappedLines(words, size, boxWidth_);
  for (int k = 0; size > 0; ++k) {
    std::string line = GetWrappedLine(words, k, size, boxWidth_);
    if (line.empty())
      break;
    // Centres the line, taking 0.6 of the font size as a character's width: 10 characters at size
    // 20 in a box of 480 start at 180.
    int x = static_cast<int>(0.5 * (boxWidth_ - 0.6 * size * static_cast<double>(line.size())));
    // Baselines lie 1.1 sizes apart with the block centred: two lines at size 20 in a box 360 high
    // fall at 178 and 200.
    int y = static_cast<int>(0.1 * size * k + size * (k + 1.0) +
                             0.5 * (boxHeight_ - 1.1 * size * lines));
    std::string utf8 = AnsiToUtf8(line);
    int rectangle[8];
    // A missing or unreadable font leaves the mask empty.
    gdImageStringFT(image.get(), rectangle, 0xFFFFFF, font.data(), size, 0.0, x, y, utf8.data());
  }

  CopyPixels(image.get(), mask.data(), boxWidth_, boxHeight_);
  for (int32_t y = 0; y < boxHeight_; ++y) {
    for (int32_t x = 0; x < boxWidth_; ++x) {
      // Just pure white counts, here and in DrawText, so the blended edge pixels of smoothed
      // glyphs are left out.
      if (mask[static_cast<size_t>(y) * boxWidth_ + x] != 0xFFFFFF)
        continue;
      bounds.minX = std::min(bounds.minX, x);
      bounds.maxX = std::max(bounds.maxX, x);
      bounds.minY = std::min(bounds.minY, y);
      bounds.maxY = std::max(bounds.maxY, y);
    }
  }
}

void FrameText::DrawText(uint32_t* frame, int32_t width, int32_t height, int32_t position) {
  if (!textReady_ || !frame)
    return;
  int c = 0;
  if (fromFile_) {
    if (phrases_.empty())
      return;
    // The phrase index is also the mask slot, so each phrase is rendered once and reused until
    // ClearText.
    c = static_cast<int>(random_() % phrases_.size());
    if (masks_[c].empty())
      RenderPhrase(phrases_[c], c);
  }
  const std::vector<uint32_t>& mask = masks_[c];
  if (mask.empty())
    return;
  const TextBounds& b = bounds_[c];

  // dx and dy shift mask coordinates to frame coordinates; subtracting the bounds aligns the
  // visible text rather than the box.
  int32_t dx, dy;
  switch (position) {
  case PositionRandom:
    // With width 640 and bounds 100 to 300 the limit is 440, so the left edge lands on 0-439 and
    // the right edge on 639 at most. Text wider than the frame starts at 0 and is clipped.
    dx = RandomBelow(random_, width - (b.maxX - b.minX)) - b.minX;
    dy = RandomBelow(random_, height - (b.maxY - b.minY)) - b.minY;
    break;
  case PositionTopLeft:
    dx = -b.minX;
    dy = -b.minY;
    break;
  case PositionTopRight:
    dx = width - 1 - b.maxX;
    dy = -b.minY;
    break;
  case PositionBottomLeft:
    dx = -b.minX;
    dy = height - 1 - b.maxY;
    break;
  case PositionBottomRight:
    dx = width - 1 - b.maxX;
    dy = height - 1 - b.maxY;
    break;
  // Centre and unknown positions centre the whole box: 480 in 640 gives 80.
  default:
    dx = (width - boxWidth_) / 2;
    dy = (height - boxHeight_) / 2;
    break;
  }

  int weight = Weight();
  for (int32_t i = b.minY; i <= b.maxY; ++i) {
    int32_t y = dy + i;
    if (y < 0 || y >= height)
      continue;
    for (int32_t j = b.minX; j <= b.maxX; ++j) {
      int32_t x = dx + j;
      if (x < 0 || x >= width || mask[static_cast<size_t>(i) * boxWidth_ + j] != 0xFFFFFF)
        continue;
      uint32_t& pixel = frame[static_cast<size_t>(y) * width + x];
      pixel = BlendPixel(pixel, 0xFFFFFF, weight);
    }
  }
}

// Takes the frame size from the last LoadImage, so the buffer passed in must have that size.
void FrameText::BlendImage(uint32_t* frame) {
  if (!pictureReady_ || !frame)
    return;
  const int32_t w = frameWidth_, h = frameHeight_;
  const int32_t left = (w - pictureWidth_) / 2;
  const int32_t top = (h - pictureHeight_) / 2;
  if (top >= h - top - 1)
    return;
  int weight = Weight();
  for (int32_t r = top; r < h - top - 1; ++r) {
    int32_t pr = r - top;
    if (r < 0 || r >= h || pr >= pictureHeight_)
      continue;
    for (int32_t c = left; c < w - left - 1; ++c) {
      int32_t pc = c - left;
      if (c < 0 || c >= w || pc >= pictureWidth_)
        continue;
      uint32_t& pixel = frame[static_cast<size_t>(r) * w + c];
      pixel = BlendPixel(pixel, picture_[static_cast<size_t>(pr) * pictureWidth_ + pc], weight);
    }
  }
}

void FrameText::LoadImage(int32_t frameWidth, int32_t frameHeight, const std::string& path) {
  if (path == picturePathSeen_ && settings_->keepProportions == proportionsSeen_ &&
      frameWidth == frameWidth_ && frameHeight == frameHeight_)
    return;
  FreeImage();
  // The inputs are remembered before loading, so a missing or undecodable file is not tried again
  // until one of them changes.
  picturePathSeen_ = path;
  frameWidth_ = frameWidth;
  frameHeight_ = frameHeight;
  proportionsSeen_ = settings_->keepProportions;

  Image source;
  {
    File file(std::fopen(path.c_str(), "rb"));
    if (!file)
      return;
    std::string lower = path;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // The first extension found anywhere in the lowercased path picks the decoder; with no match
    // the source stays null and no picture is shown.
    if (lower.find(".png") != std::string::npos)
      source.reset(gdImageCreateFromPng(file.get()));
    else if (lower.find(".jpg") != std::string::npos)
      source.reset(gdImageCreateFromJpeg(file.get()));
    else if (lower.find(".wbmp") != std::string::npos)
      source.reset(gdImageCreateFromWBMP(file.get()));
    else if (lower.find(".gif") != std::string::npos)
      source.reset(gdImageCreateFromGif(file.get()));
  }
  if (!source || frameWidth <= 0 || frameHeight <= 0)
    return;

  const int sw = gdImageSX(source.get()), sh = gdImageSY(source.get());
  int32_t targetWidth = frameWidth, targetHeight = frameHeight;
  if (proportionsSeen_) {
    // Each candidate is the size that fills the other dimension. For a 640x480 frame, a 200x100
    // source gives 961 and 321, so the target is 640x321; a 100x200 source gives 241x480.
    auto w1 = static_cast<int32_t>(static_cast<double>(frameHeight) / sh * sw + 1);
    auto h1 = static_cast<int32_t>(static_cast<double>(frameWidth) / sw * sh + 1);
    if (w1 < frameWidth) {
      targetWidth = w1;
    } else if (h1 < frameHeight) {
      targetHeight = h1;
    } else {
      // Reached when the proportions match: 320x240 gives 641x481, one pixel over the frame each
      // way, which BlendImage's range checks cut off.
      targetWidth = w1;
      targetHeight = h1;
    }
  }
  Image target(gdImageCreateTrueColor(targetWidth, targetHeight));
  if (!target)
    return;
  gdImageCopyResampled(target.get(), source.get(), 0, 0, 0, 0, targetWidth, targetHeight, sw, sh);
  picture_.resize(static_cast<size_t>(targetWidth) * targetHeight);
  CopyPixels(target.get(), picture_.data(), targetWidth, targetHeight);
  pictureWidth_ = targetWidth;
  pictureHeight_ = targetHeight;
  // Set last, so an early return above leaves BlendImage drawing nothing.
  pictureReady_ = true;
}

} // namespace DENOISER
