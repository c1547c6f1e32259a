/*
 * Builds the playlist window and turns its buttons, menu items and shortcuts into calls of
 * Execute, which acts on the host's playlist, the view, the main window or the command center. The
 * menu item ids are the action values, so WMCommand can pass them on directly. A core tick drives
 * the duration sniffer: each tick stores a finished answer and requests the next file in view. The
 * destructor undoes the subscriptions made in the constructor and saves the window's place for the
 * next one.
 */
#include "AdvPList.h"

#include "CmdC.h"
#include "Commands.h"
#include "CoreServices.h"
#include "FrontEnd.h"
#include "ListRules.h"
#include "OtherGlobalVars.h"
#include "PlayList.h"
#include "PlayerHost.h"
#include "PlayerWindow.h"
#include "SysUtils.h"

#include <objbase.h>

#include <algorithm>

using namespace classlib;

// ---- search box and label

void TSearchEdit::WndProc(TMessage& message) {
  // One test serves both messages, because the characters of Enter and Escape have the same codes
  // as their keys, 13 and 27. Passed on, they would make a single-line edit box beep.
  const bool enterOrEscape = message.WParam == VK_RETURN || message.WParam == VK_ESCAPE;
  if ((message.Msg == WM_KEYDOWN || message.Msg == WM_CHAR) && enterOrEscape) {
    message.Result = 0;
    return;
  }
  // Acts on the release, since a held key repeats its key-down message and would start the search
  // action over and over.
  if (message.Msg == WM_KEYUP && message.WParam == VK_RETURN) {
    message.Result = 0;
    if (OnEnter) OnEnter(this);
    return;
  }
  TEdit::WndProc(message);
}

TTextLabel::TTextLabel() { SetParentColor(true); }

void TTextLabel::SetText(const std::string& text) {
  text_ = text;
  Invalidate();
}

void TTextLabel::Paint() {
  TCanvas& canvas = Canvas();
  canvas.Font = Font();
  canvas.Brush.Style = bsClear;
  const TSize size = canvas.TextExtent(text_);
  // Leaves 2 pixels at the right edge and centres vertically: in a box of 150 by 24, a text of 60
  // by 16 starts at 88, 4.
  canvas.TextOut(ClientWidth() - size.cx - 2, (ClientHeight() - size.cy) / 2, text_);
  TWinControl::Paint();
}

// ---- the window

namespace {
// The table below is indexed by TAction, so its rows must keep the order of the enum. Row 0 is a
// filler, as the actions start at 1. A tab in a caption only puts the shortcut's text in the
// menu's right column; KeyDown is what handles the key.
struct TActionInfo {
  const char* Caption;
  const char* Hint;
};
// Caption and hint by action.
constexpr TActionInfo Actions[TfrAdvPList::aActionCount] = {
    {"", ""},
    {"Add Files...", "Add Files"},
    {"Add Folder...", "Add Folder"},
    {"Save to file...", ""},
    {"Load from file...", ""},
    {"Sort by title", "Sort by title"},
    {"Sort by filename", ""},
    {"Sort by full path", ""},
    {"Shuffle", "Shuffle"},
    {"Reverse", ""},
    {"Clear playlist", "Clear playlist"},
    {"Select All\tCtrl+A", "Select All"},
    {"Select None", ""},
    {"Invert Selection", ""},
    {"Move Up", "Move Up"},
    {"Move Down", "Move Down"},
    {"Remove selected\tDel", "Remove selected"},
    {"Crop selected", "Crop selected"},
    {"Play", "Play"},
    {"Stop", "Stop"},
    {"Pause", "Pause"},
    {"Next", "Next"},
    {"Previous", "Previous"},
    {"aMute", "Mute"},
};

void PreparePanel(TPanel& panel, TWinControl& parent, TAlign align, int extent) {
  panel.SetBevelOuter(bvNone);
  panel.SetParent(&parent);
  // The extent counts only for bars at the top or bottom; a client-aligned panel takes the space
  // that is left, so its callers pass 0.
  if (align == alTop || align == alBottom) panel.SetHeight(extent);
  panel.SetAlign(align);
}

void SetModel(const char* name, int value) {
  if (Core && Core->ModelManager) Core->ModelManager->SetInt(name, value);
}
} // namespace

TfrAdvPList::TfrAdvPList(IPlayerHost* host) : host_(host) {
  SetCaption("Advanced Playlist");
  SetBorderIcons(biSystemMenu | biMaximize);
  SetShowHint(true);
  SetPosition(poScreenCenter);
  SetBounds(493, 102, 357, 490);
  const TXMLPrefs prefs = PrefsOrNone();
  // A saved position replaces the default bounds and also the centring, which would otherwise move
  // the window away from it. The size is read only along with the position, as the destructor
  // writes both.
  if (const std::string pos = prefs.ReadString("PlayList.Pos"); !pos.empty()) {
    SetPosition(poDesigned);
    const TPoint xy = TSystemHelper::TextToPoint(pos);
    const TPoint size = TSystemHelper::TextToPoint(prefs.ReadString("PlayList.Size"));
    SetBounds(xy.X, xy.Y, size.X, size.Y);
  }
  SetMessageHandler(WM_COMMAND, &TfrAdvPList::WMCommand);
  SetMessageHandler(WM_GETMINMAXINFO, &TfrAdvPList::WMGetMinMaxInfo);
  SetKeyPreview(true);

  PreparePanel(ToolBar1, *this, alTop, 26);
  PreparePanel(ToolBar2, *this, alTop, 26);
  int x = 2;
  for (auto [action, caption] : {std::pair{aClear, "Clear"}, {aAddFiles, "Files"}, {aAddFolder, "Folder"},
                                 {aSortByTitle, "Sort"}, {aShuffle, "Shuffle"}, {aSelectAll, "All"},
                                 {aMoveUp, "Up"}, {aMoveDown, "Down"}})
    AddToolButton(ToolBar1, action, caption, x);
  // x starts anew for the second bar and ends behind its last button, which is where the volume
  // bar goes.
  x = 2;
  for (auto [action, caption] : {std::pair{aPrevious, "|<"}, {aStop, "[]"}, {aPlay, ">"}, {aPause, "||"},
                                 {aNext, ">|"}, {aMute, "Mute"}})
    AddToolButton(ToolBar2, action, caption, x);
  tbVol.SetParent(&ToolBar2);
  tbVol.SetBounds(x + 4, 1, 110, 24);
  tbVol.SetRange(0, 100);
  tbVol.SetHint("Volume");
  // Set before OnChange is assigned, so taking over the main window's volume cannot be sent back
  // to it as a change.
  if (frMain) tbVol.SetPosition(frMain->VolumePosition());
  tbVol.OnChange = [this](TObject*) {
    if (frMain) frMain->SetVolumePosition(tbVol.Position());
  };

  PreparePanel(Panel1, *this, alClient, 0);
  Panel1.SetBevelWidth(3);
  PreparePanel(pnSearch, Panel1, alBottom, 28);
  PreparePanel(pnList, Panel1, alClient, 0);
  TFont searchFont = Font();
  searchFont.Name = "Tahoma";
  searchFont.SetSize(12);
  edSearch.SetParent(&pnSearch);
  edSearch.SetFont(searchFont);
  edSearch.SetBounds(2, 2, 150, 24);
  edSearch.OnChange = [this](TObject*) {
    if (View) View->SetSearchText(Utf8ToAnsi(edSearch.Text())); // names are in the system's code page
  };
  edSearch.OnEnter = [this](TObject*) { sbFindClick(); };
  sbFind.SetParent(&pnSearch);
  sbFind.SetBounds(154, 2, 24, 24);
  sbFind.SetCaption(">");
  sbFind.SetHint("Play next selected");
  sbFind.OnClick = [this](TObject*) { sbFindClick(); };
  searchFont.Style = fsBold;
  lbTotalDur.SetParent(&pnSearch);
  lbTotalDur.SetFont(searchFont);
  lbTotalDur.SetBounds(180, 2, 150, 24);
  lbTotalDur.SetAlign(alRight);
  lbTotalDur.SetText("00:00:00+");

  // The view gets a function instead of a pointer, so each call asks the host for the playlist it
  // has at that moment.
  View = std::make_unique<TPlayListView>([this] { return static_cast<TPlayListBase*>(List()); });
  View->SetParent(&pnList);
  View->SetAlign(alClient);
  View->Refresh();
  BuildMenu();
  // Both marks come after the menu and the tool buttons are made, because they are set on a menu
  // item and on a button's caption.
  SetShuffleChecked(ShuffleOn);
  SetMuteChecked(prefs.ReadBool("FrontEnd.Mute"));
  OnClose = [this](TObject*, TCloseAction&) { FormClose(); };

  if (Core && Core->ModelManager) {
    Core->ModelManager->Subscribe("PlayList", MakeHandler<&TfrAdvPList::UpdateTotalDuration>(this));
    // Remembers that the handler was added, so the destructor removes only what was registered,
    // even if the core's services came later.
    subscribed_ = true;
  }
  UpdateTotalDuration();
  if (Core && Core->Notifier) {
    Core->Notifier->Add(MakeHandler<&TfrAdvPList::SniffTick>(this));
    ticking_ = true;
  }
}

TfrAdvPList::~TfrAdvPList() {
  // The tick goes first: SniffTick uses the view and can create a new sniffer, so it must not run
  // once these are freed.
  if (ticking_ && Core && Core->Notifier) Core->Notifier->Remove(MakeHandler<&TfrAdvPList::SniffTick>(this));
  Sniffer.reset();
  View.reset();
  if (subscribed_ && Core && Core->ModelManager)
    Core->ModelManager->Unsubscribe("PlayList", MakeHandler<&TfrAdvPList::UpdateTotalDuration>(this));
  const TXMLPrefs prefs = PrefsOrNone();
  prefs.WriteString("PlayList.Pos", TSystemHelper::PointToText({Left(), Top()}));
  prefs.WriteString("PlayList.Size", TSystemHelper::PointToText({Width(), Height()}));
  // Windows destroys a menu along with the window it is attached to. Detaching it first leaves
  // DestroyMenu below as the only one to free it, submenus included.
  if (menu_ && HandleAllocated()) SetMenu(Handle(), nullptr);
  if (menu_) DestroyMenu(menu_);
}

TPlayList* TfrAdvPList::List() const { return host_ ? host_->GetPlayList() : nullptr; }

void TfrAdvPList::AddToolButton(TPanel& bar, TAction action, const char* caption, int& x) {
  auto button = std::make_unique<TButton>();
  button->SetParent(&bar);
  // Allows 7 pixels per character plus 8, but at least 24: "Clear" is 43 wide, so from x = 2 the
  // next button starts at 46, while "|<" would need 22 and gets 24.
  const int width = std::max(24, static_cast<int>(std::string(caption).size()) * 7 + 8);
  button->SetBounds(x, 1, width, 24);
  x += width + 1;
  button->SetCaption(caption);
  button->SetHint(Actions[action].Hint);
  // The action is captured by value, as the parameter is gone by the time of the click.
  button->OnClick = [this, action](TObject*) { Execute(action); };
  ToolButtons.push_back(std::move(button));
}

// A negative item is the same action under another caption: -aClear shows "Remove All" in the Edit
// menu and still sends aClear, whose own caption stands in the Playlist menu.
void TfrAdvPList::BuildMenu() {
  struct TMenuGroup {
    const char* Caption;
    std::vector<int> Items; // 0: separator
  };
  const TMenuGroup groups[] = {
      {"Playback", {aPlay, aStop, aPause, aNext, aPrevious}},
      {"Playlist", {aClear, 0, aImport, 0, aExport}},
      {"Select", {aSelectAll, aSelectNone, aSelectInvert}},
      {"Edit", {aAddFiles, aAddFolder, 0, aMoveUp, aMoveDown, 0, aRemove, -aClear, aCrop}},
      {"Sort", {aSortByFileName, aSortByFullPath, aSortByTitle, 0, aShuffle, aReverse}},
  };
  menu_ = CreateMenu();
  for (const TMenuGroup& g : groups) {
    HMENU sub = CreatePopupMenu();
    for (int item : g.Items) {
      if (item == 0) AppendMenuA(sub, MF_SEPARATOR, 0, nullptr);
      else if (item < 0) AppendMenuA(sub, MF_STRING, static_cast<UINT_PTR>(-item), "Remove All");
      else AppendMenuA(sub, MF_STRING, static_cast<UINT_PTR>(item), Actions[item].Caption);
    }
    // From here on the submenu belongs to menu_ and is destroyed with it.
    AppendMenuA(menu_, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), g.Caption);
  }
  SetMenu(Handle(), menu_);
}

void TfrAdvPList::SetShuffleChecked(bool checked) {
  shuffleChecked_ = checked;
  if (menu_) CheckMenuItem(menu_, aShuffle, MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
}

void TfrAdvPList::SetMuteChecked(bool checked) {
  muteChecked_ = checked;
  // The mute button is recognised by its caption in either state, so a changed caption must be
  // changed in this test too.
  for (const auto& b : ToolButtons)
    if (b->Caption() == "Mute" || b->Caption() == "[Mute]") b->SetCaption(checked ? "[Mute]" : "Mute");
}

// Only updates what is shown. Going through Execute instead would toggle mute in the main window
// and shuffle the list again.
void TfrAdvPList::Synchronize(bool shuffle, bool mute, int volume) {
  SetShuffleChecked(shuffle);
  SetMuteChecked(mute);
  if (tbVol.Position() != volume) tbVol.SetPosition(volume);
}

void TfrAdvPList::WMCommand(TMessage& m) {
  // A menu choice has no control handle in LParam and 0 in the high word; a control's notification
  // carries its handle, and an accelerator has 1 there. The range check keeps foreign ids away
  // from the cast to TAction.
  if (m.LParam == 0 && HIWORD(m.WParam) == 0 && LOWORD(m.WParam) > 0 && LOWORD(m.WParam) < aActionCount) {
    Execute(static_cast<TAction>(LOWORD(m.WParam)));
    m.Result = 0;
    return;
  }
  DefaultHandler(m);
}

void TfrAdvPList::WMGetMinMaxInfo(TMessage& m) {
  // The default handler runs first, so that only the minimum width is replaced and the minimum
  // height stays as it was.
  DefaultHandler(m);
  reinterpret_cast<MINMAXINFO*>(m.LParam)->ptMinTrackSize.x = 240;
}

void TfrAdvPList::KeyDown(WORD& key, TShiftState shift) {
  TForm::KeyDown(key, shift);
  // Delete must go on editing the text while the search box has the focus. Ctrl+A is taken even
  // there and selects the rows. The handle is asked for only when it exists, so that a key press
  // does not create it.
  const bool inSearch = edSearch.HandleAllocated() && GetFocus() == edSearch.Handle();
  if (key == 'A' && (shift & (ssCtrl | ssAlt | ssShift)) == ssCtrl) {
    Execute(aSelectAll);
    key = 0;
  } else if (key == VK_DELETE && shift == 0 && !inSearch) {
    Execute(aRemove);
    key = 0;
  }
}

void TfrAdvPList::Execute(TAction action) {
  TPlayList* list = List();
  auto post = [](std::int32_t command) {
    if (CommandCenter) CommandCenter->PostCommand(command);
  };
  switch (action) {
  case aAddFiles: post(cmd::AddFiles); break;
  case aAddFolder: post(cmd::AddFolder); break;
  case aExport: post(cmd::SavePlaylist); break;
  case aImport: post(cmd::OpenFile); break;
  case aSortByTitle:
    if (list) list->SortByName();
    break;
  case aSortByFileName:
    if (list) list->SortByFileName();
    break;
  case aSortByFullPath:
    if (list) list->SortByPath();
    break;
  case aShuffle:
    if (list) list->UpdateShuffle();
    SetShuffleChecked(!shuffleChecked_);
    break;
  case aReverse:
    if (list) list->Reverse();
    break;
  case aClear:
    if (list) list->Clear();
    break;
  case aSelectAll: View->SelectAll(); break;
  case aSelectNone: View->SelectNone(); break;
  case aSelectInvert: View->InvertSelection(); break;
  case aMoveUp: View->MoveSelectedUp(); break;
  case aMoveDown: View->MoveSelectedDown(); break;
  case aRemove: View->DeleteSelected(); break;
  // Cropping removes what is not selected: of rows 1 to 5 with 2 and 4 selected, the inversion
  // selects 1, 3 and 5, and these are deleted.
  case aCrop:
    View->InvertSelection();
    View->DeleteSelected();
    break;
  case aPlay:
    if (host_) host_->PlayCurrent();
    break;
  case aStop:
    if (host_) host_->FreePlayer();
    break;
  case aPause:
    if (frMain) {
      // States 0 and 2 lead to Play and any other state to Pause, so the one button also resumes a
      // paused file.
      const std::uint8_t state = frMain->GetPlayState();
      if (state != 0 && state != 2) frMain->Pause();
      else frMain->Play();
    }
    break;
  case aNext:
    if (list) list->Next();
    break;
  case aPrevious:
    if (list) list->Previous();
    break;
  case aMute: {
    // The main window's button decides when there is one, and the window's own mark is only the
    // fallback, so the two cannot drift apart through this action.
    bool down = !muteChecked_;
    if (frMain) {
      down = !frMain->IsButtonDown(cmd::Mute);
      frMain->SetButtonDown(cmd::Mute, down);
    }
    PrefsOrNone().WriteBool("FrontEnd.Mute", down);
    if (PlayerWindow) PlayerWindow->ApplyVolume();
    // Comes after the main window's button is set. TAppLogic::MuteChanged compares the model with
    // that button and posts cmd::Mute when they differ, so the reverse order would toggle mute a
    // second time.
    SetModel("Audio.Mute", down);
    SetMuteChecked(down);
    break;
  }
  default: break;
  }
}

void TfrAdvPList::UpdateTotalDuration() {
  const TPlayList* list = List();
  lbTotalDur.SetText(list ? TotalDurationText(*list) : "00:00:00+");
}

void TfrAdvPList::sbFindClick() {
  if (!View) return;
  const int index = View->TakeFirstSelected();
  // A negative index means that nothing is selected, and the current file is then left alone.
  if (index < 0) return;
  if (TPlayList* list = List()) list->SetCurrentIndex(index);
  Execute(aPlay);
}

std::string TfrAdvPList::FirstUnknownVisible() {
  const TPlayList* list = List();
  if (!list || !View) return "";
  const int top = View->TopIndex();
  // The extra row covers one that is only partly visible at the bottom. With the top at 10 and 20
  // full rows, entries 10 to 30 are looked at; an index past the end gives no entry and is
  // skipped. A negative duration means unknown.
  const int rows = View->CountPerPage() + 1;
  for (int i = top; i < top + rows; ++i)
    if (const TPlayEntry* entry = list->Entry(i); entry && entry->Duration < 0) return entry->FileName;
  return "";
}

// Goes through three stages on each tick: free the sniffer while the window is not visible, store
// a finished answer, then request the next file. An unfinished measurement ends the tick early, so
// requests never overlap.
void TfrAdvPList::SniffTick() {
  if (!Visible() || !HandleAllocated() || !IsWindowVisible(Handle())) {
    Sniffer.reset();
    return;
  }
  if (Sniffer) {
    if (!Sniffer->Done()) return;
    // Stored before the next search, because FirstUnknownVisible would otherwise find the same
    // file still unknown and have it measured again.
    if (TPlayList* list = List()) list->SetDuration(Sniffer->FileName(), Sniffer->Duration());
  }
  const std::string fileName = FirstUnknownVisible();
  if (fileName.empty()) {
    Sniffer.reset();
    return;
  }
  // A sniffer that has just finished is used again for the next file; a new one is made only after
  // an idle or hidden spell.
  if (!Sniffer) {
    auto probe = host_ ? host_->DurationProbe() : TDurationSniffer::TProbe{};
    Sniffer = std::make_unique<TDurationSniffer>(
        std::move(probe), [] { CoInitialize(nullptr); }, [] { CoUninitialize(); });
  }
  Sniffer->Request(fileName);
}

void TfrAdvPList::FormClose() {
  // While the main window still reports the playlist as visible, its button stays down.
  if (!frMain || frMain->PlayListVisible()) return;
  frMain->SetButtonDown(cmd::Playlist, false);
  // The button is released first and the model then takes its state, so
  // TAppLogic::PlayListWindowChanged finds both equal and posts no command.
  SetModel("Window.PlayList", frMain->IsButtonDown(cmd::Playlist));
}
