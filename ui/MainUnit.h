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
#include "VideoPanel.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class TfrMain : public classlib::TForm, public IMainWindow {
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
  int PlayListWidth() const override { return pnPlayList.Width(); }
  void SetPlayListWidth(int width) override { pnPlayList.SetWidth(width); }
  bool PlayListVisible() const override { return pnPlayList.Visible(); }
  bool RepeatDown() const override { return Buttons[btRepeat]->Down; }
  bool ShowBookmarksDown() const override { return Buttons[btBookmarks]->Down; }
  int SubtitleFontSize() const override { return SubtitlePanel1.Font().Size(); }

  // The usable look of the controls that need an open file.
  void EnableControls(bool enabled);
  // The title of the caption bar; repaints the window.
  void SetCaption(const std::string& text);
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
  void ApplyStayOnTop(bool onTop);
  // Fonts of the subtitle and information panels from the preferences.
  void LoadOSDFonts();

  classlib::TSplitter spPlayList;
  classlib::TPanel pnControl;
  classlib::TPanel pnStandard;
  classlib::TPanel pnAdvanced;
  classlib::TPanel pnPlayList;
  classlib::TPanel pnPlayListBottom;
  classlib::TOpenDialog OpenDialog;
  classlib::TTimer Timer; // 200 ms, from Initialize on
  classlib::TSaveDialog sdPLSave;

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
