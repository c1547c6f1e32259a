// The forced-filter list of the DirectShow page with a stand-in for the
// filter chooser.
#include "CfgPgModules.h"
#include "ConfigModules.h"
#include "PlaybackTestHost.h"

#include <gtest/gtest.h>

namespace {
// CLSID_FilterGraph, a class that exists everywhere.
constexpr GUID SomeClass{0xE436EBB3, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
} // namespace

TEST(ConfigModulePages, AddTakesOnlyAClassTheChooserConfirmed) {
  TTestCore host;
  host.SetPref("Modules.DirectShow.ForceFilters", "{zzz}");
  struct Case {
    bool confirmed;
    GUID chosen;
    const char* saved;
  };
  for (const Case& c : {Case{true, SomeClass, "{zzz},{E436EBB3-524F-11CE-9F53-0020AF0BA770}"},
                        Case{false, SomeClass, "{zzz}"}, // Cancel
                        Case{true, GUID_NULL, "{zzz}"}}) { // OK without a row
    TCPDirectShow page;
    page.FormCreate();
    int asked = 0;
    ConfigModuleHost().ChooseFilter = [&](HWND, GUID& clsid) {
      ++asked;
      clsid = c.chosen;
      return c.confirmed;
    };
    page.btDSPlugAddClick();
    EXPECT_EQ(asked, 1);
    page.SavePrefs();
    EXPECT_EQ(host.core.Prefs->ReadString("Modules.DirectShow.ForceFilters"), c.saved);
    host.SetPref("Modules.DirectShow.ForceFilters", "{zzz}");
  }
  ConfigModuleHost().ChooseFilter = nullptr;
}
