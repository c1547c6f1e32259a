// The configuration dialog: a category tree, a header and the page area
// with OK and Cancel. Pages are made the first time their category is
// selected and saved on OK in slot order. While it exists it is frConfig.
#pragma once

#include "ComCtrls.h"
#include "ConfigPage.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "FrontEnd.h"
#include "StdCtrls.h"

#include <array>
#include <memory>

class TfrConfig : public classlib::TForm, public IConfigDialog {
public:
  static constexpr int CategoryCount = 15;

  TfrConfig();  // FormCreate: the page of "Config.ActivePage" is made and shown
  ~TfrConfig() override; // FormDestroy: pages freed, restart alert

  void Localize();
  // Makes the page of the slot when needed and shows it; nothing for an
  // index outside 0 ... 14.
  void ShowPage(int index);
  void HideCurrentPage();
  void FreePages();
  // SavePrefs of every made page in slot order; gathers the requests.
  void ApplyPages();

  // IConfigDialog
  bool KeepsOnTop() const override { return ConfigPageAlwayOnTop.Enabled(); }
  void LendTopmost(HWND window, bool lend) override;
  void BringDialogToFront() override;

  // The stay-on-top timer and the global-keys timer, every 100 ms.
  void OnTimer();
  void GlobKeysOnTmr();
  void AppShowHint(std::string& hint, bool& canShow, classlib::THintInfo& info);
  // The page of the current slot, or null.
  TConfigPageForm* CurrentPageForm() const;

  int CurrentPage = 0;
  std::array<std::unique_ptr<TConfigPageForm>, 20> Pages;
  bool ReplayRequested = false;

  classlib::TTreeView tvCategory;
  classlib::TPanel Panel1;
  classlib::TImage imPage;
  classlib::TLabel lbPage;
  classlib::TPanel pnModuleForm;
  classlib::TButton btOk;
  classlib::TButton btCancel;
  classlib::TImageList ilCats{24, 24};
  classlib::TTimer ConfigPageAlwayOnTop;
  classlib::TTimer tmrDisableGlobalKeys;

protected:
  void KeyDown(WORD& key, classlib::TShiftState shift) override;
  // Owned by the application's window, not by the main window: leaving the
  // top-most band must not take the main window out of it.
  void CreateParams(classlib::TCreateParams& params) const override;

private:
  void tvCategoryChange();
  void btOkClick();
  void MakeCategoryImages();
  void HideTreeScrollBars();
  classlib::TShowHintEvent previousHint_;
};

// The page made for a category slot; null for a slot without a page.
std::unique_ptr<TConfigPageForm> CreateConfigPage(int index);

// The main window's low-level keyboard hook asks here first: true swallows
// the key. Esc and Tab go to the keyboard page while it is the current page
// and the dialog is the foreground window.
bool ConfigDialogTakesKey(WPARAM message, DWORD vk);

// The dialog between ShowConfigDialog and FreeConfigDialog of the main window.
TfrConfig* ConfigDialog();

// The configuration dialog shares these with the hot keys, the main window
// and the alert window.
extern bool HintShown; // a hint is showing over the dialog
