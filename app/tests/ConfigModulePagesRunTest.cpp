// The module pages of the configuration dialog in the real KZ.exe under real
// clicks and keys: AviSynth scripts, the WinLIRC switch against a loopback
// server, forced filters, recording a system-wide key and the file types.
#include "ConfigRun.h"
#include "KZProcess.h"
#include "RegDump.h"
#include "SysUtils.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <winsock2.h>

#include <windows.h>

#include <commctrl.h>

#include <filesystem>

using namespace kzrun;

namespace {

// The attribute of the first element of the tag after from.
std::string Attr(const std::string& xml, const std::string& tag, const std::string& name, std::size_t from = 0) {
  const std::size_t at = xml.find("<" + tag + " ", from);
  if (at == std::string::npos) return "<none>";
  const std::size_t end = xml.find('>', at);
  const std::size_t a = xml.find(" " + name + "=\"", at);
  if (a == std::string::npos || a > end) return "<none>";
  const std::size_t open = a + name.size() + 3;
  return xml.substr(open, xml.find('"', open) - open);
}

} // namespace

TEST(ConfigModulePages, ScriptsListedWhateverTheExtensionsCaseAndOnlyAChosenRowIsSaved) {
  TConfigRun run("cfgmod_avs", ConfigPrefsWith("<Config ActivePage=\"14\"/><Modules><AviSynth Enabled=\"0\" Script=\"A.AVS\"/></Modules>"));
  ASSERT_NE(run.main, nullptr);
  const std::string folder = run.kz.dir / "Plugins/AviSynth";
  std::filesystem::create_directories(folder);
  testsupport::WriteFile(folder + "/b.AVS", "b script\r\n");
  testsupport::WriteFile(folder + "/a.avs", "DirectShowSource(\"{SOURCE}\")\r\nSharpen(0.3)\r\n");
  testsupport::WriteFile(folder + "/c.txt", "not a script\r\n");
  HWND dialog = run.OpenDialog();
  ASSERT_NE(dialog, nullptr);
  HWND page = Child(dialog, "TCPAviSynth");
  ASSERT_NE(page, nullptr);
  HWND list = Child(page, "ListBox");
  // "A.AVS" differs from "a.avs" in case only: the first row is chosen.
  EXPECT_EQ(ListItems(list), (std::vector<std::string>{"a.avs", "b.AVS"}));
  EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 0);
  EXPECT_EQ(Text(Child(page, "Edit")), "DirectShowSource(\"{SOURCE}\")\r\nSharpen(0.3)");
  HWND use = Child(page, "Button", "Open files through Avisynth script");
  ClickBox(use);
  ASSERT_TRUE(WaitFor([&] { return SendMessageA(use, BM_GETCHECK, 0, 0) == BST_CHECKED; }));
  ASSERT_TRUE(run.Close(dialog, "OK"));
  const std::string saved = run.Saved();
  EXPECT_EQ(Attr(saved, "AviSynth", "Script"), "a.avs");
  EXPECT_EQ(Attr(saved, "AviSynth", "Enabled"), "1");
}

TEST(ConfigModulePages, UseWinLIRCConnectsAtOnceAndCancelClosesTheConnection) {
  WSADATA wsa{};
  ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &wsa), 0);
  SOCKET server = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  int length = sizeof address;
  getsockname(server, reinterpret_cast<sockaddr*>(&address), &length);
  ASSERT_EQ(listen(server, 1), 0);
  const std::string port = std::to_string(ntohs(address.sin_port));

  TConfigRun run("cfgmod_wirc", ConfigPrefsWith("<Config ActivePage=\"10\"/><Modules><WinLIRC Enabled=\"0\" Server=\"127.0.0.1\" Port=\"" +
                                    port + "\" RepeatDelay=\"0\"/></Modules>"));
  ASSERT_NE(run.main, nullptr);
  HWND dialog = run.OpenDialog();
  ASSERT_NE(dialog, nullptr);
  HWND page = Child(dialog, "TCPWinLIRC");
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(Child(page, "TLabel", "Disconnected"), nullptr) << "the localised text until the first change";
  EXPECT_NE(Child(page, "TLabel", "WinLIRC is offline"), nullptr);
  // A stored delay switch "0" leaves the delay slider disabled.
  const std::vector<HWND> sliders = Descendants(page, "msctls_trackbar32");
  ASSERT_EQ(sliders.size(), 2u);
  EXPECT_EQ(IsWindowEnabled(sliders[0]) + IsWindowEnabled(sliders[1]), 1);

  HWND use = Child(page, "Button", "Use WinLIRC");
  ClickBox(use);
  ASSERT_TRUE(WaitFor([&] { return SendMessageA(use, BM_GETCHECK, 0, 0) == BST_CHECKED; }));
  fd_set ready;
  FD_ZERO(&ready);
  FD_SET(server, &ready);
  timeval wait{20, 0};
  ASSERT_EQ(select(0, &ready, nullptr, nullptr, &wait), 1) << "the client connects before OK";
  SOCKET client = accept(server, nullptr, nullptr);
  ASSERT_NE(client, INVALID_SOCKET);
  const DWORD connected = GetTickCount();
  EXPECT_TRUE(WaitFor([&] { return Child(page, "TLabel", "Connected") != nullptr; }));
  EXPECT_LT(GetTickCount() - connected, 2000u) << "the state follows within a few timer ticks";

  ASSERT_TRUE(run.Close(dialog, "Cancel"));
  FD_ZERO(&ready);
  FD_SET(client, &ready);
  wait = {20, 0};
  ASSERT_EQ(select(0, &ready, nullptr, nullptr, &wait), 1);
  char byte = 0;
  EXPECT_EQ(recv(client, &byte, 1, 0), 0) << "Cancel leaves the stored switch off: the client closes";
  EXPECT_EQ(Attr(run.Saved(), "WinLIRC", "Enabled"), "0");
  closesocket(client);
  closesocket(server);
  WSACleanup();
}

TEST(ConfigModulePages, ForcedFiltersKeepTheirOrderAndAnInvalidRowOpensNothing) {
  const std::string list = "{zzz},{E436EBB5-524F-11CE-9F53-0020AF0BA770}";
  TConfigRun run("cfgmod_ds", ConfigPrefsWith("<Config ActivePage=\"12\"/><Modules><DirectShow ForceFilters=\"" + list + "\"/></Modules>"));
  ASSERT_NE(run.main, nullptr);
  HWND dialog = run.OpenDialog();
  ASSERT_NE(dialog, nullptr);
  HWND page = Child(dialog, "TCPDirectShow");
  ASSERT_NE(page, nullptr);
  HWND rows = Child(page, "ListBox");
  ASSERT_EQ(SendMessageA(rows, LB_GETCOUNT, 0, 0), 2);
  ClickAt(rows, 20, 6);
  ASSERT_EQ(SendMessageA(rows, LB_GETCURSEL, 0, 0), 0);
  Click(Child(page, "Button", "Properties"));
  Sleep(300);
  EXPECT_TRUE(IsWindowEnabled(dialog)) << "no property frame for a row that is no class id";
  ASSERT_TRUE(run.Close(dialog, "OK"));
  EXPECT_EQ(Attr(run.Saved(), "DirectShow", "ForceFilters"), list);

  dialog = run.OpenDialog();
  ASSERT_NE(dialog, nullptr);
  page = Child(dialog, "TCPDirectShow");
  rows = Child(page, "ListBox");
  for (int i = 0; i < 2; ++i) {
    ClickAt(rows, 20, 6);
    Click(Child(page, "Button", "Remove"));
  }
  EXPECT_EQ(SendMessageA(rows, LB_GETCOUNT, 0, 0), 0);
  ASSERT_TRUE(run.Close(dialog, "OK"));
  EXPECT_EQ(Attr(run.Saved(), "DirectShow", "ForceFilters"), "");
}

TEST(ConfigModulePages, APressedCombinationIsRecordedWhileItsHotKeyIsRegistered) {
  TConfigRun run("cfgmod_keys",
           ConfigPrefsWith("<Config ActivePage=\"13\"/><Modules><GlobalKeys enabled=\"1\" MMKeys=\"0\"/></Modules>"
                     "<GlobalKeys><Keys Name=\"\xC2\xEE\xF1\xEF\xF0\xEE\xE8\xE7\xE2\xE5\xE4\xE5\xED\xE8\xE5 / "
                     "\xCF\xE0\xF3\xE7\xE0\" Key=\"Ctrl+Alt+Space\"/></GlobalKeys>"));
  ASSERT_NE(run.main, nullptr);
  HWND dialog = run.OpenDialog();
  ASSERT_NE(dialog, nullptr);
  HWND page = Child(dialog, "TCPGlobalKeys");
  ASSERT_NE(page, nullptr);
  HWND grid = Child(page, "TStringGrid");
  ASSERT_NE(grid, nullptr);
  ClickAt(grid, 260, 175); // the key cell of row 8, "Mute sound"
  Keys({VK_CONTROL, VK_MENU, 'M'});
  ClickAt(grid, 260, 15 + 20); // the key cell of row 1
  Keys({VK_SHIFT});            // a modifier alone records nothing
  ASSERT_TRUE(run.Close(dialog, "OK"));
  const std::string saved = run.Saved();
  const std::size_t keys = saved.find("<GlobalKeys>");
  ASSERT_NE(keys, std::string::npos);
  std::vector<std::string> names, texts;
  for (std::size_t at = saved.find("<Keys ", keys); at != std::string::npos && at < saved.find("</GlobalKeys>");
       at = saved.find("<Keys ", at + 1)) {
    names.push_back(Attr(saved, "Keys", "Name", at));
    texts.push_back(Attr(saved, "Keys", "Key", at));
  }
  ASSERT_EQ(texts.size(), 12u);
  EXPECT_EQ(texts[0], "Ctrl+Alt+Space");
  EXPECT_EQ(texts[7], "Ctrl+Alt+M");
  EXPECT_EQ(texts[1], "Ctrl+Alt+Right") << "a modifier alone records nothing";
  EXPECT_EQ(names[7], "\xCE\xF2\xEA\xEB\xFE\xF7\xE8\xF2\xFC \xE7\xE2\xF3\xEA");
  EXPECT_EQ(Attr(saved, "GlobalKeys", "enabled"), "1");
}

// The global keys rest while their page is selected (a registered key reaches
// the grid that records it) and act again once another page is selected or
// the dialog is closed, also after OK made the keys anew on their page.
TEST(ConfigModulePages, GlobalKeysRestOnlyWhileTheirPageIsSelected) {
  // "Свернуть / Развернуть" in Windows-1251: the key minimises and restores.
  TConfigRun run("cfgmod_keyrest",
                 ConfigPrefsWith("<Config ActivePage=\"13\"/><Modules><GlobalKeys enabled=\"1\" MMKeys=\"0\"/></Modules>"
                                 "<GlobalKeys><Keys Name=\"\xD1\xE2\xE5\xF0\xED\xF3\xF2\xFC / "
                                 "\xD0\xE0\xE7\xE2\xE5\xF0\xED\xF3\xF2\xFC\" Key=\"Ctrl+Alt+Space\"/></GlobalKeys>"));
  ASSERT_NE(run.main, nullptr);
  const auto minimised = [&] { return IsIconic(run.main) || !IsWindowVisible(run.main); };
  HWND dialog = run.OpenDialog();
  ASSERT_NE(dialog, nullptr);
  HWND grid = Child(Child(dialog, "TCPGlobalKeys"), "TStringGrid");
  ASSERT_NE(grid, nullptr);
  ClickAt(grid, 260, 15 + 2 * 20); // the key cell of row 2
  Keys({VK_CONTROL, VK_MENU, VK_SPACE});
  EXPECT_FALSE(minimised());
  ASSERT_TRUE(run.Close(dialog, "OK"));
  const std::string saved = run.Saved();
  const std::size_t second = saved.find("<Keys ", saved.find("<Keys ", saved.find("<GlobalKeys>")) + 1);
  EXPECT_EQ(Attr(saved, "Keys", "Key", second), "Ctrl+Alt+Space") << "recorded, not acted on";

  Keys({VK_CONTROL, VK_MENU, VK_SPACE});
  ASSERT_TRUE(WaitFor(minimised)) << "acts once the dialog is closed";
  Keys({VK_CONTROL, VK_MENU, VK_SPACE});
  ASSERT_TRUE(WaitFor([&] { return !minimised(); }));

  dialog = run.OpenDialog();
  ASSERT_NE(dialog, nullptr);
  run.SelectCategory(dialog, 0);
  Keys({VK_CONTROL, VK_MENU, VK_SPACE});
  EXPECT_TRUE(WaitFor(minimised)) << "acts on another page";
}

// The file types page against the prefix's registry, compared before and
// after: a checked type is associated, unchecked again it is given back as
// it was; the types the user left alone keep their keys, also a type that
// another program took over since the program last had it.
TEST(ConfigModulePages, FileTypesAssociateAndRestoreOnlyTheRowsTheUserChanged) {
  using namespace regdump;
  for (const char* key : {".AQA", "AQAfile", ".AQB", "AQBfile", ".AQC", "AQCfile"}) RegDeleteTreeA(HKEY_CLASSES_ROOT, key);
  Set(HKEY_CLASSES_ROOT, ".AQA", "", "Foreign.aqa");
  Set(HKEY_CLASSES_ROOT, "AQAfile", "", "Old description");
  Set(HKEY_CLASSES_ROOT, "AQAfile\\DefaultIcon", "", "old.dll,1");
  Set(HKEY_CLASSES_ROOT, "AQAfile\\Shell", "", "Open");
  Set(HKEY_CLASSES_ROOT, "AQAfile\\Shell\\Open\\Command", "", "old.exe \"%1\"");
  // Another program's now, with the backup of an association long undone.
  Set(HKEY_CLASSES_ROOT, ".AQB", "", "Other.aqb");
  Set(HKEY_CLASSES_ROOT, ".AQB", "KZ.Backup", "Older.aqb");
  const auto state = [] {
    std::vector<std::string> lines;
    for (const char* key : {".AQA", "AQAfile", ".AQB", "AQBfile", ".AQC", "AQCfile"})
      for (const std::string& line : Dump(HKEY_CLASSES_ROOT, key)) lines.push_back(line);
    return lines;
  };
  const std::vector<std::string> before = state();

  // Preferences of this build: an older one would be upgraded to the
  // default types.
  TConfigRun run("cfgmod_types", "<?xml version=\"1.0\"?>\r\n<APP name=\"Tarvel\" version=\"4.4\" build=\"1076\">"
                                 "<FrontEnd Language=\"English\"/><Video VideoRenderer=\"1\"/><Config ActivePage=\"8\"/>"
                                 "<FileTypes><EXT id=\"AQA\" type=\"P\" desc=\"Test A\"/><EXT id=\"AQB\" type=\"P\" "
                                 "desc=\"Test B\"/><EXT id=\"AQC\" type=\"P\" desc=\"Test C\"/></FileTypes></APP>\r\n");
  ASSERT_NE(run.main, nullptr);
  // Clicks the box of the first type's row and presses OK.
  const auto toggleFirstRow = [&] {
    HWND dialog = run.OpenDialog();
    ASSERT_NE(dialog, nullptr);
    HWND page = Child(dialog, "TCPFileTypes");
    ASSERT_NE(page, nullptr);
    HWND list = nullptr; // the longer of the type list and the empty list of icon sets
    for (HWND box : Descendants(page, "ListBox"))
      if (!list || SendMessageA(box, LB_GETCOUNT, 0, 0) > SendMessageA(list, LB_GETCOUNT, 0, 0)) list = box;
    const std::vector<std::string> rows = ListItems(list);
    ASSERT_GE(rows.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(rows.begin(), rows.begin() + 4),
              (std::vector<std::string>{"------- PlayLists -------", "AQA - Test A", "AQB - Test B", "AQC - Test C"}));
    const int h = static_cast<int>(SendMessageA(list, LB_GETITEMHEIGHT, 0, 0));
    ClickAt(list, 8, h + h / 2);
    ASSERT_TRUE(run.Close(dialog, "OK"));
  };

  toggleFirstRow();
  const std::string x = "\"" + run.kz.Exe() + "\"";
  EXPECT_EQ(Read(HKEY_CLASSES_ROOT, ".AQA"), "AQAfile");
  EXPECT_TRUE(classlib::SameText(Read(HKEY_CLASSES_ROOT, "AQAfile\\Shell\\Open\\Command"), x + " \"%1\""));
  EXPECT_EQ(Read(HKEY_CLASSES_ROOT, ".AQB"), "Other.aqb") << "left alone";
  EXPECT_FALSE(Exists(HKEY_CLASSES_ROOT, ".AQC")) << "left alone";

  toggleFirstRow();
  EXPECT_EQ(state(), before);
  for (const char* key : {".AQA", "AQAfile", ".AQB"}) RegDeleteTreeA(HKEY_CLASSES_ROOT, key);
}

// A new icon set reaches every type that stays associated; a type given back
// later gets the icon it had before it was first associated, and a type the
// user left unchecked keeps another program's association.
TEST(ConfigModulePages, ANewIconSetReachesTheAssociatedTypesAndTheOldIconComesBack) {
  using namespace regdump;
  for (const char* key : {".AQD", "AQDfile", ".AQE", "AQEfile"}) RegDeleteTreeA(HKEY_CLASSES_ROOT, key);
  Set(HKEY_CLASSES_ROOT, "AQDfile\\DefaultIcon", "", "own.dll,5");
  Set(HKEY_CLASSES_ROOT, ".AQE", "", "Foreign.aqe");
  Set(HKEY_CLASSES_ROOT, "AQEfile\\DefaultIcon", "", "foreign.dll,1");
  const auto foreign = [] {
    std::vector<std::string> lines = Dump(HKEY_CLASSES_ROOT, ".AQE");
    for (const std::string& line : Dump(HKEY_CLASSES_ROOT, "AQEfile")) lines.push_back(line);
    return lines;
  };
  const std::vector<std::string> before = foreign();

  TConfigRun run("cfgmod_icons",
                 "<?xml version=\"1.0\"?>\r\n<APP name=\"Tarvel\" version=\"4.4\" build=\"1076\">"
                 "<FrontEnd Language=\"English\"/><Video VideoRenderer=\"1\"/><Config ActivePage=\"8\"/>"
                 "<FileTypes Icons=\"Blue\"><EXT id=\"AQD\" type=\"P\" desc=\"Test D\"/><EXT id=\"AQE\" type=\"P\" "
                 "desc=\"Test E\"/></FileTypes></APP>\r\n",
                 "", [](const TInstallation& kz) {
                   std::filesystem::create_directory(kz.dir / "Icons");
                   for (auto [set, id] : {std::pair{"Blue", "2"}, {"Green", "7"}}) {
                     const std::string name = kz.dir / ("Icons\\" + std::string(set));
                     testsupport::WriteFile(name + ".xml", std::string("<SET><ICONS><ICON type=\"PlayList\" id=\"") +
                                                               id + "\"/></ICONS></SET>\r\n");
                     testsupport::WriteFile(name + ".icl", "");
                   }
                 });
  ASSERT_NE(run.main, nullptr);
  // Opens the page, clicks a row of the type list or of the icon sets, and
  // presses OK.
  const auto clickAndOK = [&](bool iconSets, int row) {
    HWND dialog = run.OpenDialog();
    ASSERT_NE(dialog, nullptr);
    HWND page = Child(dialog, "TCPFileTypes");
    ASSERT_NE(page, nullptr);
    HWND types = nullptr, sets = nullptr;
    for (HWND box : Descendants(page, "ListBox")) {
      const std::vector<std::string> items = ListItems(box);
      if (items == std::vector<std::string>{"Blue", "Green"}) sets = box;
      else if (!items.empty() && items[0] == "------- PlayLists -------") types = box;
    }
    ASSERT_NE(types, nullptr);
    ASSERT_NE(sets, nullptr);
    HWND list = iconSets ? sets : types;
    const int h = static_cast<int>(SendMessageA(list, LB_GETITEMHEIGHT, 0, 0));
    ClickAt(list, 8, row * h + h / 2);
    if (iconSets) {
      ASSERT_TRUE(WaitFor([&] { return SendMessageA(list, LB_GETCURSEL, 0, 0) == row; }));
    }
    ASSERT_TRUE(run.Close(dialog, "OK"));
  };
  const auto icon = [] { return Read(HKEY_CLASSES_ROOT, "AQDfile\\DefaultIcon"); };
  const std::string icons = run.kz.dir / "Icons";

  clickAndOK(false, 1); // AQD
  EXPECT_TRUE(classlib::SameText(icon(), "\"" + icons + "\\Blue.icl\",2")) << icon();
  clickAndOK(true, 1); // Green
  EXPECT_TRUE(classlib::SameText(icon(), "\"" + icons + "\\Green.icl\",7")) << icon();
  EXPECT_NE(run.Saved().find("<FileTypes Icons=\"Green\""), std::string::npos);
  EXPECT_EQ(foreign(), before) << "left alone";
  clickAndOK(false, 1); // AQD given back
  EXPECT_EQ(icon(), "own.dll,5");
  EXPECT_EQ(foreign(), before);
  for (const char* key : {".AQD", "AQDfile", ".AQE", "AQEfile"}) RegDeleteTreeA(HKEY_CLASSES_ROOT, key);
}
