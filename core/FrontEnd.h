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
  // The title in the caption bar, in the system's code page.
  virtual std::string CaptionText() const = 0;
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
  // While a file opens, Play and Pause ask its opening for the state it
  // opens in.
  virtual void Play() = 0;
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

  // ---- what the command executor reaches. The picture buttons by their
  // command: latched (down) and usable (active).
  virtual bool IsButtonDown(std::int32_t command) const { return false; }
  virtual void SetButtonDown(std::int32_t command, bool down) {}
  virtual bool IsButtonActive(std::int32_t command) const { return false; }
  virtual void ApplyStayOnTop(bool onTop) {}
  // The play grid: its cursor entry and bookmark (-1: none), its selection.
  virtual int CursorEntry() const { return -1; }
  virtual int CursorBookmark() const { return -1; }
  virtual void DeleteSelected() {}
  virtual void MoveSelected(int delta) {}
  virtual void SetShowBookmarks(bool show) {}
  virtual void RedrawPlayGrid() {}
  // The play grid brings an entry (-1: the current one) into view, or puts
  // its cursor on the first row.
  virtual void ScrollToEntry(int index) {}
  virtual void HomeCursor() {}
  // The window's panels, full screen, sizes, tool windows and picture; a
  // front end that has none (a test's) leaves each undone.
  virtual void ShowFileInfo(const std::string& fileName) {}
  virtual void ToggleControlPanel() {}
  virtual void ShowPlayList(bool show) {}
  virtual void ToggleAdvPlayList() {}
  virtual bool HoverPanelsShown() const { return false; }
  virtual void EnterFullScreen() {}
  virtual void LeaveFullScreen() {}
  // The user's own control-panel choice, flipped by ToggleControlPanel.
  virtual bool UserPanelChoice() const { return false; }
  virtual void SetUserPanelChoice(bool visible) {}
  virtual void ResetWindowSize() {}
  virtual void ToggleMinimize() {}
  virtual void Maximize() {}
  virtual void MakeReport() {}
  virtual void ShowVideoProps() {}
  virtual void TakeScreenShot() {}
  virtual void SetAspectRatio(int x, int y) {}
  virtual void SetCustomAspectRatio() {}
  virtual void Zoom(int dx, int dy) {}
  virtual void CopyFrameToClipboard() {}
  virtual void ShowAudioProps() {}
  virtual void OpenSoundFile() {}

  // ---- what the application logic reaches.
  // The open dialog's filter: media, playlists, video, audio, all files.
  virtual std::string BuildOpenFilter() const { return ""; }
  // Closes the window, which ends the program.
  virtual void CloseWindow() {}
  // The windows of the application logic, each shown modally.
  // The configuration dialog: true when a saved page asked for the open
  // file to be reopened.
  virtual bool ShowConfigDialog() { return false; }
  // Frees the dialog after the opener's replay (its restart alert comes then).
  virtual void FreeConfigDialog() {}
  virtual void ShowAboutWindow() {}
  // The power-off count-down, which powers off through the application
  // logic when it runs out; Close ends it without powering off.
  virtual void ShowShutdownCountdown() {}
  virtual void CloseShutdownCountdown() {}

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
  virtual void BringDialogToFront() {}

protected:
  ~IConfigDialog() = default;
};

extern IMainWindow* frMain;
extern IConfigDialog* frConfig; // nil while the dialog is closed
