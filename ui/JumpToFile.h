// The jump-to-file window of command 265: typing part of a name filters the
// playlist's titles (code page 1251 folding, a substring test), and the
// chosen title plays. Shown without blocking; frees itself on close.
#pragma once

#include "Forms.h"
#include "StdCtrls.h"
#include "ToolRules.h"

#include <functional>

class TPlayList;

class TfrJumpToFile : public classlib::TForm {
public:
  explicit TfrJumpToFile(TPlayList* list);
  ~TfrJumpToFile() override;

  void SearchChanged();
  // Plays the selected row's entry when it still names that title, else
  // lists the titles anew.
  void JumpClick();
  const tools::TJumpFilter& Titles() const { return titles_; }

  classlib::TGroupBox GroupBox1;
  classlib::TEdit edtSearch;
  classlib::TListBox lbTitles;
  classlib::TButton btnJump;
  classlib::TButton btnClose;

private:
  std::vector<std::string> PlaylistTitles() const;
  void FillList();
  void ListKeyDown(WORD& key);
  void SearchKeyDown(WORD& key);

  TPlayList* list_;
  tools::TJumpFilter titles_;
};

// The open jump window; nil while there is none.
inline TfrJumpToFile* frJumpToFile = nullptr;

// The open-URL window of command 53: an address holding ":/" is appended
// to the playlist. Shown without blocking.
class TfrOpenURL : public classlib::TForm {
public:
  explicit TfrOpenURL(TPlayList* list);
  ~TfrOpenURL() override;

  void OkClick();

  classlib::TComboBox cbbURL;
  classlib::TButton btnOk;
  classlib::TButton btnCancel;

private:
  TPlayList* list_;
  std::function<bool(WORD key)> urlKeys_;
};

inline TfrOpenURL* frOpenURL = nullptr;
