// The main window as the player drives it. The classic main window installs
// itself while it exists; tests install doubles. While none is installed
// the player leaves out the window's steps.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

// Captions, titles and tips are names of files or streams: texts in the
// system's ANSI code page.
class IPlayerWindow {
public:
  virtual std::string GetCaption() = 0;             // caption bar text
  virtual void SetCaption(const std::string& text) = 0;
  virtual void Repaint() = 0;
  // The form's and the application's title.
  virtual void SetFormTitle(const std::string& title) = 0;
  // The notification-area icon's tip (first 63 characters), while it shows.
  virtual void SetTrayTip(const std::string& tip) = 0;
  virtual void LoadCover(const std::string& fileName) = 0;
  virtual void EnableControls(bool enabled) = 0;
  virtual void EnableTimer(bool enabled) = 0;       // the 200 ms timer
  // The transport buttons and the play state (0 nothing open, 1 playing,
  // 2 paused, 3 fast play) with what follows them: the screen saver and the super-play
  // model. The graph is not touched.
  virtual void ShowPlayState(std::uint8_t playState) = 0;
  virtual void ApplyVolume() = 0;
  virtual void HideLogo() = 0;
  virtual void MapVideoWindow() = 0;
  virtual void ResizeToVideo(int percent) = 0;
  virtual void CenterForm() = 0;
  virtual void TogglePanels() = 0;
  virtual bool ControlPanelVisible() = 0;
  virtual bool IsFullScreen() = 0;
  virtual void SetSeekMax(std::int64_t duration) = 0;
  virtual void ShowOSDInfo(const std::string& fileName) = 0;
  virtual void LoadSubtitleFont() = 0;
  virtual void LoadOSDFonts() = 0;
  virtual HWND VideoPanel() = 0;                    // owner of the video window
  virtual HWND VideoInnerPanel() = 0;               // owner under the Enhanced Video Renderer
  virtual bool MinimizedByProgram() = 0;
  virtual bool WasActiveAtEntryStart() = 0;

protected:
  ~IPlayerWindow() = default;
};

// Not owned; nil while there is none.
inline IPlayerWindow* PlayerWindow = nullptr;
