// The classic main window: a borderless form with the caption bar, the
// video area, the control panel with its picture buttons, seek and volume
// bars and digit displays, the embedded playlist, and the OSD panels. It is
// created hidden, prepared by the core's step "Main.Initialize", shown by
// the core, and saves its state in "Main.Finalize".
#pragma once

#include "AppLogic.h"
#include "BrandBrd.h"
#include "BrandCtl.h"
#include "AdvPList.h"
#include "Dialogs.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "FrontEnd.h"
#include "FullPopupMenu.h"
#include "HoverBt.h"
#include "MainLayout.h"
#include "OSDPanel.h"
#include "OptiBuilder.h"
#include "PlayGrid.h"
#include "PlayerHost.h"
#include "PlayerWindow.h"
#include "ShutDownForm.h"
#include "ToolWindows.h"
#include "VideoPanel.h"

#include <shellapi.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TModelManager;
class TVideoPropsModel;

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
  std::string CaptionText() const override;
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
  int CursorEntry() const override;
  void SetShowBookmarks(bool show) override { PlaylistGrid.SetShowBookmarks(show); }
  int CursorBookmark() const override { return PlaylistGrid.Model.CursorBookmark; }
  void DeleteSelected() override { PlaylistGrid.DeleteSelected(); }
  void MoveSelected(int delta) override;
  void RedrawPlayGrid() override { PlaylistGrid.Refresh(); }
  void ScrollToEntry(int index) override { PlaylistGrid.ScrollToEntry(index); }
  void HomeCursor() override { PlaylistGrid.HomeCursor(); }
  // Creates and shows the advanced playlist window, or frees it.
  void ToggleAdvPlayList() override;
  // Hides and frees the advanced playlist window (shutdown, before the
  // playlist goes).
  void FreeAdvPlayList();
  // The context menu at the cursor: the playlist menu over the play grid,
  // the full menu elsewhere.
  void ShowPopupMenu();
  TMenuState MenuState() const;
  bool HoverPanelsShown() const override { return hoverPanelsShown_; }
  bool UserPanelChoice() const override { return PanelsHiddenByUser; }
  void SetUserPanelChoice(bool hidden) override { PanelsHiddenByUser = hidden; }

  // ---- play state, transport and seeking
  std::uint8_t GetPlayState() const override { return PlayState; }
  // The open file's name; empty means that no file is open.
  std::string GetCurrentFileName() const;
  // With nothing open, opens the current entry first; then runs the graph
  // at normal speed.
  void Play() override;
  // Play button down, pause and stop up, play state 1.
  void ShowPlaying();
  // Fast-play button down, play and stop up, play state 3.
  void ShowFastPlay();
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
  std::string GetCaption() override;
  void Repaint() override { TForm::Repaint(); }
  void SetFormTitle(const std::string& title) override;
  void EnableTimer(bool enabled) override { Timer.SetEnabled(enabled); }
  bool ControlPanelVisible() override { return pnControl.Visible(); }
  bool IsFullScreen() override { return Buttons[btFullScreen] && Buttons[btFullScreen]->Down; }
  void SetSeekMax(std::int64_t duration) override { SeekBar.SetMax(duration); }
  HWND VideoPanel() override { return VideoPanelCtl.Handle(); }
  HWND VideoInnerPanel() override { return VideoPanelCtl.InnerPanel.Handle(); }
  bool MinimizedByProgram() override;
  bool WasActiveAtEntryStart() override { return ForegroundAtPlay; }
  void ShowPlayState(std::uint8_t playState) override;
  // The tray icon's tip: the title, cut to 63 characters.
  void SetTrayTip(const std::string& tip) override;
  // The idle picture: a cover beside the file ("empty": none; "/empty/"
  // after unloading), else a random picture of "Logo\", else the logo.
  void LoadCover(const std::string& fileName) override;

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

  // The colour of the skin image's pixel (clBlack without a skin image).
  classlib::TColor SkinPixel(int x, int y) const;
  // The pixel (1, 20) of the skin package's picture "CP.bg": the playlist's
  // selection colour of a package; none without a package or that pixel.
  std::optional<classlib::TColor> PackageSelectionColor() const;
  // After SkinImage changed: the branded border and the caption bar take
  // its colours, and everything repaints.
  void SkinLoaded();

  // ---- input and messages
  // Mouse on the video: moves the window, pans or zooms the picture, or
  // posts the command of the "Mouse.*" settings.
  void pnMovieMouseDown(classlib::TMouseButton button, classlib::TShiftState shift, int x, int y);
  void pnMovieMouseMove(classlib::TShiftState shift, int x, int y);
  void pnMovieMouseUp(classlib::TMouseButton button, classlib::TShiftState shift, int x, int y);
  void pnMovieDblClick();
  // Mouse on the panels, the caption bar and the form: moves the window.
  void pnControlMouseDown(classlib::TMouseButton button, classlib::TShiftState shift, int x, int y);
  void pnControlMouseUp();
  void PosBarDblClick();
  // Every message the application takes from its queue.
  void AppMessage(MSG& msg, bool& handled);
  // Subtitle files dropped on the window go here: the program loads them
  // into the first subtitle stream.
  std::function<void(const std::string& fileName)> LoadSubtitleFile;

  // ---- tool windows: the sound, video and subtitles windows are made once
  // and kept; the filter graph, jump and URL windows anew for each use.
  void ShowAudioProps() override;
  void ShowVideoProps() override;
  void ShowSubtitles();
  // The subtitles window, made once without showing it.
  void CreateSubtitles();
  void ShowFilterGraph();
  void ShowJumpToFile();
  void ShowOpenURL();
  // Shows the form in front, topmost while the window is full screen or
  // stays on top.
  void ShowToolWindow(classlib::TForm& form);
  // The information window of a file, modal; the open file's instead while
  // the playlist panel is hidden.
  void ShowFileInfo(const std::string& fileName) override;
  // The about window, modal; Help runs command 451.
  void ShowAboutWindow() override;

  // ---- geometry, full screen and panels
  // The saved window position is the video area: the window less the
  // visible caption bar and control panel.
  classlib::TRect GetVideoAreaRect() const;
  void SetVideoAreaRect(const classlib::TRect& r);
  void EnterFullScreen() override;
  void LeaveFullScreen() override;
  // The monitor relatively nearest to the window's centre.
  classlib::TRect GetFullScreenRect();
  // "Video.ChangeResolution": the display mode for full screen and back.
  void ChangeResolution(bool enter);
  void SetDisplayMode(int width, int height, int bits, int frequency);
  void SetSizingFrame(bool framed);
  void UpdateCaptionVisibility();
  // Shows or hides the panels; the video area keeps its place.
  void TogglePanels() override;
  void ToggleControlPanel() override;
  void ShowPlayList(bool show) override;
  void ShowHoverPanels(bool show);
  // Each tick in full screen: the panels float in while the cursor touches
  // the top or bottom edge.
  void CheckHoverPanels();
  // Percent of the native video size; -1: the native size fitted to the
  // monitor.
  void ResizeToVideo(int percent) override;
  void ResetWindowSize() override;
  void CenterForm() override;
  void Maximize() override;
  void ApplyStayOnTop(bool onTop) override;
  std::string BuildOpenFilter() const override;
  void CloseWindow() override { Close(); }
  // The configuration dialog (Config.cpp).
  bool ShowConfigDialog() override;
  void FreeConfigDialog() override;

  // ---- skins, hue and idle pictures
  // A skin package (a folder or a file; "-" the built-in one) in place of
  // the caption bar, the control panel and the playlist's button bar.
  void LoadOptiSkin(const std::string& path);
  void UnloadOptiSkin();
  // Turns the hue of the skin image by percent of a full turn.
  void ApplyHue(int hue);
  void FormResize();

  // ---- video area and OSD panels
  void HideLogo() override;
  // Places the renderer's picture in the video panel.
  void MapVideoWindow() override;
  void RepaintVideo();
  void SetAspectRatio(int x, int y) override;
  void SetCustomAspectRatio() override;
  void Zoom(int dx, int dy) override;
  void ShowOSDInfo(const std::string& fileName) override;
  // ---- screenshots, clipboard and reports
  // The frame as "<base>.{H}-{M}-{S}.{MS}.bmp" (or .jpg) in the screenshot folder.
  void TakeScreenShot() override;
  void CopyFrameToClipboard() override;
  // Asks for the report's file and template and writes it.
  void MakeReport() override;
  // Asks for a sound file and renders it into the open file's graph.
  void OpenSoundFile() override;
  void ShowShutdownCountdown() override;
  void CloseShutdownCountdown() override;
  // ---- minimising, tray icon and tool windows
  void MinimizeWindow();
  void ToggleMinimize() override;
  void AppMinimize();
  void AppRestore();
  void AddTrayIcon();
  void RemoveTrayIcon();
  void CopyTip(const std::string& tip); // into TrayIconData
  void WMTrayIcon(classlib::TMessage& m);
  static HWND FindTrayWindow();
  // Puts the tool windows that exist into their slots of ToolWindows.
  void GatherToolWindows();
  // Fonts of the subtitle and information panels from the preferences.
  void LoadOSDFonts() override;
  void LoadSubtitleFont() override;
  void ArrangeOSDPanels();
  // The open file's picture geometry; nil while no file is open.
  TVideoPropsModel* FileVideoModel() const;
  // The attach notice of "App.VideoProps.Geometry".
  void VideoGeometryChanged() { MapVideoWindow(); }
  // The attach and change notices of "App.Subs.Pos".
  void SubsPosChanged() { ArrangeOSDPanels(); }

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
  TFullPopupMenu PopupMenu;
  std::unique_ptr<TfrAdvPList> AdvPList; // from command 207 on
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
  classlib::TRect VideoRect; // the picture's last place in the video panel
  std::array<std::unique_ptr<THoverButton>, MainButtonCount> Buttons;
  std::unique_ptr<TBrandBorder> BrandBorder; // with "FrontEnd.BrandBorder" at creation
  bool DoubleClicked = false; // a double click on the video waits for its mouse-up
  std::uint8_t DragMode = 0;  // 0 none, 1 move the window, 2 pan, 3 zoom the picture
  classlib::TPoint DragStartCursor;
  classlib::TPoint LastCursor;
  classlib::TPoint DragStartWindow;
  struct TDisplayMode {
    int Width = 0; // 0: none saved
    int Height = 0;
    int Bits = 0;
    int Frequency = 0;
  } SavedDisplayMode;
  bool PanelsHiddenByUser = false; // the full-screen hover panels stay away
  classlib::TColor SkinBaseColor = classlib::clBlack; // control-panel colour before the hue shift
  // The parts of a skin package; nil without one.
  std::unique_ptr<TOptiWrapper> SkinBorderPart;
  std::unique_ptr<TOptiWrapper> SkinCaptionPart;
  std::unique_ptr<TOptiWrapper> SkinControlPart;
  std::unique_ptr<TOptiWrapper> SkinPlaylistPart;
  std::unique_ptr<TOptiBuilder> OptiBuilder; // reached by others through Core->OptiBuilder
  // The package's pictures "Menu.BG" and "Menu.Pics" for the context menu.
  std::unique_ptr<classlib::TBitmap> MenuBG;
  std::unique_ptr<classlib::TBitmap> MenuPics;
  bool Minimizing = false; // the last transition was MinimizeWindow
  bool Restoring = false;  // ... or RestoreWindow
  NOTIFYICONDATAA TrayIconData{};
  // The command executor's boss-key state (0 never used, 1 hidden by it, 2
  // shown again); set by the program.
  std::uint16_t* BossKeyState = nullptr;
  TToolWindows ToolWindows;
  std::unique_ptr<TfrShutdown> frShutdown; // while the countdown is shown
  // Opens a written report; tests put a recorder in its place.
  std::unique_ptr<TShellOpener> ReportOpener = std::make_unique<TShellOpener>();

protected:
  void CreateParams(classlib::TCreateParams& params) const override;

private:
  void HookControlEvents();
  void MoveWindowTo(classlib::TPoint proposed);
  void DropFiles(HANDLE drop); // the HDROP of WM_DROPFILES
  void WMMouseWheel(classlib::TMessage& m);
  void WMAppCommand(classlib::TMessage& m);
  void WMSizing(classlib::TMessage& m);
  void WMQueryEndSession(classlib::TMessage& m);
  void WMNCActivate(classlib::TMessage& m);
  bool FormCanResize(int& width, int& height);
  static LRESULT CALLBACK LowLevelKeyboardProc(int code, WPARAM message, LPARAM data);
  void CreateControls();
  // The play grid's and the context menu's links to the window.
  void WireLists();
  void CreateButtons();
  void PlaceAtStart();
  void AppShowHint(std::string& hint, bool& canShow, classlib::THintInfo& info);
  // Keys turn into the commands bound to them.
  void FormKeyDown(WORD key, classlib::TShiftState shift);
  classlib::TWinControl& ButtonParent(TButtonPanel panel);
  // Shows or hides the classic buttons of one panel; hidden, they have no window.
  void ShowPanelButtons(TButtonPanel panel, bool show);

  bool hoverPanelsShown_ = false;
  bool lastControlVisible_ = true; // at the last arrangement of the OSD panels
  HHOOK keyboardHook_ = nullptr;
  TModelManager* geometryModels_ = nullptr; // where VideoGeometryChanged and SubsPosChanged are subscribed
};

// A pixel of the built-in bitmap skin; black outside it.
classlib::TColor BuiltInSkinPixel(int x, int y);

// The system's monitors in its order.
std::vector<TMonitorArea> SystemMonitors();

// State of the main window's unit shared with the command executor.
extern bool ThemeActive;             // visual themes were active at creation
extern bool FirstSkinLoad;           // no random skin chosen yet
extern bool PanelsStateMemo;         // control panel to restore on leaving full screen
extern bool FullScreenOnOpenPending; // "OnOpen.FullScreen" not yet applied
extern bool HoverPanelsWanted;
extern bool MainInitialized;
extern bool PanelsToggleParity;
extern bool SkinIsPackage;     // the current skin name is a package
extern bool SkinPackageLoaded; // the package parts are built
extern bool CoverFileShown;    // the idle picture is a "Cover.jpg" or "Cover.bmp"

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
extern bool PlayingBeforeMinimize;    // playing or fast playing when last minimised
constexpr UINT WM_TRAYICON = 0x8000;  // the tray icon's callback message

// State of the input and geometry.
extern bool MenuShown;          // the context menu keeps the cursor shown
extern bool TopmostSuspended;   // Alt+Tab was swallowed in full screen
extern bool InFullScreen;       // mirrors the full-screen button
extern bool PlaylistWasVisible; // when the panels were last hidden
