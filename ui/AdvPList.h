// The "Advanced Playlist" window: a sizeable window over the playlist with
// a menu, two tool bars, the playlist view, a search box and the total
// duration. While it shows, the duration sniffer measures the files of the
// rows in view whose durations are unknown, one at a time.
#pragma once

#include "ComCtrls.h"
#include "DurSniffer.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "PLView.h"
#include "StdCtrls.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class IPlayerHost;
class TPlayList;

// The search box: Enter and Escape are swallowed, and releasing Enter runs
// OnEnter.
class TSearchEdit : public classlib::TEdit {
public:
  classlib::TNotifyEvent OnEnter;

protected:
  void WndProc(classlib::TMessage& message) override;
};

// A right-aligned line of text.
class TTextLabel : public classlib::TWinControl {
public:
  TTextLabel();
  void SetText(const std::string& text);
  const std::string& Text() const { return text_; }

protected:
  void Paint() override;

private:
  std::string text_;
};

class TfrAdvPList : public classlib::TForm {
public:
  // The actions by name, also the ids of their menu items.
  enum TAction : int {
    aAddFiles = 1, aAddFolder, aExport, aImport, aSortByTitle, aSortByFileName, aSortByFullPath, aShuffle, aReverse,
    aClear, aSelectAll, aSelectNone, aSelectInvert, aMoveUp, aMoveDown, aRemove, aCrop, aPlay, aStop, aPause, aNext,
    aPrevious, aMute, aActionCount
  };

  explicit TfrAdvPList(IPlayerHost* host); // FormCreate
  ~TfrAdvPList() override;                 // FormDestroy

  void Execute(TAction action);
  void UpdateTotalDuration();
  // Every tick of the core: the sniffer's answer stored, the next file of
  // the rows in view requested; the sniffer freed while hidden or idle.
  void SniffTick();
  // The file of the first row in view with an unknown duration; "" when none.
  std::string FirstUnknownVisible();
  void sbFindClick();
  bool ShuffleChecked() const { return shuffleChecked_; }
  void SetShuffleChecked(bool checked);
  bool MuteChecked() const { return muteChecked_; }
  void SetMuteChecked(bool checked);
  // Takes the main window's shuffle and mute buttons and volume.
  void Synchronize(bool shuffle, bool mute, int volume);
  bool Sniffing() const { return Sniffer != nullptr; }

  classlib::TPanel ToolBar1;
  classlib::TPanel ToolBar2;
  classlib::TPanel Panel1;
  classlib::TPanel pnList;
  classlib::TPanel pnSearch;
  TSearchEdit edSearch;
  classlib::TButton sbFind;
  TTextLabel lbTotalDur;
  classlib::TTrackBar tbVol;
  std::vector<std::unique_ptr<classlib::TButton>> ToolButtons;
  std::unique_ptr<TPlayListView> View;
  std::unique_ptr<TDurationSniffer> Sniffer;

protected:
  void KeyDown(WORD& key, classlib::TShiftState shift) override;

private:
  TPlayList* List() const;
  void AddToolButton(classlib::TPanel& bar, TAction action, const char* caption, int& x);
  void BuildMenu();
  void WMCommand(classlib::TMessage& m);
  void WMGetMinMaxInfo(classlib::TMessage& m);
  void FormClose();

  IPlayerHost* host_;
  HMENU menu_ = nullptr;
  bool shuffleChecked_ = false;
  bool muteChecked_ = false;
  bool subscribed_ = false;
  bool ticking_ = false;
};
