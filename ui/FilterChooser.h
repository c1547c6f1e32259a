// The filter chooser: the filters registered in the legacy DirectShow
// category, less the platform's own, by friendly name; hands back the class
// identifier of the row chosen. Created for one modal showing.
#pragma once

#include "Forms.h"
#include "StdCtrls.h"

#include <windows.h>

#include <string>
#include <vector>

// The chooser's items (name followed by the braced CLSID) of the legacy
// filter category; raises the helper's exception when the enumerator fails.
std::vector<std::string> ListLegacyFilterItems();

class TfrFilter : public classlib::TForm {
public:
  TfrFilter();
  ~TfrFilter() override;

  // Lists the filters and clears the choice.
  void Prepare();
  // The CLSID of the row selected when the window closed; zeros for none.
  const GUID& ChosenClsid() const { return chosen_; }

  classlib::TListBox lbFilters;
  classlib::TButton btOK;
  classlib::TButton btCancel;

private:
  void ListFilters();
  void TakeChoice();

  GUID chosen_{};
};

// The open window; nil while there is none.
inline TfrFilter* frFilter = nullptr;
