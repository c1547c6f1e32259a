/*
 * Runs the modal configuration dialog: a category tree picks a page, which is created on the first
 * visit and afterwards only hidden and shown. A selection passes through tvCategoryChange, which
 * hides the old page and lets ShowPage bring up the new one. OK has ApplyPages save the created
 * pages and collect their replay and restart requests. ShowConfigDialog returns the replay
 * request, while the restart alert waits until FreeConfigDialog destroys the dialog. Two timers
 * keep the stay-on-top state and the suspension of the global keys in step with the current page.
 */
#include "Config.h"
#include "CfgPgHelpers.h"

#include "Commands.h"
#include "CoreServices.h"
#include "GlobalKeys.h"
#include "MainUnit.h"
#include "MultiLog.h"
#include "OtherGlobalVars.h"
#include "SystemHelper.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

using namespace classlib;

bool HintShown = false;

namespace {
// The dialog between ShowConfigDialog and FreeConfigDialog.
std::unique_ptr<TfrConfig> Instance;

// Design texts of the tree nodes; "Config." + text is the language key.
constexpr const char* CategoryNames[TfrConfig::CategoryCount] = {
    "Interface", "Mouse",   "PlayList", "Events",     "Video",     "Sound",      "System",  "OSD",
    "FileTypes", "Keyboard", "WinLIRC", "WinAMP",     "DirectShow", "GlobalKeys", "AviSynth"};

// The slot of the global-keys page: while it is selected, a pressed
// combination is recorded instead of being acted on.
constexpr int GlobalKeysPage = 13;

// The module is looked up anew on each call; without Core or its module manager, null is passed
// on.
void SetGlobalKeysSuspended(bool suspended) {
  TModule* keys = Core && Core->ModuleManager ? Core->ModuleManager->FindModule("GlobalKeys") : nullptr;
  SuspendGlobalKeys(keys, suspended);
}
} // namespace

TfrConfig* ConfigDialog() { return Instance.get(); }

TfrConfig::TfrConfig() {
  SetBorderStyle(bsDialog);
  SetBorderIcons(biSystemMenu);
  SetClientSize(681, 413);
  SetPosition(poScreenCenter);
  // Key preview lets the form's KeyDown see Esc before the focused control does.
  SetKeyPreview(true);
  SetShowHint(true);
  SetCaption("Tarvel Configuration");

  TFont arial;
  arial.Name = "Arial";
  arial.Height = -15;
  tvCategory.SetParent(this);
  tvCategory.SetBounds(4, 4, 237, 369); // room for the longest category name of the languages shipped
  tvCategory.SetFont(arial);
  tvCategory.Indent = 27;
  tvCategory.ReadOnly = true;
  tvCategory.RowSelect = true;
  tvCategory.HotTrack = true;
  tvCategory.ShowButtons = tvCategory.ShowLines = tvCategory.ShowRoot = tvCategory.ToolTips = false;
  tvCategory.HideSelection = false;
  MakeCategoryImages();
  tvCategory.SetImages(&ilCats);
  // Node, picture and page slot share one number, so CategoryNames, the tile colours and the cases
  // of CreateConfigPage must keep the same order.
  for (int i = 0; i < CategoryCount; ++i) tvCategory.AddNode(CategoryNames[i], i);

  Panel1.SetParent(this);
  Panel1.SetBounds(244, 4, 433, 29);
  Panel1.SetBevelInner(bvLowered);
  Panel1.SetColor(clSilver);
  imPage.SetParent(&Panel1);
  imPage.SetBounds(4, 3, 24, 22);
  imPage.Transparent = true;
  lbPage.SetParent(&Panel1);
  lbPage.SetBounds(36, 6, 393, 21);
  TFont bold = arial;
  bold.Style = fsBold;
  bold.Color = clBlack;
  lbPage.SetFont(bold);
  lbPage.SetCaption("Configuration");

  pnModuleForm.SetParent(this);
  pnModuleForm.SetBounds(244, 32, 433, 341);
  pnModuleForm.SetBevelInner(bvLowered);
  pnModuleForm.SetBevelOuter(bvNone);
  pnModuleForm.SetCaption("Please wait...");

  btOk.SetParent(this);
  btOk.SetBounds(512, 380, 77, 25);
  btOk.SetCaption("OK");
  btOk.OnClick = [this](TObject*) { btOkClick(); };
  btCancel.SetParent(this);
  btCancel.SetBounds(596, 380, 77, 25);
  btCancel.SetCaption("Cancel");
  btCancel.OnClick = [this](TObject*) { SetModalResult(mrCancel); };

  ConfigPageAlwayOnTop.SetInterval(100);
  ConfigPageAlwayOnTop.SetEnabled(false);
  ConfigPageAlwayOnTop.SetOnTimer([this](TObject*) { OnTimer(); });
  tmrDisableGlobalKeys.SetInterval(100);
  tmrDisableGlobalKeys.SetOnTimer([this](TObject*) { GlobKeysOnTmr(); });

  // FormCreate
  Localize();
  HintShown = false;
  // Hooked up only after the nodes have their texts, because the selection made below is what
  // creates and shows the first page.
  tvCategory.OnChange = [this](TObject*) { tvCategoryChange(); };
  const int active = PrefsOrNone().ReadInteger("Config.ActivePage");
  try {
    // A stored number that fits no node ends in out_of_range, and the first category is taken
    // instead.
    tvCategory.SetSelected(active);
  } catch (const std::out_of_range&) {
    tvCategory.SetSelected(0);
  }
  if (MainStaysOnTop()) ConfigPageAlwayOnTop.SetEnabled(true);
  // Kept for the destructor to put back: the handler set next captures this dialog and must not
  // outlive it.
  previousHint_ = Application.OnShowHint;
  Application.OnShowHint = [this](std::string& hint, bool& canShow, THintInfo& info) { AppShowHint(hint, canShow, info); };
  SetMessageHandler(WM_PAINT, [this](TMessage& m) {
    DefaultHandler(m);
    HideTreeScrollBars();
  });
}

// Pages are released while the dialog's own controls still exist. The timers stop before the
// global keys resume, so that no later tick suspends them again, and the alert comes last, after
// the shared state is restored.
TfrConfig::~TfrConfig() {
  // FormDestroy
  Log("TfrConfig.FormDestroy");
  HideCurrentPage();
  FreePages();
  ConfigPageAlwayOnTop.SetEnabled(false);
  tmrDisableGlobalKeys.SetEnabled(false);
  SetGlobalKeysSuspended(false);
  Application.OnShowHint = previousHint_;
  HintShown = false;
  if (RestartRequested && Core)
    Core->Alert(LangText("Core.Alert.Restart.String1") + "\r\n" + LangText("Core.Alert.Restart.String2"));
}

void TfrConfig::MakeCategoryImages() {
  // One picture per category: a framed tile in its own colour with the
  // category's initial; green stays transparent.
  static constexpr TColor tiles[CategoryCount] = {
      RGBColor(70, 110, 190), RGBColor(150, 90, 40),  RGBColor(60, 140, 150), RGBColor(190, 120, 30),
      RGBColor(120, 60, 150), RGBColor(40, 120, 60),  RGBColor(110, 110, 110), RGBColor(200, 60, 60),
      RGBColor(90, 90, 160),  RGBColor(60, 60, 60),   RGBColor(160, 60, 120), RGBColor(200, 150, 0),
      RGBColor(30, 90, 140),  RGBColor(140, 40, 40),  RGBColor(80, 130, 40)};
  for (int i = 0; i < CategoryCount; ++i) {
    TBitmap tile(24, 24);
    TCanvas& canvas = tile.Canvas();
    canvas.Brush.Color = clGreen;
    canvas.FillRect({0, 0, 24, 24});
    canvas.Pen = TPen{clBlack};
    canvas.Brush.Color = tiles[i];
    canvas.Rectangle({2, 2, 22, 22});
    canvas.Font.Name = "Arial";
    canvas.Font.Height = -14;
    canvas.Font.Style = fsBold;
    canvas.Font.Color = clWhite;
    // With a clear brush the letter's background does not cover the tile colour.
    canvas.Brush.Style = bsClear;
    const std::string initial(1, CategoryNames[i][0]);
    const TSize size = canvas.TextExtent(initial);
    // Centres the letter: one measuring 10 by 16 starts at 7, 4 in the 24 by 24 tile.
    canvas.TextOut((24 - size.cx) / 2, (24 - size.cy) / 2, initial);
    ilCats.AddMasked(tile, clGreen);
  }
}

void TfrConfig::HideTreeScrollBars() {
  if (tvCategory.HandleAllocated()) ShowScrollBar(tvCategory.Handle(), SB_BOTH, FALSE);
}

// Has to run before a category is selected, since the page header is copied from the node's text.
void TfrConfig::Localize() {
  SetCaption(LangText("Config"));
  for (int i = 0; i < CategoryCount; ++i) tvCategory.SetNodeText(i, LangText(std::string("Config.") + CategoryNames[i]));
  btCancel.SetCaption(LangText("Config.Cancel"));
}

void TfrConfig::tvCategoryChange() {
  const int index = tvCategory.Selected();
  // Comes before the test for an empty selection, so that losing the selection also ends the
  // suspension.
  SetGlobalKeysSuspended(index == GlobalKeysPage);
  if (index < 0) return;
  // Must happen while CurrentPage still names the old page; ShowPage overwrites it.
  HideCurrentPage();
  lbPage.SetCaption(tvCategory.NodeText(index));
  TBitmap& icon = imPage.Picture();
  icon.SetSize(24, 22);
  icon.Canvas().Brush.Color = clGreen;
  icon.Canvas().FillRect({0, 0, 24, 22});
  // The header picture is two rows shorter than the tile; the rows cut off hold only the green
  // margin.
  ilCats.Draw(icon.Canvas(), 0, 0, index);
  imPage.Invalidate();
  Invalidate();
  ShowPage(index);
  // Stored on selection rather than on OK, so the choice of category does not depend on how the
  // dialog is closed.
  PrefsOrNone().WriteInteger("Config.ActivePage", index);
}

void TfrConfig::ShowPage(int index) {
  if (index < 0 || index >= CategoryCount) return;
  auto& slot = Pages[static_cast<std::size_t>(index)];
  if (!slot) {
    slot = CreateConfigPage(index);
    // CurrentPage is left as it was when the slot has no page.
    if (!slot) return;
    Log("TfrConfig.ShowPage: " + slot->ClassName());
    try {
      // A page whose FormCreate throws stays in its slot and is still shown. It is not created a
      // second time, and it later gets SavePrefs and FormDestroy like the others.
      slot->FormCreate();
    } catch (...) {
      Application.HandleException(slot.get());
    }
  }
  if (slot->Parent() != &pnModuleForm) {
    slot->SetParent(&pnModuleForm);
    slot->SetAlign(alClient);
  }
  slot->Show();
  CurrentPage = index;
}

void TfrConfig::HideCurrentPage() {
  TConfigPageForm* page = CurrentPageForm();
  if (!page) return;
  // The page stays in the page area, hidden, so its controls keep what
  // the user left in them.
  page->Hide();
}

TConfigPageForm* TfrConfig::CurrentPageForm() const {
  // Pages has 20 slots for 15 categories, so the check uses the array's own size; an unvisited
  // slot gives null.
  return CurrentPage >= 0 && CurrentPage < static_cast<int>(Pages.size()) ? Pages[static_cast<std::size_t>(CurrentPage)].get()
                                                                           : nullptr;
}

// An exception from one page's FormDestroy is reported and the loop goes on, so the remaining
// pages are still released.
void TfrConfig::FreePages() {
  for (auto& page : Pages) {
    if (!page) continue;
    try {
      page->FormDestroy();
    } catch (...) {
      Application.HandleException(page.get());
    }
    page.reset();
  }
}

void TfrConfig::ApplyPages() {
  Log("TfrConfig.ApplyPages");
  ReplayRequested = false;
  RestartRequested = false;
  for (auto& page : Pages) {
    // Categories never visited have no page, and their settings stay untouched.
    if (!page) continue;
    page->SavePrefs();
    // Read after SavePrefs, which sets these flags; one page asking is enough.
    ReplayRequested = ReplayRequested || page->NeedsReplay;
    RestartRequested = RestartRequested || page->NeedsRestart;
  }
}

// The pages write their settings before the preferences file is saved. An exception from a page
// leaves before mrOk is set.
void TfrConfig::btOkClick() {
  ApplyPages();
  if (Core) Core->SavePrefsFile(false);
  SetModalResult(mrOk);
}

void TfrConfig::KeyDown(WORD& key, TShiftState shift) {
  TForm::KeyDown(key, shift);
  // Only Esc without modifiers cancels. On the keyboard page ConfigDialogTakesKey claims the key
  // first, so that it can be assigned there.
  if (key == VK_ESCAPE && shift == 0) {
    key = 0;
    SetModalResult(mrCancel);
  }
}

void TfrConfig::CreateParams(TCreateParams& params) const {
  TForm::CreateParams(params);
  params.WndParent = Application.Handle();
}

// While lent, OnTimer leaves the dialog alone, so it stays below the other window. After the
// return the dialog is still lowered here, and the next tick of an enabled timer decides its place
// again.
void TfrConfig::LendTopmost(HWND window, bool lend) {
  TopmostSuspended = lend;
  if (HandleAllocated()) SetStayOnTop(Handle(), false);
  if (window) SetStayOnTop(window, true);
}

void TfrConfig::BringDialogToFront() {
  if (!HandleAllocated()) return;
  SetWindowPos(Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetForegroundWindow(Handle());
}

void TfrConfig::OnTimer() {
  if (TopmostSuspended || !HandleAllocated()) return;
  // A hint that went away no longer holds the dialog down.
  if (HintShown) {
    HWND hint = FindWindowA("THintWindow", nullptr);
    if (!hint || !IsWindowVisible(hint)) HintShown = false;
  }
  // Mouse, PlayList, Video, Sound, OSD and DirectShow: on these pages the dialog leaves the
  // top-most band. Slot 4 is therefore lowered, while slot 3 stays on top unless a hint is
  // showing.
  static constexpr int lowered[] = {1, 2, 4, 5, 7, 12};
  const bool down = HintShown || std::find(std::begin(lowered), std::end(lowered), CurrentPage) != std::end(lowered);
  SetStayOnTop(Handle(), !down);
}

// The page change suspends at once; the tick keeps the flag in step.
void TfrConfig::GlobKeysOnTmr() { SetGlobalKeysSuspended(tvCategory.Selected() == GlobalKeysPage); }

void TfrConfig::AppShowHint(std::string& hint, bool& canShow, THintInfo& info) {
  // Only notes that a hint is coming, so that OnTimer lowers the dialog; text and permission pass
  // unchanged.
  HintShown = info.HintControl && info.HintControl->Visible();
  (void)hint;
  (void)canShow;
}

bool ConfigDialogTakesKey(WPARAM message, DWORD vk) {
  TfrConfig* dialog = Instance.get();
  // Slot 9 is the keyboard page, and only Esc and Tab are of interest.
  if (!dialog || dialog->CurrentPage != 9 || (vk != VK_ESCAPE && vk != VK_TAB)) return false;
  if (message != WM_KEYDOWN && message != WM_KEYUP && message != WM_SYSKEYDOWN && message != WM_SYSKEYUP) return false;
  // The dialog itself must be in front, so a window opened over it keeps its own Esc and Tab.
  if (!dialog->HandleAllocated() || GetForegroundWindow() != dialog->Handle()) return false;
  TConfigPageForm* page = dialog->CurrentPageForm();
  if (!page) return false;
  // Reached for key-up as well as key-down, so one press calls the page's handler more than once.
  if (vk == VK_ESCAPE) page->EscapePressed();
  else page->TabPressed();
  return true;
}

// ---- the main window's side

bool TfrMain::ShowConfigDialog() {
  // A dialog that has not been freed yet blocks a second one, so each call needs a later
  // FreeConfigDialog.
  if (Instance) return false;
  // Instance is filled only after the constructor returns, so ConfigDialog() is still null while
  // the first page is being created.
  Instance = std::make_unique<TfrConfig>();
  frConfig = Instance.get();
  SetStayOnTop(Instance->Handle(), true);
  Instance->ShowModal();
  // Stays false after Cancel, because only ApplyPages sets it.
  return Instance->ReplayRequested;
}

// reset() empties Instance before the destructor runs, so ConfigDialog() is already null while the
// pages are freed, whereas frConfig is cleared only afterwards.
void TfrMain::FreeConfigDialog() {
  if (!Instance) return;
  // The dialog's destruction may show the restart alert, which still sees it.
  Instance.reset();
  frConfig = nullptr;
}
