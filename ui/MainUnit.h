// The classic main window: a borderless form with the caption bar, the
// video area, the control panel with its picture buttons, seek and volume
// bars and digit displays, the embedded playlist, and the OSD panels. It is
// created hidden, prepared by the core's step "Main.Initialize", shown by
// the core, and saves its state in "Main.Finalize".
#pragma once

#include "BrandCtl.h"
#include "Dialogs.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "FrontEnd.h"
#include "HoverBt.h"
#include "MainLayout.h"
#include "OSDPanel.h"
#include "PlayGrid.h"
#include "PlayerHost.h"
#include "PlayerWindow.h"
#include "VideoPanel.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class TfrMain : public classlib::TForm, public IMainWindow, public IPlayerWindow {
public:
  TfrMain(); // builds and places everything (FormCreate)
  ~TfrMain() override;

  // The buttons other code reads or latches by index.
  enum : int {
    btStop = 1, btFrameStep = 2, btPlay = 3, btFastPlay = 4, btFullScreen = 5, btPlayList = 8, btMute = 10,
    btSoundSettings = 11, btVideoSettings = 12, btScreenshot = 13, btSubtitles = 14, btFilters = 15,
    btFileInfo = 17, btRepeat = 19, btShuffle = 26, btBookmarks = 28, btStayOnTop = 31,
  };

  // ---- IMainWindow
  using TForm::Handle;
  HWND Handle() const override;
  int VolumePosition() const override { return VolumeBar.Position(); }
  void SetVolumePosition(int value) override { VolumeBar.SetPosition(value); }
  std::string CaptionText() const override { return CaptionBar.Title(); }
  bool StayOnTopActive() const override { return Buttons[btStayOnTop]->Active; }
  void Initialize() override;
  void Finalize() override;
  void LoadSkin(const std::string& name) override;
  void SetVisible(bool visible) override { TForm::SetVisible(visible); }
  void RepaintAll() override;
  bool IsMinimized() override;
  void RestoreWindow() override;
  void SetPlayAfterCmdLine(bool play) override { PlayAfterCmdLine = play; }
  void SetForegroundAtPlay(bool foreground) override { ForegroundAtPlay = foreground; }
  int PlayListWidth() const override { return pnPlayList.Width(); }
  void SetPlayListWidth(int width) override { pnPlayList.SetWidth(width); }
  bool PlayListVisible() const override { return pnPlayList.Visible(); }
  bool RepeatDown() const override { return Buttons[btRepeat]->Down; }
  bool ShowBookmarksDown() const override { return Buttons[btBookmarks]->Down; }
  int SubtitleFontSize() const override { return SubtitlePanel1.Font().Size(); }
  bool IsButtonDown(std::int32_t command) const override;
  void SetButtonDown(std::int32_t command, bool down) override;
  bool IsButtonActive(std::int32_t command) const override;
  // Until the play grid exists its cursor stands on the current entry.
  int CursorEntry() const override;
  void SetShowBookmarks(bool show) override { PlaylistGrid.SetShowBookmarks(show); }

  // ---- play state, transport and seeking
  std::uint8_t GetPlayState() const override { return PlayState; }
  // The open file's name; empty means that no file is open.
  std::string GetCurrentFileName() const;
  // With nothing open, opens the current entry first; then runs the graph
  // at normal speed.
  void Play() override;
  void ShowPlaying() override;
  void Pause() override;
  void UnloadFile() override;
  // Normal speed and "Video.SpeedPlayRate" / 10 in turn.
  void ToggleSpeedPlay() override;
  // Play, Pause or ToggleSpeedPlay by PlayState; nothing when stopped.
  void RestorePlayState();
  // The volume bar and the mute button into the sound output.
  void ApplyVolume() override;
  // Both only while the frame-step button is active; they pause first.
  void FrameStep() override;
  void FrameBack() override;
  // Jumps by at least one second beyond the start, snapped to key frames.
  void SeekRelative(const std::string& seconds) override;
  // The key frame nearest to position within 60 s, + 10; position itself
  // with Alt held, key-frame seeking off or no key frame that close.
  std::int64_t NearestKeyFrame(std::int64_t position);
  static bool IsAltDown();
  // The seek bar's change: seeks while the user drags the bar.
  void SeekBarChange();
  void BlockScreenSaver(bool block);
  static void NudgeKeyboard();
  static void ShowMouseCursor(bool show);
  void ResetCursorTimeout();
  void ApplyCmdLineSwitches();
  void TimerTimer();

  // ---- IPlayerWindow
  std::string GetCaption() override { return CaptionBar.Title(); }
  void Repaint() override { TForm::Repaint(); }
  void SetFormTitle(const std::string& title) override;
  void EnableTimer(bool enabled) override { Timer.SetEnabled(enabled); }
  bool ControlPanelVisible() override { return pnControl.Visible(); }
  bool IsFullScreen() override { return Buttons[btFullScreen]->Down; }
  void SetSeekMax(std::int64_t duration) override { SeekBar.SetMax(duration); }
  HWND VideoPanel() override { return VideoPanelCtl.Handle(); }
  HWND VideoInnerPanel() override { return VideoPanelCtl.InnerPanel.Handle(); }
  bool MinimizedByProgram() override;
  bool WasActiveAtEntryStart() override { return ForegroundAtPlay; }
  // The operations of the window's geometry (ResizeToVideo, CenterForm,
  // TogglePanels), pictures (LoadCover, HideLogo), video area and OSD
  // panels (MapVideoWindow, ShowOSDInfo, LoadSubtitleFont) and tray icon
  // (SetTrayTip) join here with the code of those parts of the window;
  // until then an opening file leaves the window as it is.
  void SetTrayTip(const std::string&) override {}
  void LoadCover(const std::string&) override {}
  void HideLogo() override {}
  void MapVideoWindow() override {}
  void ResizeToVideo(int) override {}
  void CenterForm() override {}
  void TogglePanels() override {}
  void ShowOSDInfo(const std::string&) override {}
  void LoadSubtitleFont() override {}

  // The usable look of the controls that need an open file.
  void EnableControls(bool enabled) override;
  void PlayListFilled(bool hasEntries) override;
  // The title of the caption bar; repaints the window.
  void SetCaption(const std::string& text) override;
  bool HasBrandBorder() const;
  // The check mark of a command in the context menu.
  bool IsCommandChecked(std::int32_t command) const;
  static bool IsThemeActive();
  // Draws the part of SkinImage at source (left, top, width, height) at
  // (x, y), leaving out the colour of the skin pixel (771, 121).
  void DrawSkinImage(classlib::TCanvas& canvas, const classlib::TRect& source, int x, int y) const;
  bool HasSkinImage() const { return !SkinImage.Empty(); }

  // The saved window position is the video area: the window less the
  // visible caption bar and control panel.
  classlib::TRect GetVideoAreaRect() const;
  void SetVideoAreaRect(const classlib::TRect& r);
  void ApplyStayOnTop(bool onTop) override;
  std::string BuildOpenFilter() const override;
  void CloseWindow() override { Close(); }
  // Fonts of the subtitle and information panels from the preferences.
  void LoadOSDFonts() override;

  classlib::TSplitter spPlayList;
  classlib::TPanel pnControl;
  classlib::TPanel pnStandard;
  classlib::TPanel pnAdvanced;
  classlib::TPanel pnPlayList;
  classlib::TPanel pnPlayListBottom;
  classlib::TOpenDialog OpenDialog;
  classlib::TTimer Timer; // 200 ms, from Initialize on
  classlib::TSaveDialog sdPLSave;

  IPlayerHost* PlayerHost = nullptr; // the program's, from start-up on
  bool ForegroundAtPlay = false; // the window was the foreground window when the file started
  bool PlayAfterCmdLine = false; // the next timer tick plays the current entry
  std::uint8_t PlayState = 0;    // 0 nothing loaded, 1 playing, 2 paused, 3 fast play
  TKZCaption CaptionBar;
  TVideoPanel VideoPanelCtl;
  TPlayGrid PlaylistGrid;
  TTimeTrackBar SeekBar;
  TVolumeTrackBar VolumeBar;
  TTimeBar ClockBar;
  TPosBar PosBar;
  std::unique_ptr<TCPULoad> CPULoadDisplay; // only with "Plugins.CPUUsage.Enabled"
  int CursorCountdown = 0; // timer ticks before the cursor may hide
  int MouseMoveCount = 0;  // recent mouse moves, 0 ... 31, one less per tick
  bool MinimizeToTray = false;
  classlib::TBitmap SkinImage; // the bitmap skin: buttons, digits and colours
  TOSDPanel SubtitlePanel1;
  TOSDPanel SubtitlePanel2;
  TOSDPanel InfoPanel;
  bool ScreenSaverBlocked = false;
  classlib::TRect WindowedVideoRect;
  std::array<std::unique_ptr<THoverButton>, MainButtonCount> Buttons;

protected:
  void CreateParams(classlib::TCreateParams& params) const override;

private:
  void CreateControls();
  void CreateButtons();
  void PlaceAtStart();
  void AppShowHint(std::string& hint, bool& canShow, classlib::THintInfo& info);
  // Keys turn into the commands bound to them.
  void FormKeyDown(WORD key, classlib::TShiftState shift);
  classlib::TWinControl& ButtonParent(TButtonPanel panel);
};

// State of the main window's unit shared with the command executor.
extern bool ThemeActive;             // visual themes were active at creation
extern bool FirstSkinLoad;           // no random skin chosen yet
extern bool PanelsStateMemo;         // control panel to restore on leaving full screen
extern bool FullScreenOnOpenPending; // "OnOpen.FullScreen" not yet applied
extern bool HoverPanelsWanted;
extern bool MainInitialized;
extern bool PanelsToggleParity;

// State of the play operations and the timer.
extern std::int64_t JumpUndoPosition; // start of the last relative seek; 0: nothing to undo
extern std::uint8_t TickDivider;      // ticks 0 ... 12 before the slow part of the tick
extern int LastBookmarkShown;         // bookmark whose name the caption shows; -1 none
extern int CurrentBookmark;           // bookmark under the position at the last check
// The marked ending (command 158): its length and the duration of the file
// it was marked on, in 100-ns units.
extern std::int64_t EndingLength;
extern std::int64_t EndingMarkedDuration;
extern bool DivXCheckDone;            // the DivX monitor check acted for this file
extern bool AfterUnloadKeys;          // a file was just unloaded by a key
extern bool MinimizedToTray;          // the window hides in the notification area
