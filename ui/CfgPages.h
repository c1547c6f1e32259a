// The configuration pages of the categories Interface, Mouse, PlayList,
// Events, Video, Sound, System, OSD and Keyboard.
#pragma once

#include "ComCtrls.h"
#include "ConfigPage.h"
#include "ConfigRules.h"
#include "ExtCtrls.h"
#include "Grids.h"
#include "Menus.h"
#include "StdCtrls.h"

#include <array>
#include <string>
#include <vector>

// Settings for language, skin, caption bar and window. A skin or hue chosen here is worn by the
// program at once but not stored: SavePrefs stores it, and FormDestroy puts the stored one back if
// the page goes without saving.
class TCPInterface : public TConfigPageForm {
public:
  TCPInterface();
  void LoadPrefs() override;
  void Localize() override;
  void SavePrefs() override;
  void FormDestroy() override;
  // Keeps the two fixed names first and adds one entry for each text file in the Langs folder; an
  // unknown stored language leaves the first entry chosen.
  void LoadLanguages();
  // Rebuilds the list and sets skinListed_, on which SelectedSkin relies, so it has to run before
  // a preview or a save.
  void LoadSkins();
  void DrawHueBar();
  // Puts the chosen skin and hue into the preferences just long enough to reapply them, then
  // restores the stored texts.
  void PreviewSkin();
  void ApplyLanguage();
  // Stores and reapplies the skin only when it differs from the stored one.
  void ApplySkin();
  // The chosen texts; for the skin the stored one while the list lacks it
  // and the user picked nothing.
  std::string SelectedLanguage() const;
  std::string SelectedSkin() const;

  classlib::TGroupBox gbLang, gbSkin, gbCaption, gbWindow, gbAlbumCover;
  classlib::TListBox lbLang, lbSkin;
  classlib::TCheckBox cbSkinRandom;
  classlib::TImage imHue;
  classlib::TTrackBar tbSkinHue;
  classlib::TCheckBox cbCaptionNoFullScr, cbCaptionWnd, cbBrandBorder;
  classlib::TRadioGroup rgControlPanel;
  classlib::TCheckBox cbShowHints, cbMinimizeToTray, cbMultiInstance, cbReversePlayTime, cbStickyWindow,
      cbDoNotAcrossWorkArea, cbHideLogo;
  classlib::TCheckBox cbCoverResize, cbCoverCenter;

private:
  // False when LoadSkins found no entry for the stored skin; the list then selects its first
  // entry, which is not the user's choice.
  bool skinListed_ = true;
  // Set by a click in the list and not reset by LoadSkins. It must be set before PreviewSkin runs,
  // which asks SelectedSkin.
  bool skinPicked_ = false;
};

// Six lists choose what the buttons, the additional keys and the wheel do. The preferences hold
// the index of the chosen item, so the order of a list's items is part of the stored format.
class TCPMouse : public TConfigPageForm {
public:
  TCPMouse();
  void LoadPrefs() override;
  void Localize() override;
  void SavePrefs() override;

  classlib::TGroupBox gbMouseLeft, gbMouseRight, gbMouseMiddle, gbMouseLeftDbl, gbAdditionalKeys, gbMouseWheel;
  classlib::TComboBox cbMouseLeft, cbMouseRight, cbMouseMiddle, cbMouseLeftDbl, cbAdditionalkeys, cbMouseWheel;
  classlib::TCheckBox cbMouseWheelInvert, cbHoverCPanel;
  classlib::TLabel lbHideMouse, lbMouseInactivity;
  // Read-only; it mirrors udMouseTimeout, which holds the value that is saved, 0 to 30 seconds.
  classlib::TEdit edMouseTimeout;
  classlib::TUpDown udMouseTimeout;
};

// What happens when the player starts, opens a file, is minimized or reaches the end of the
// playlist. Only a changed start-size choice asks for a restart.
class TCPEvents : public TConfigPageForm {
public:
  TCPEvents();
  void LoadPrefs() override;
  void Localize() override;
  void SavePrefs() override;
  // Resume playback can be chosen only while pausing on minimize is checked; LoadPrefs calls this
  // too, to match the loaded state.
  void cbOnMinimizePauseClick();

  classlib::TGroupBox gbOnStart, gbOnOpen;
  classlib::TCheckBox cbOnStartResize, cbAlwaysPrMonitor, cbEvOpenResize, cbEvOpenCenter, cbEvOpenFullScreen,
      cbEvOpenHidePanels, cbSeekLast, cbApplySettings, cbOnAutoSeek, cbSearchForSimilarFiles, cbOnDoneRewind,
      cbOnMinimizePause, cbRestorePlayback;
  classlib::TRadioGroup rgOnPLEnd;
};

class TCPPlayList : public TConfigPageForm {
public:
  TCPPlayList();
  void LoadPrefs() override;
  void Localize() override;
  void SavePrefs() override;
  void UpdatePreview();
  void rgColorClick();
  void bbFontClick();
  void lbPListDrawItem(int index, const classlib::TRect& rect, classlib::TOwnerDrawState state);

  classlib::TRadioGroup rgColor, rgExternal;
  classlib::TGroupBox gbAdvColor;
  classlib::TLabel Label1, Label2, Label3;
  classlib::TColorBox cbSelectionColor, cbBackgroundColor, cbRepeatFont;
  classlib::TButton bbFont;
  classlib::TCheckBox cbNumbers, cbDuration, cbIntPLState, cbGetNamesFromFileTags, cbEraseOnExit, cbAddInsteadReplacing;
  classlib::TListBox lbPList;
};

class TCPVideo : public TConfigPageForm {
public:
  TCPVideo();
  void LoadPrefs() override;
  void Localize() override;
  void SavePrefs() override;
  void LoadDisplayModes();
  void DisplayModeClick(int index);
  void tbSpeedChange();
  void btScrShDirClick();
  void ShowChosenMode();

  std::int32_t ChosenWidth = 0, ChosenHeight = 0, ChosenDepth = 0;
  std::vector<TDisplayModeRec> DisplayModes;

  classlib::TLabel lblRenderer;
  classlib::TComboBox cbbVideoRenderer;
  classlib::TCheckBox cbVideoProcessor, cbForceOverlay, cbOnTopWhilePlay;
  classlib::TGroupBox gbFullScreen, gbSpeedCgange, gbSeek, gbAspectRatio, gbSSDir;
  classlib::TCheckBox cbStayOnTopInFullScreenMode, cbFullScrMode;
  classlib::TButton btScrMode;
  classlib::TPopupMenu pmScrModes;
  classlib::TTrackBar tbSpeed;
  classlib::TLabel lbSpeedMin, lbSpeedMax, lbSpeedChange, lbSpeed;
  classlib::TLabel lbKeySeek, lbKeyJump;
  classlib::TEdit edKeySeek, edKeyJump;
  classlib::TCheckBox cbKeyFrameSeek;
  classlib::TCheckBox cbAspectRatioForced;
  classlib::TComboBox cbAspectRatio;
  classlib::TLabel lbAspectRatioCustom;
  classlib::TEdit edAspectRatio;
  classlib::TEdit edScrShDir;
  classlib::TButton btScrShDir;
  classlib::TRadioButton rbJPG, rbBMP;
  classlib::TCheckBox cbCreateRelatedDirectoryName;
};

// Volume, output device and default track. A changed device or equalizer choice sets NeedsReplay
// in SavePrefs; the other settings are stored without it.
class TCPSound : public TConfigPageForm {
public:
  TCPSound();
  void LoadPrefs() override;
  void Localize() override;
  void SavePrefs() override;
  // Lists the sound devices and selects the stored one; a failure to list them does not stop the
  // page.
  void LoadDevices();

  classlib::TGroupBox gbVolumeControl, gbSoundOut;
  classlib::TCheckBox cbVolumeWave, cbVolumeMaster, cbAddSound, cbForce44, cbEqualizer;
  classlib::TComboBox cbSoundDevice, cbDefAudioStream;
};

// Process priority, load display, user preferences and update checks. SavePrefs applies the
// priority to the running process at once; a changed load display needs a restart.
class TCPSystem : public TConfigPageForm {
public:
  TCPSystem();
  void LoadPrefs() override;
  void Localize() override;
  void SavePrefs() override;
  // Opens the folder of the program's file through OpenFolder; does nothing without Core or with
  // an empty OpenFolder.
  void pnExeNameClick();
  // Opens a folder in the shell; a seam for tests.
  std::function<void(const std::string& folder)> OpenFolder;

  classlib::TCheckBox cbHighPriority, cbCPUUsage, cbMultiUser;
  classlib::TRadioGroup rbUserPrefs;
  classlib::TGroupBox gbAutoUpdate;
  classlib::TCheckBox cbNotifyAboutNewVersion, cbNotifyAboutNewBetaVersion;
  classlib::TPanel pnExeName;
};

class TCPOSD : public TConfigPageForm {
public:
  TCPOSD();
  void LoadPrefs() override;
  void Localize() override;
  void SavePrefs() override;
  void PickColor(classlib::TShape& swatch, classlib::TPanel* preview);
  void PickFont(classlib::TPanel& preview);
  void bbSubDirClick();
  void InfoFillMouseDown();
  void MenuItemClick(classlib::TMenuItem& item);

  classlib::TPageControl PageControl;
  classlib::TTabSheet gbInfo, gbSubs, lbInfoStr;
  classlib::TPanel pnInfoPreview, pnSubPreview;
  classlib::TShape shpInfoFont, shpInfoBG, shpSubsFont, shpSubsShadow;
  classlib::TGroupBox gbOSDType, gbBackground, gbAddition, gbInfoPos, gbSubDir;
  classlib::TRadioButton rbOSDOver, rbOSDWith;
  classlib::TComboBox cbbBG;
  classlib::TCheckBox cbSubAutoload, cbShowSize, cbOSDInfoShow, cbAlertMsg, cbExtendedStyle, cbPauseTime, cbDurationSeek;
  classlib::TEdit edInfoDur;
  classlib::TUpDown udInfoDur;
  classlib::TLabel Label2;
  std::array<classlib::TRadioButton, 6> rbOSDPos;
  classlib::TRadioGroup rgMicroDVDFPS;
  classlib::TEdit edMicroDVDFPS;
  classlib::TCheckBox cbSubDir;
  classlib::TEdit edSubDir;
  classlib::TButton bbSubDir;
  classlib::TMemo mmInfoStr;
  classlib::TButton InfoFill, mmInfoDef, mmInfoClear;
  classlib::TPopupMenu pmInfoFill;
};

class TCPKeyboard : public TConfigPageForm {
public:
  TCPKeyboard();
  void LoadPrefs() override;
  void Localize() override;
  void SavePrefs() override;
  void EscapePressed() override;
  void TabPressed() override;
  void FormCreate() override;
  void FormDestroy() override;
  void FillGrid();
  void StoreGrid();
  bool SetRemoteButton(const std::string& button);
  // key comes by reference, so the handler can change what its caller goes on with.
  void sgCommandsKeyDown(WORD& key, classlib::TShiftState shift);

  classlib::TStringGrid sgCommands;
  classlib::TButton sbClear, sbClearKeys, sbDefaultKeys, bbKeySet;
  classlib::TPopupMenu pmKeySet;

private:
  // The current cell is a command's key (column 1) or button (column 2) cell.
  bool OnCommandCell(int column) const;
};
