// A running KZ.exe whose configuration dialog the tests open, page through
// and close by real clicks.
#pragma once

#include "KZProcess.h"
#include "RunInput.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <functional>
#include <string>

namespace kzrun {

// English preferences with the given elements and the renderer the display has.
inline std::string ConfigPrefsWith(const std::string& more) {
  return "<?xml version=\"1.0\"?>\r\n<APP><FrontEnd Language=\"English\"/><Video VideoRenderer=\"1\"/>" + more +
         "</APP>\r\n";
}

// A running KZ.exe with its main window; prepare puts files beside it
// before it starts.
struct TConfigRun {
  explicit TConfigRun(const std::string& name, const std::string& prefs, const std::string& args = "",
                      const std::function<void(const TInstallation&)>& prepare = {})
      : kz(name, true, prefs), process(Prepared(kz, prepare), args, kz.dir.Path()) {
    main = process.WaitForMainWindow();
  }
  // Posts command 450 and waits for the dialog in front.
  HWND OpenDialog() {
    Post(main, 450);
    HWND dialog = process.WaitForWindow("TfrConfig");
    if (dialog) {
      SetForegroundWindow(dialog);
      WaitFor([&] { return GetForegroundWindow() == dialog; });
    }
    return dialog;
  }
  void SelectCategory(HWND dialog, int index) {
    HWND tree = Child(dialog, "SysTreeView32");
    const int h = static_cast<int>(SendMessageA(tree, TVM_GETITEMHEIGHT, 0, 0));
    ClickAt(tree, 30, index * h + h / 2);
    // Selected (and its page made, in the same step) once the tree says so.
    auto item = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
    for (int i = 0; i < index && item; ++i)
      item = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)));
    EXPECT_TRUE(WaitFor([&] { return SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0) == reinterpret_cast<LRESULT>(item); }))
        << "category " << index;
  }
  // Presses the button and waits until the dialog is closed.
  bool Close(HWND dialog, const std::string& button) {
    Click(Child(dialog, "Button", button));
    return WaitFor([&] { return !IsWindowVisible(dialog); });
  }
  // The preferences file as saved.
  std::string Saved() const { return testsupport::ReadFile(kz.dir / "KZ.xml"); }
  TInstallation kz;
  TProcess process;
  HWND main = nullptr;

private:
  static std::string Prepared(const TInstallation& kz, const std::function<void(const TInstallation&)>& prepare) {
    if (prepare) prepare(kz);
    return kz.Exe();
  }
};

} // namespace kzrun
