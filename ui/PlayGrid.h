// The embedded playlist of the classic main window: one row per entry and,
// when shown, per bookmark.
#pragma once

#include "Controls.h"

class TPlayGrid : public classlib::TWinControl {
public:
  TPlayGrid();
  void SetShowBookmarks(bool show);
  bool ShowBookmarks = true;
};
