// The plug-in bridge with real plug-in modules built for the test.
#include "WinAMP.h"

#include "Commands.h"
#include "Forms.h"
#include "SysUtils.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {
// The test reads the plug-in's own record through this type, so its fields must keep the order and
// types of the struct in the plug-in module. A field changed on one side alone shifts all that
// follow it.
struct TResults {
  HWND Parent;
  LRESULT Version, PlayState, Index, Volume;
  char File[MAX_PATH];
  int Subclassed;
  int Configured;
};

std::string Built(const char* name) { return testsupport::BinaryDir() + "\\app\\" + name; }
} // namespace

TEST(WinAMPBridge, LoadsPluginsAnswersThemAndUnloadsInOrder) {
  testsupport::TTempDir dir("winamp_bridge");
  const std::string plugins = dir / "WinAMP";
  std::filesystem::create_directory(plugins);
  // Two copies under different names load as two modules with their own globals, so two subclass
  // procedures get chained on one window. One file loaded twice would share its state.
  std::filesystem::copy_file(Built("winamp_test_plugin.dll"), plugins + "\\a.dll");
  std::filesystem::copy_file(Built("winamp_test_plugin.dll"), plugins + "\\b.dll");
  std::filesystem::copy_file(Built("winamp_no_entry.dll"), plugins + "\\c.dll");
  testsupport::WriteFile(plugins + "\\d.DLL", "not a module");

  std::vector<int> commands;
  int volume = -1;
  TWinAMPHost host;
  host.PostCommand = [&](int c) { commands.push_back(c); };
  host.PlayState = [] { return 1; };
  host.HasHelper = [] { return true; };
  // Times are in units of 100 ns: 90 * 10000000 is 90 seconds, which query 105 gives as 90000
  // milliseconds.
  host.Position = [] { return std::int64_t{90} * 10000000; };
  // The extra 5000000 is half a second. The length is expected as 7200 whole seconds, so the
  // fraction must be dropped, not rounded up.
  host.Duration = [] { return std::int64_t{7200} * 10000000 + 5000000; };
  host.SetVolume = [&](int v) { volume = v; };
  host.CurrentIndex = [] { return 4; };
  host.CurrentEntry = [](std::string& file, std::string& name) {
    file = "C:\\films\\x.avi";
    name = "x";
    return true;
  };
  // Each plug-in appends its name to this variable at quit, so text left in it would stand before
  // the names compared below.
  SetEnvironmentVariableA("WA_QUIT", "");
  {
    // The inner block destroys the bridge before the last check, which expects its window to be
    // gone. With true the window takes the class that FindWindowA looks up; the test below passes
    // false and finds another class.
    TWinAMP bridge(host, classlib::IncludeTrailingPathDelimiter(dir.Path()), true, nullptr);
    ASSERT_NE(bridge.Window(), nullptr);
    EXPECT_EQ(FindWindowA("Winamp v1.x", nullptr), bridge.Window());
    // Taken before the plug-ins load, because the init of each puts its own procedure in this
    // place.
    const LONG_PTR ownProc = GetWindowLongPtrA(bridge.Window(), GWLP_WNDPROC);
    bridge.LoadPlugins();
    EXPECT_EQ(bridge.GetPluginNames(), (std::vector<std::string>{"Test plug-in", "Test plug-in"}));
    EXPECT_EQ(GetModuleHandleA((plugins + "\\c.dll").c_str()), nullptr); // freed again

    HMODULE a = GetModuleHandleA((plugins + "\\a.dll").c_str());
    ASSERT_NE(a, nullptr);
    // The pointer leads into static data of a.dll, so it can be read only until UnloadPlugins
    // frees that module.
    auto results = reinterpret_cast<TResults* (*)()>(reinterpret_cast<void*>(GetProcAddress(a, "TestResults")))();
    EXPECT_EQ(results->Parent, bridge.Window());
    EXPECT_EQ(results->Version, 0x2000);
    EXPECT_EQ(results->PlayState, 1);
    EXPECT_EQ(results->Index, 4);
    EXPECT_STREQ(results->File, "C:\\films\\x.avi");
    EXPECT_EQ(volume, 100); // 300 is taken as 255
    EXPECT_EQ(commands, (std::vector<int>{cmd::Stop, cmd::Stop})); // one "stop" from each

    // Commands and queries of outside senders, through both subclasses.
    commands.clear();
    // SendMessageA returns after the window procedure has run, so the recorded commands can be
    // compared at once. This one number must arrive as two commands, in this order.
    SendMessageA(bridge.Window(), WM_COMMAND, 40047, 0);
    EXPECT_EQ(commands, (std::vector<int>{cmd::Stop, cmd::Rewind}));
    EXPECT_GT(results->Subclassed, 0);
    EXPECT_EQ(SendMessageA(bridge.Window(), WM_USER, 0, 105), 90000);
    EXPECT_EQ(SendMessageA(bridge.Window(), WM_USER, 1, 105), 7200);
    SendMessageA(bridge.Window(), WM_USER, 128, 122);
    // The plug-in scale ends at 255 and the host's at 100: 128 * 100 / 255 is 50.2, taken as 50.
    EXPECT_EQ(volume, 50);
    const auto* name = reinterpret_cast<const char*>(SendMessageA(bridge.Window(), WM_USER, 0, 212));
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, "x");
    bridge.ConfigurePlugin(0);
    bridge.ConfigurePlugin(2); // out of range: nothing
    EXPECT_EQ(results->Configured, 1);

    // Unloaded while the window still exists, so that its procedure can be checked afterwards. The
    // order matters: b.dll subclassed last and passes messages on to the procedure of a.dll, which
    // must not be gone before it.
    bridge.UnloadPlugins();
    char quit[256] = {};
    GetEnvironmentVariableA("WA_QUIT", quit, sizeof quit);
    EXPECT_STREQ(quit, "b.dll,a.dll,"); // last loaded first
    // The test plug-in doesn't put the former procedure back at its quit, so the bridge has to.
    // Otherwise the next message would run into a freed module.
    EXPECT_EQ(GetWindowLongPtrA(bridge.Window(), GWLP_WNDPROC), ownProc);
    EXPECT_EQ(GetModuleHandleA((plugins + "\\a.dll").c_str()), nullptr);
    EXPECT_EQ(SendMessageA(bridge.Window(), WM_USER, 0, 0), 0x2000); // still answers, without the plug-ins
  }
  EXPECT_EQ(FindWindowA("Winamp v1.x", nullptr), nullptr);
}

TEST(WinAMPBridge, QueriesWithoutAPlayingEntry) {
  TWinAMPHost host;
  // The host's numbers differ from the answers: its 2 must come out as 3 for query 104, while 1
  // stands for playing in both. The callbacks not set here stay empty, and the bridge has to cope
  // with that.
  host.PlayState = [] { return 2; };
  host.CurrentEntry = [](std::string&, std::string&) { return true; };
  testsupport::TTempDir dir("winamp_empty");
  TWinAMP bridge(host, classlib::IncludeTrailingPathDelimiter(dir.Path()), false, nullptr);
  // Running players have bridges of this class too: look at this one.
  char cls[64] = {}, title[64] = {};
  GetClassNameA(bridge.Window(), cls, sizeof cls);
  GetWindowTextA(bridge.Window(), title, sizeof title);
  EXPECT_STREQ(cls, "WA2KZ");
  EXPECT_STREQ(title, "WA2KZ bridge");
  bridge.LoadPlugins(); // no folder
  EXPECT_TRUE(bridge.GetPluginNames().empty());
  EXPECT_EQ(SendMessageA(bridge.Window(), WM_USER, 0, 104), 3); // paused
  EXPECT_EQ(SendMessageA(bridge.Window(), WM_USER, 0, 211), 0); // only while playing
  EXPECT_EQ(SendMessageA(bridge.Window(), WM_USER, 0, 105), 0); // no helper
  EXPECT_EQ(SendMessageA(bridge.Window(), WM_USER, 0, 126), 0);
}

TEST(WinAMPBridge, AQueryWhoseAnswerFailsGetsTheDefaultAndIsReported) {
  // The helper raises a DirectShow failure as an exception.
  TWinAMPHost host;
  // With a helper reported, query 105 gets as far as asking for the position, which then throws.
  host.HasHelper = [] { return true; };
  host.Position = []() -> std::int64_t {
    throw classlib::Exception("Error: 0x80004005\r\nScope:[MediaSeeking.GetCurrentPosition]");
  };
  host.Duration = [] { return std::int64_t{7200} * 10000000; };
  std::vector<std::string> reported;
  // The handler is global and holds a reference to the local list, so it is cleared at the end of
  // the test, before the list goes.
  classlib::Application.OnException = [&](classlib::TObject*, const std::exception& e) { reported.push_back(e.what()); };
  testsupport::TTempDir dir("winamp_failing");
  {
    TWinAMP bridge(host, classlib::IncludeTrailingPathDelimiter(dir.Path()), false, nullptr);
    // Starts at -1 so that the expected 0 can only come from the window's answer.
    LRESULT answer = -1;
    EXPECT_NO_THROW(answer = SendMessageA(bridge.Window(), WM_USER, 0, 105));
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(reported, (std::vector<std::string>{"Error: 0x80004005\r\nScope:[MediaSeeking.GetCurrentPosition]"}));
    EXPECT_EQ(SendMessageA(bridge.Window(), WM_USER, 1, 105), 7200) << "the next query is answered";
  }
  classlib::Application.OnException = nullptr;
}
