// The keyboard page: every command with its key and remote button in one
// grid that edits the live command table.
#include "CfgPages.h"
#include "CfgPgHelpers.h"

#include "CmdC.h"
#include "CoreServices.h"

using namespace classlib;

// Shows the command table as a three-column grid: command name, key, remote button. FillGrid
// copies the table into the cells, key presses and remote buttons change cells, and StoreGrid
// hands the cells back to the table before SavePrefs has it saved. The Clear All, Default and key
// set actions work the other way round: they change CommandCenter at once and then refill the
// grid. FormCreate hooks this page up to remote buttons, and FormDestroy has to undo that and
// reload the keys.
TCPKeyboard::TCPKeyboard() {
  SetBounds(0, 0, 385, 281);
  Place(sgCommands, *this, 4, 4, 377, 245);
  sgCommands.SetAnchors(akLeft | akTop | akRight | akBottom);
  sgCommands.SetColCount(3);
  sgCommands.SetFixedCols(1);
  sgCommands.SetFixedRows(1);
  sgCommands.OnKeyDown = [this](TObject*, WORD& key, TShiftState shift) { sgCommandsKeyDown(key, shift); };
  sgCommands.OnDrawCell = [this](TObject*, int col, int row, const TRect& rect, TGridDrawState) {
    DrawGroupHeadingCell(sgCommands, col, row, rect);
  };
  Place(sbClear, *this, 4, 252, 85, 25, "Clear");
  Place(sbClearKeys, *this, 92, 252, 85, 25, "Clear All");
  Place(sbDefaultKeys, *this, 180, 252, 85, 25, "Default");
  Place(bbKeySet, *this, 268, 252, 89, 25, "Custom...");
  for (TButton* b : {&sbClear, &sbClearKeys, &sbDefaultKeys, &bbKeySet}) b->SetAnchors(akLeft | akBottom);
  sbClear.OnClick = [this](TObject*) { sgCommands.SetCells(sgCommands.Col(), sgCommands.Row(), ""); };
  // Returns a handler that copies the member pointer, so it outlives this local. The FillGrid
  // after the action rereads every command from the table and replaces cell edits that StoreGrid
  // has not stored yet.
  auto tableAction = [this](void (TCommandCenter::*action)()) {
    return [this, action](TObject*) {
      if (!CommandCenter) return;
      (CommandCenter.get()->*action)();
      FillGrid();
    };
  };
  sbClearKeys.OnClick = tableAction(&TCommandCenter::ClearKeys);
  sbDefaultKeys.OnClick = tableAction(&TCommandCenter::SetDefaultKeys);
  pmKeySet.Items.Add("Windows Media Player", tableAction(&TCommandCenter::SetAltKeys3)).Name = "WindowsMediaPlayer1";
  pmKeySet.Items.Add("BS Player", tableAction(&TCommandCenter::SetAltKeys1)).Name = "BSPlayer1";
  pmKeySet.Items.Add("Sasami", tableAction(&TCommandCenter::SetAltKeys2)).Name = "Sasami1";
  pmKeySet.Items.Add("Zoom Player", tableAction(&TCommandCenter::SetAltKeys4)).Name = "ZoomPlayer1";
  bbKeySet.OnClick = [this](TObject*) {
    POINT cursor{};
    GetCursorPos(&cursor);
    pmKeySet.Popup(cursor.x, cursor.y);
  };
}

void TCPKeyboard::FormCreate() {
  TConfigPageForm::FormCreate();
  // Font heights can be negative, hence the absolute value: a height of -11 gives rows of 16.
  sgCommands.SetDefaultRowHeight(std::abs(sgCommands.Font().Height) + 5);
  if (CommandCenter) CommandCenter->OnRemoteCommand = [this](const std::string& button) { return SetRemoteButton(button); };
}

void TCPKeyboard::FormDestroy() {
  // LoadKeys puts back the stored keys, because the table buttons and StoreGrid change the live
  // table. After SavePrefs the stored keys are already the new ones. The callback captures this
  // page, so it must be cleared before the page goes.
  if (CommandCenter) {
    CommandCenter->LoadKeys();
    CommandCenter->OnRemoteCommand = nullptr;
  }
  TConfigPageForm::FormDestroy();
}

void TCPKeyboard::FillGrid() {
  sgCommands.SetCells(1, 0, LangText("Config.Keyboard"));
  sgCommands.SetCells(2, 0, "WinLIRC");
  sgCommands.SetColWidths(0, 180);
  sgCommands.SetColWidths(1, 134);
  sgCommands.SetColWidths(2, 85);
  // The count includes the caption row 0, so rows are walked from 1 here and in StoreGrid.
  sgCommands.SetRowCount(KeyGridRowCount());
  for (int row = 1; row < KeyGridRowCount(); ++row) {
    const int group = KeyGridGroupOfRow(row);
    if (group >= 0) {
      // The leading "@" is what DrawGroupHeadingCell looks for when it paints the row as a
      // heading.
      sgCommands.SetCells(0, row, "@" + TCommandCenter::GetCategoryName(group));
      sgCommands.SetCells(1, row, "");
      sgCommands.SetCells(2, row, "");
      continue;
    }
    const std::int32_t id = KeyGridRowToId(row);
    sgCommands.SetCells(0, row, TCommandCenter::GetCommandName(id));
    sgCommands.SetCells(1, row, CommandCenter ? CommandCenter->GetKey(id) : std::string());
    sgCommands.SetCells(2, row, CommandCenter ? CommandCenter->GetRemote(id) : std::string());
  }
}

void TCPKeyboard::StoreGrid() {
  for (int row = 1; row < KeyGridRowCount(); ++row) {
    const int group = KeyGridGroupOfRow(row);
    if (group >= 0) {
      sgCommands.SetCells(0, row, "@" + TCommandCenter::GetCategoryName(group));
      continue;
    }
    if (CommandCenter) CommandCenter->SetCommand(KeyGridRowToId(row), sgCommands.Cells(1, row), sgCommands.Cells(2, row));
  }
}

void TCPKeyboard::LoadPrefs() { FillGrid(); }

void TCPKeyboard::SavePrefs() {
  // The cells must reach the command table first, since SaveKeys is called on the table and not on
  // the grid.
  StoreGrid();
  if (CommandCenter) CommandCenter->SaveKeys();
}

bool TCPKeyboard::OnCommandCell(int column) const {
  // Header and group rows have no command id, so typing on them changes nothing.
  return sgCommands.Col() == column && KeyGridRowToId(sgCommands.Row()) >= 0;
}

void TCPKeyboard::sgCommandsKeyDown(WORD& key, TShiftState shift) {
  // A modifier alone is no binding: it would run its command on every press.
  if (OnCommandCell(1) && !IsModifierKey(key)) sgCommands.SetCells(1, sgCommands.Row(), TCommandCenter::KeyToText(key, shift));
  // Zeroed in every case to mark the key as handled, so an arrow key pressed in column 1 becomes a
  // binding.
  key = 0;
}

void TCPKeyboard::EscapePressed() {
  // Stored with an empty shift state, whatever modifiers are held.
  if (OnCommandCell(1)) sgCommands.SetCells(1, sgCommands.Row(), TCommandCenter::KeyToText(VK_ESCAPE, 0));
}

void TCPKeyboard::TabPressed() {
  if (OnCommandCell(1)) sgCommands.SetCells(1, sgCommands.Row(), TCommandCenter::KeyToText(VK_TAB, 0));
}

bool TCPKeyboard::SetRemoteButton(const std::string& button) {
  // The handle is tested before the focus. With the focus in the grid the result is true even when
  // the selected cell takes no button.
  if (!sgCommands.HandleAllocated() || !sgCommands.Focused()) return false;
  if (OnCommandCell(2)) sgCommands.SetCells(2, sgCommands.Row(), button);
  return true;
}

void TCPKeyboard::Localize() {
  sbClear.SetCaption(LangText("Config.Keyboard.Clear"));
  sbClearKeys.SetCaption(LangText("Config.Keyboard.ClearAll"));
  sbDefaultKeys.SetCaption(LangText("Config.Keyboard.Default"));
  bbKeySet.SetCaption(LangText("Config.Keyboard.Custom"));
}
