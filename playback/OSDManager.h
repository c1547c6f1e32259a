// What the on-screen display shows and where: one information text shown
// for "OSD.Info.Duration" seconds and the two subtitle lines, each on a
// panel of the main window or, with "OSD.WithVideo" and the program's video
// processor in the graph, drawn into the video frames. Main thread only.
// Windows only.
#pragma once

#include "Graphics.h"
#include "OSDPainter.h"
#include "OSDText.h"
#include "YVImage.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class TDirectShowHelper;
class TSubtitlesModel;
struct TVideoSettings;

enum class TOSDLayerId { Info = 0, Subtitle1 = 1, Subtitle2 = 2 };

// The main window's OSD panels as the OSD manager reaches them.
class IOSDPanels {
public:
  // The panel's text; the panel shows exactly when the text is not empty.
  virtual void ShowPanelText(TOSDLayerId layer, const std::string& text) = 0;
  virtual void HidePanel(TOSDLayerId layer) = 0;
  virtual classlib::TFont PanelFont(TOSDLayerId layer) = 0;
  // The information panel's horizontal placement.
  virtual TOSDPlace InfoPlace() = 0;
  // The pressed look of the subtitle-settings button.
  virtual void ShowSubtitlesLoaded(bool loaded) = 0;

protected:
  ~IOSDPanels() = default;
};

// What the manager reaches of the program; each part may be missing.
struct TOSDEnvironment {
  IOSDPanels* Panels = nullptr;
  std::function<TSubtitlesModel*()> Subtitles;
  std::function<TDirectShowHelper*()> Helper;
  std::function<bool()> HasPlayer; // a file is open
};

// Fills a picture of the video processor from a GDI bitmap; nil for an
// empty bitmap.
std::unique_ptr<TYVImage> ImageFromBitmap(const TYVImageCreator& creator, const classlib::TBitmap& bitmap,
                                          classlib::TColor transparent);

class TOSDManager {
public:
  explicit TOSDManager(TOSDEnvironment environment);
  ~TOSDManager();
  TOSDManager(const TOSDManager&) = delete;
  TOSDManager& operator=(const TOSDManager&) = delete;

  // The text behind the core's OSD message, while "OSD.Info.Show" is on.
  // Layer texts are screen texts (UTF-8).
  void ShowInfo(const std::string& text);
  void SetInfoText(const std::string& text) { SetLayerText(TOSDLayerId::Info, text); }
  void SetSubtitleText1(const std::string& text) { SetLayerText(TOSDLayerId::Subtitle1, text); }
  void SetSubtitleText2(const std::string& text) { SetLayerText(TOSDLayerId::Subtitle2, text); }
  // Every 100 ms: the information text's countdown and the subtitle lines.
  void Tick();
  // Whether the texts go into the frames; sets VideoSettings.
  bool UseVideoOSD();
  // The text as an outlined picture as wide as the video, its lines placed
  // like the information panel's; no taller than the video.
  std::unique_ptr<classlib::TBitmap> TextToBitmap(const std::string& text);

  const std::string& Text(TOSDLayerId layer) const { return layers_[Slot(layer)].Text; }
  const TYVImage* Image(TOSDLayerId layer) const { return layers_[Slot(layer)].Image.get(); }
  std::int32_t LayerX(TOSDLayerId layer) const { return layers_[Slot(layer)].X; }
  std::int32_t LayerY(TOSDLayerId layer) const { return layers_[Slot(layer)].Y; }

  std::int32_t InfoCountdown = 0; // 100-ms ticks left; 0 when none runs
  TVideoSettings* VideoSettings = nullptr;
  TYVImageCreator ImageCreator;
  TOSDPainter Painter;

private:
  struct TLayer {
    std::int32_t X = 0;
    std::int32_t Y = 0;
    std::shared_ptr<const TYVImage> Image; // shared with the video processor's list
    std::string Text;
  };
  static std::size_t Slot(TOSDLayerId layer) { return static_cast<std::size_t>(layer); }
  void SetLayerText(TOSDLayerId layer, const std::string& text);
  void MakePicture(TOSDLayerId layer);
  void PushLayers();
  TDirectShowHelper* Helper() const { return env_.Helper ? env_.Helper() : nullptr; }

  TOSDEnvironment env_;
  std::array<TLayer, 3> layers_;
  TOSDLayerId current_ = TOSDLayerId::Info; // whose panel font renders
};
