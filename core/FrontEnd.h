// The user interface as the core reaches it: the main window and the
// configuration dialog. Each is set by its window while it exists and is nil
// otherwise. Windows only.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

class IMainWindow {
public:
  virtual HWND Handle() const = 0;
  virtual int VolumePosition() const = 0; // the volume bar, 0 ... 100
  // The volume bar's SetPosition: clamps to 0 ... 100 and applies the volume.
  virtual void SetVolumePosition(int value) = 0;
  virtual std::string CaptionText() const = 0; // the title in the caption bar
  virtual bool StayOnTopActive() const = 0;    // the stay-on-top button is usable

  // Start-up and shutdown: the core's steps "Main.Initialize" and
  // "Main.Finalize", the skin, showing and hiding.
  virtual void Initialize() = 0;
  virtual void Finalize() = 0;
  virtual void LoadSkin(const std::string& name) = 0;
  virtual void SetVisible(bool visible) = 0;
  virtual void RepaintAll() = 0;
  // Hidden to the notification area or iconic; RestoreWindow brings it back.
  virtual bool IsMinimized() = 0;
  virtual void RestoreWindow() = 0;
  // The next tick of the window's timer plays the current entry.
  virtual void SetPlayAfterCmdLine(bool play) = 0;
  // Whether the window was the foreground window when a file started.
  virtual void SetForegroundAtPlay(bool foreground) = 0;

  // The play state and the transport of the open file.
  virtual std::uint8_t GetPlayState() const = 0; // 0 nothing loaded, 1 playing, 2 paused, 3 fast play
  virtual void Play() = 0;
  // A file has started: play button down, pause and stop up, play state 1.
  virtual void ShowPlaying() {}
  virtual void Pause() = 0;
  virtual void UnloadFile() = 0;
  virtual void ToggleSpeedPlay() = 0;
  virtual void FrameStep() = 0;
  virtual void FrameBack() = 0;
  // A signed whole number of seconds as text ("+10", "-60").
  virtual void SeekRelative(const std::string& seconds) = 0;

  // The button that needs a non-empty playlist.
  virtual void PlayListFilled(bool hasEntries) {}

  // What the core saves at shutdown and restores at start-up.
  virtual int PlayListWidth() const = 0; // the embedded playlist panel
  virtual void SetPlayListWidth(int width) = 0;
  virtual bool PlayListVisible() const = 0;
  virtual bool RepeatDown() const = 0;        // the repeat button
  virtual bool ShowBookmarksDown() const = 0; // the show-bookmarks button
  virtual int SubtitleFontSize() const = 0;   // the first subtitle panel's font

protected:
  ~IMainWindow() = default;
};

class IConfigDialog {
public:
  // Whether the dialog keeps itself above all other windows.
  virtual bool KeepsOnTop() const = 0;
  // true: the dialog leaves the topmost band and puts window into it; false:
  // the dialog takes the band back on its next tick.
  virtual void LendTopmost(HWND window, bool lend) = 0;

protected:
  ~IConfigDialog() = default;
};

extern IMainWindow* frMain;
extern IConfigDialog* frConfig; // nil while the dialog is closed
