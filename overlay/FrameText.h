// The overlay renderer: a text (or one random line of a text file) drawn
// white with a TrueType font, and a picture resampled to the frame, both
// blended into 32-bit frames (pixels 0x00RRGGBB, rows in buffer order).
#pragma once

#ifdef _WIN32
// The Windows headers name DrawText and LoadImage as macros; this class
// has members of those names.
#include <windows.h>
#undef DrawText
#undef LoadImage
#endif

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace DENOISER {

class DVDenoiserConfig;

struct TextBounds {
  int32_t minX = 0;
  int32_t maxX = 0;
  int32_t minY = 0;
  int32_t maxY = 0;
};

class FrameText {
public:
  static constexpr int MaxPhrases = 50;

  // Reads transparency, font size index and keep-proportions from the
  // settings record at use.
  explicit FrameText(const DVDenoiserConfig* settings);
  virtual ~FrameText();
  FrameText(const FrameText&) = delete;
  FrameText& operator=(const FrameText&) = delete;

  // The text, or the path of a text file of phrases, and the size of the
  // box every phrase is laid out in.
  virtual void SetText(const std::string& text, int32_t boxWidth, int32_t boxHeight);
  virtual void ClearText();
  virtual void FreeImage();
  // Blends one phrase into the frame at a position code.
  virtual void DrawText(uint32_t* frame, int32_t width, int32_t height, int32_t position);
  // Blends the picture into a frame of the size given to LoadImage.
  virtual void BlendImage(uint32_t* frame);
  // Reads a PNG, JPEG, WBMP or GIF picture and resamples it to the frame.
  virtual void LoadImage(int32_t frameWidth, int32_t frameHeight, const std::string& path);
  virtual void SetConfig(const DVDenoiserConfig* settings);

  const std::vector<std::string>& Phrases() const { return phrases_; }

  // weight 128 keeps the frame pixel, 0 gives the overlay pixel.
  static uint32_t BlendPixel(uint32_t frame, uint32_t overlay, int weight);
  // Words are cut at blanks only; runs of blanks give no empty words.
  static std::vector<std::string> SplitWords(const std::string& phrase);
  // The automatic font size of a phrase in a box.
  static int FitFontSize(const std::vector<std::string>& words, int boxWidth, int boxHeight);
  // Line k of the phrase wrapped at a font size, or empty past the last.
  static std::string GetWrappedLine(const std::vector<std::string>& words, int k, int size,
                                    int boxWidth);
  static int CountWrappedLines(const std::vector<std::string>& words, int size, int boxWidth);
  // Points of a font size index 1-20; automatic (0) for any other index.
  static int FixedFontSize(int32_t index);

private:
  int Weight() const;
  void RenderPhrase(const std::string& phrase, int slot);

  const DVDenoiserConfig* settings_;
  std::mt19937 random_;

  std::string textSeen_;
  int32_t boxWidth_ = 0;
  int32_t boxHeight_ = 0;
  int32_t fontIndexSeen_ = 0;
  bool fromFile_ = false;
  std::vector<std::string> phrases_;
  std::array<std::vector<uint32_t>, MaxPhrases> masks_;
  std::array<TextBounds, MaxPhrases> bounds_{};
  bool textReady_ = false;

  std::string picturePathSeen_;
  int32_t frameWidth_ = 0;
  int32_t frameHeight_ = 0;
  int32_t proportionsSeen_ = 1;
  int32_t pictureWidth_ = 0;
  int32_t pictureHeight_ = 0;
  std::vector<uint32_t> picture_;
  bool pictureReady_ = false;
};

} // namespace DENOISER
