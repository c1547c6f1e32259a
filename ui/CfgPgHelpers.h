// What the configuration pages share: the main window, lending the top-most
// band around common dialogs, and a check box bound to a preference.
#pragma once

#include "Grids.h"
#include "StdCtrls.h"

#include <string_view>

class TfrMain;

// The classic main window, or null.
TfrMain* MainWindow();
// The main window's stay-on-top button is down.
bool MainStaysOnTop();
// Shift, Ctrl or Alt, either side.
bool IsModifierKey(unsigned short key);
// The skin picture's pixel, or the given colour outside the picture.
classlib::TColor SkinColor(int x, int y, classlib::TColor fallback);
// Around a common dialog opened from a page (while the dialog's top-most
// timer runs): lend before, take back after.
void LendTopmostForDialog(bool lend);

void LoadCheck(classlib::TCheckBox& box, std::string_view key);
void SaveCheck(const classlib::TCheckBox& box, std::string_view key);

// Draws a row whose first cell starts with "@" as a bold group heading
// ("* " and the rest) over the whole row; other rows draw as usual.
void DrawGroupHeadingCell(classlib::TStringGrid& grid, int col, int row, const classlib::TRect& rect);
