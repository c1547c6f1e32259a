/*
 * Maps category slots to page objects and holds the small helpers the pages share for preferences,
 * skin colours, key tests and grid drawing. The helpers reach the main window and the dialog
 * through global pointers and cope with either being absent.
 */
#include "CfgPages.h"
#include "CfgPgModules.h"
#include "Config.h"

// The case numbers are the tree's node numbers and are also stored as the last active page, so
// renumbering changes which page a saved value opens.
std::unique_ptr<TConfigPageForm> CreateConfigPage(int index) {
  switch (index) {
  case 0: return std::make_unique<TCPInterface>();
  case 1: return std::make_unique<TCPMouse>();
  case 2: return std::make_unique<TCPPlayList>();
  case 3: return std::make_unique<TCPEvents>();
  case 4: return std::make_unique<TCPVideo>();
  case 5: return std::make_unique<TCPSound>();
  case 6: return std::make_unique<TCPSystem>();
  case 7: return std::make_unique<TCPOSD>();
  case 8: return std::make_unique<TCPFileTypes>();
  case 9: return std::make_unique<TCPKeyboard>();
  case 10: return std::make_unique<TCPWinLIRC>();
  case 11: return std::make_unique<TCPWinAMP>();
  case 12: return std::make_unique<TCPDirectShow>();
  case 13: return std::make_unique<TCPGlobalKeys>();
  case 14: return std::make_unique<TCPAviSynth>();
  default: return nullptr;
  }
}

#include "CfgPgHelpers.h"
#include "Commands.h"
#include "CoreServices.h"
#include "MainUnit.h"

// Null when there is no main window or it is of another class.
TfrMain* MainWindow() { return dynamic_cast<TfrMain*>(frMain); }

bool MainStaysOnTop() { return frMain && frMain->IsButtonDown(cmd::StayOnTop); }

// Covers the general codes and the separate left and right ones, since a key may arrive as either.
bool IsModifierKey(unsigned short key) {
  return key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU || key == VK_LSHIFT || key == VK_RSHIFT ||
         key == VK_LCONTROL || key == VK_RCONTROL || key == VK_LMENU || key == VK_RMENU;
}

classlib::TColor SkinColor(int x, int y, classlib::TColor fallback) {
  TfrMain* main = MainWindow();
  // Valid positions end one short of the size: in a skin 100 wide, x 99 is read and x 100 gives
  // the fallback.
  if (!main || main->SkinImage.Empty() || x < 0 || y < 0 || x >= main->SkinImage.Width() || y >= main->SkinImage.Height())
    return fallback;
  return main->SkinPixel(x, y);
}

void LendTopmostForDialog(bool lend) {
  TfrConfig* dialog = ConfigDialog();
  // Without the running stay-on-top timer nothing would raise the dialog again, so it is left
  // alone.
  if (dialog && dialog->KeepsOnTop()) dialog->LendTopmost(nullptr, lend);
}

void LoadCheck(classlib::TCheckBox& box, std::string_view key) { box.SetChecked(PrefsOrNone().ReadBool(key)); }

void SaveCheck(const classlib::TCheckBox& box, std::string_view key) { PrefsOrNone().WriteBool(key, box.Checked()); }

void DrawGroupHeadingCell(classlib::TStringGrid& grid, int col, int row, const classlib::TRect& rect) {
  using namespace classlib;
  const std::string text = grid.Cells(0, row);
  // A leading "@" in column 0 marks a heading row: "@Sound" is drawn as "* Sound".
  if (!text.starts_with("@")) return;
  TCanvas& canvas = grid.Canvas();
  canvas.Brush = TBrush{clBtnFace, bsSolid};
  canvas.FillRect(rect);
  // Every cell of the row is blanked, but only the first carries the text.
  if (col != 0) return;
  canvas.Font.Style = fsBold;
  canvas.Brush.Style = bsClear;
  canvas.TextRect(rect, rect.Left + 10, rect.Top + 2, "* " + text.substr(1));
}
