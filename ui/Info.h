// The information window of commands 51 and 80: the media information as a
// table of names and values, with a copy command. Created for one modal
// showing.
#pragma once

#include "Forms.h"
#include "Grids.h"
#include "Menus.h"
#include "StdCtrls.h"

#include <string>

class TfrInfo : public classlib::TForm {
public:
  TfrInfo();
  ~TfrInfo() override;

  // Fills the table from CRLF-separated "name: value" lines.
  void SetInfo(const std::string& text);
  void AddRow(const std::string& name, const std::string& value);
  // The selected values, clamped into the table, TAB and CRLF separated.
  std::string CopyText() const;
  // Puts CopyText on the clipboard.
  void CopyClick();

  classlib::TStringGrid sgInfo;
  classlib::TPopupMenu sgPopupMenu;
  classlib::TButton btOk;

private:
  void Resized();
  void DrawCell(int col, int row, const classlib::TRect& rect, classlib::TGridDrawState state);
};

// The open window; nil while there is none.
inline TfrInfo* frInfo = nullptr;
