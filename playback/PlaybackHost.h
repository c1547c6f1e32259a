// What the playback engine uses of the rest of the program: the core
// object's services with its preferences and language texts, and the main
// window. The program installs its own at start-up, tests install doubles;
// while none is installed, preferences read empty, texts are "{key}" and
// the calls do nothing.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class IPlaybackCore {
public:
  // The preference of a dotted key, as the preferences document holds it.
  virtual std::string ReadPref(std::string_view key) = 0;
  virtual std::string LangText(std::string_view key) = 0;
  virtual std::string GetExeDir() = 0; // with a trailing "\"
  virtual void ShowOSDText(const std::string& text) = 0;
  virtual void Alert(const std::string& text) = 0;
  // Posts a numbered command to the main window.
  virtual void PostCommand(int command) = 0;
  // The core's 100 ms tick notifier; owner identifies the subscription.
  virtual void AddTickHandler(const void* owner, std::function<void()> handler) = 0;
  virtual void RemoveTickHandler(const void* owner) = 0;
  // The display name of the playlist's current entry.
  virtual std::string CurrentEntryName() = 0;
  virtual void BringAppToFront() = 0;
  // The program's version through a template such as "{P} {MAJ}.{MIN}".
  virtual std::string VersionText(std::string_view templ) = 0;

protected:
  ~IPlaybackCore() = default;
};

// The main window as the player drives it.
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
  virtual void Pause() = 0;                         // pause with the buttons and play state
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
inline IPlaybackCore* PlaybackCore = nullptr;
inline IPlayerWindow* PlayerWindow = nullptr;

std::string ReadPrefString(std::string_view key);
// "1", "yes" and "on" are on.
bool ReadPrefBool(std::string_view key);
// 0 for a value that is not a number.
std::int32_t ReadPrefInt(std::string_view key);
std::string LangText(std::string_view key);
