// The module pages of the configuration dialog: WinLIRC, AviSynth, WinAMP,
// DirectShow, global keys and file types.
#pragma once

#include "ComCtrls.h"
#include "ConfigPage.h"
#include "ExtCtrls.h"
#include "Grids.h"
#include "StdCtrls.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// Declares six dialog pages that share one shape: each derives from TConfigPageForm and overrides
// LoadPrefs, Localize and SavePrefs, so a caller can drive them through the base class. Controls
// are value members, so they are built and destroyed with their page. The file types page holds
// more state than the others: a borrowed integrator pointer, for which this forward declaration is
// enough, and a vector of check marks beside the live list.
class TExplorerIntegrator;

// The file types' check list: a heading row has no check box; a click on
// it reports the row instead of toggling it.
class TFileTypeList : public classlib::TCheckListBox {
public:
  // Empty until assigned; calling an empty std::function throws std::bad_function_call, so assign
  // it or test it before the call.
  std::function<void(int row)> OnHeadingClick;

protected:
  void DrawItem(int index, const classlib::TRect& rect, classlib::TOwnerDrawState state) override;
  void DefaultHandler(classlib::TMessage& message) override;
  // The key arrives by reference, so a change made here is seen by the caller.
  void KeyDown(WORD& key, classlib::TShiftState shift) override;

private:
  bool IsHeadingRow(int index) const;
};

class TCPWinLIRC : public TConfigPageForm {
public:
  TCPWinLIRC();
  void LoadPrefs() override;
  void Localize() override;
  void SavePrefs() override;
  void FormDestroy() override;
  void TimerTimer();
  void cbWIRCEnableClick();
  void cbRepeatDelay_OnClick();
  void btPathClick();

  classlib::TGroupBox GroupBox4, GroupBox2, GroupBox1, GroupBox5, gbRepeatDelayValue, gbState;
  classlib::TCheckBox cbWIRCEnable, cbAutoLoad, cbAutoStop, cbWIRCSound, cbWIRCRepeatDelay, cbShowUnhandled;
  classlib::TLabel Label9, Label10, Label1, lbState;
  classlib::TEdit edWIRCsrv, edWIRCport, edPath;
  classlib::TButton btPath, BitBtn1, BitBtn3;
  classlib::TTrackBar tbClickVol, tbRepeatDelayVal;
  classlib::TImage imState;
  classlib::TImageList ilState{16, 16};
  // Members are destroyed in reverse order, so the timer goes before the label, image and image
  // list declared above it.
  classlib::TTimer Timer;
  int StateIndex = 0;
};

class TCPAviSynth : public TConfigPageForm {
public:
  TCPAviSynth();
  void LoadPrefs() override;
  void Localize() override;
  void SavePrefs() override;
  void LoadScripts();
  void lbScriptClick();

  classlib::TCheckBox cbUseAviSynth;
  classlib::TListBox lbScript;
  classlib::TMemo mmScript;
};

class TCPWinAMP : public TConfigPageForm {
public:
  TCPWinAMP();
  void LoadPrefs() override;
  void Localize() override;
  void SavePrefs() override;
  void lbWAPlugDblClick();

  classlib::TCheckBox cbEmulWinAMP;
  classlib::TLabel lblGplugins;
  classlib::TListBox lbWAPlug;
};

class TCPDirectShow : public TConfigPageForm {
public:
  TCPDirectShow();
  void LoadPrefs() override;
  void Localize() override;
  void SavePrefs() override;
  void btDSPlugAddClick();
  void btDSPlugRemoveClick();
  void bbDSPlugPropsClick();
  // Takes a class id rather than a row, so a caller starting from the list has to map its
  // selection first.
  void ShowFilterPages(const std::string& clsid);

  classlib::TCheckBox cbFastRender, cbLocalFiltersPriority, cbJoinParts, cbDisableSubs;
  classlib::TGroupBox gbFilters;
  classlib::TListBox lbDSPlug;
  classlib::TButton btDSPlugAdd, bbDSPlugProps, btDSPlugRemove;
};

class TCPGlobalKeys : public TConfigPageForm {
public:
  TCPGlobalKeys();
  void LoadPrefs() override;
  void Localize() override;
  void SavePrefs() override;
  void OnClick();
  void LoadKeys();
  void sgCommandsKeyDown(WORD& key, classlib::TShiftState shift);

  classlib::TCheckBox cbEnabled, cbMMKeys;
  classlib::TStringGrid sgCommands;
};

class TCPFileTypes : public TConfigPageForm {
public:
  TCPFileTypes();
  ~TCPFileTypes() override;
  void LoadPrefs() override;
  void Localize() override;
  void SavePrefs() override;
  void clbFileTypesClick(int row);
  void sbAllClick();
  void sbNoneClick();
  // The list is what tells one preset from another, so several buttons can share this handler.
  void sbPresetClick(const std::vector<std::string>& list);
  void CheckExtensions(const std::string& ext);
  std::string RowExtension(int row) const;
  void ApplyIconSet();
  void ShowIconSetAuthor();
  // Draws the icon of the library at the index into the bitmap's top-left
  // 16 x 16; false when the index has no icon.
  static bool LoadIcon(const std::string& file, int index, classlib::TBitmap& bitmap);

  TFileTypeList clbFileTypes;
  classlib::TButton sbAll, sbVideo, sbAudio, sbNone;
  classlib::TCheckBox cbDVD;
  classlib::TGroupBox gbIconset;
  classlib::TListBox lbIcons;
  classlib::TMemo mmAuthor;
  // LoadIcon takes no target position and draws at the top-left, so passing this strip to it
  // repeatedly would overwrite the same 16 x 16 area.
  classlib::TBitmap IconStrip;

private:
  void AddFileTypeGroup(const std::string& type);
  std::vector<std::string> Rows() const;
  std::vector<bool> Marks() const;
  // Marks carry no extension, only a position, so a vector fits only the row order it was taken
  // from: insert a row above row 5 and its mark belongs at 6.
  void SetMarks(const std::vector<bool>& marks);
  TExplorerIntegrator* integrator_ = nullptr; // the core's, which outlives the dialog
  // Starts empty, so it compares unequal to any non-empty set of marks until it is filled.
  std::vector<bool> loadedMarks_;
};
