// The real KZ.exe playing files from its command line: the graph is built
// and runs in the main window to the end of the media, posted commands
// drive the transport and seeking, and files that cannot be played are
// reported in the program's words.
#include "KZProcess.h"
#include "SysUtils.h"
#include "TestSupport.h"
#include "WinInput.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <set>

using namespace kzrun;

namespace {

std::string Media(const std::string& name) { return testsupport::HostPath(MEDIA_FIXTURES_DIR "/" + name); }

// English texts, and what a test sets on top.
std::string PrefsWith(const std::string& more = "") {
  return "<?xml version=\"1.0\"?>\r\n<APP><FrontEnd Language=\"English\"/>" + more + "</APP>\r\n";
}

// The messages logged from the first one that begins with the text on.
std::vector<std::string> From(const std::vector<std::string>& log, const std::string& start) {
  auto at = std::find_if(log.begin(), log.end(), [&](const std::string& m) { return m.rfind(start, 0) == 0; });
  return {at, log.end()};
}

// The number of distinct colours among the screen's pixels of a window;
// they are written to a bitmap file when one is named.
std::size_t Screenshot(HWND window, const std::string& file = "") {
  RECT r{};
  GetWindowRect(window, &r);
  const int w = r.right - r.left, h = r.bottom - r.top;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
  SelectObject(memory, old);
  const auto* pixels = static_cast<const std::uint32_t*>(bits);
  const std::set<std::uint32_t> colours(pixels, pixels + w * h);
  if (!file.empty()) {
    BITMAPFILEHEADER header{0x4D42, static_cast<DWORD>(14 + 40 + w * h * 4), 0, 0, 54};
    std::string bmp(reinterpret_cast<const char*>(&header), 14);
    bmp.append(reinterpret_cast<const char*>(&info.bmiHeader), 40);
    bmp.append(static_cast<const char*>(bits), static_cast<std::size_t>(w) * h * 4);
    testsupport::WriteFile(file, bmp);
  }
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return colours.size();
}

// The first window of the class among the descendants of a window.
HWND Descendant(HWND window, const std::string& cls) {
  std::pair<std::string, HWND> search{cls, nullptr};
  EnumChildWindows(
      window,
      [](HWND wnd, LPARAM param) -> BOOL {
        auto* s = reinterpret_cast<std::pair<std::string, HWND>*>(param);
        char name[64] = {};
        GetClassNameA(wnd, name, sizeof name);
        if (s->first != name) return TRUE;
        s->second = wnd;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.second;
}

// The renderer's window: the visible child of the video panel other than
// the panel's own inner panel.
HWND RendererWindow(HWND main) {
  HWND panel = Descendant(main, "TVideoPanel");
  for (HWND child = FindWindowExA(panel, nullptr, nullptr, nullptr); panel && child;
       child = FindWindowExA(panel, child, nullptr, nullptr)) {
    char name[64] = {};
    GetClassNameA(child, name, sizeof name);
    if (IsWindowVisible(child) && std::string(name) != "TPanel") return child;
  }
  return nullptr;
}

TEST(MainPlay, PlaysTheCommandLineFileInTheWindowToTheEnd) {
  TInstallation kz("kz_play", true, PrefsWith());
  const std::string movie = Media("video.avi");
  TProcess process(kz.Exe(), "\"" + movie + "\"", kz.dir.Path());
  HWND main = process.WaitForMainWindow();
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(kz.WaitForLog("MediaEvent: EC_COMPLETE (0, 0)")) << kz.Log();
  ExpectInOrder(kz.Messages(), {"Exec Play", "=== Application is responsible", "+TPlayer.PlayFile(" + movie + ")",
                                "TAdvancedGraphBuilder.Render(S_OK)", "TPlayer.PlayFile: CheckForAV",
                                "TPlayer.PlayFile: SetOwner", "-TPlayer.PlayFile", "MediaEvent: EC_COMPLETE (0, 0)"});

  // The renderer draws inside the main window; at the end the file rewinds
  // and pauses on its first picture.
  ASSERT_TRUE(kz.WaitForLog("Core.ShowOSDText(Seek: 0:00:00)"));
  HWND video = RendererWindow(main);
  ASSERT_NE(video, nullptr);
  EXPECT_TRUE(WaitUntil([&] { return Screenshot(video) >= 8u; })) << "the colour bars show";
  Screenshot(main, testsupport::BinaryDir() + "\\ui\\main-window.bmp");

  PostMessageA(main, WM_CLOSE, 0, 0);
  EXPECT_EQ(process.Wait(), 0);
  const std::vector<std::string> log = kz.Messages();
  ExpectInOrder(log, {"+Core.FreeModules", "-Core.FreeModules", "-Core.Destroy"});
  // The filter library logs every filter it tries with "!", found or not.
  EXPECT_FALSE(std::any_of(log.begin(), log.end(), [](const std::string& m) {
    return m.rfind("!", 0) == 0 && m.rfind("!TFilterLibrary:System:CoCreateInstance(", 0) != 0;
  })) << kz.Log();
}

// The targets of the seeks logged after the first message that begins
// with the text, in 100-ns units.
std::vector<long long> SeekTargets(const std::vector<std::string>& log, const std::string& after) {
  std::vector<long long> targets;
  for (const std::string& m : From(log, after)) {
    long long pos = 0, dur = 0;
    if (std::sscanf(m.c_str(), "= Pos(%lld), Dur(%lld)", &pos, &dur) == 2) targets.push_back(pos);
  }
  return targets;
}

// Waits until count seeks have logged their targets: a seek's first line
// comes before the player asks the graph, its target after.
bool WaitForSeekTargets(const TInstallation& kz, std::size_t count) {
  return WaitUntil([&] { return SeekTargets(kz.Messages(), "+TDirectShowHelper.SeekTo (").size() >= count; });
}

TEST(MainPlay, PostedCommandsDriveTheTransportAndSeeking) {
  // seek.avi runs 5 s; the position shows on the OSD at every pause.
  TInstallation kz("kz_transport", true,
                   PrefsWith("<OSD ShowPositionOnPause=\"1\"/><Seek KeySeek=\"1\" KeyFrameSeek=\"0\"/>"));
  TProcess process(kz.Exe(), "\"" + Media("seek.avi") + "\"", kz.dir.Path());
  HWND main = process.WaitForMainWindow();
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(kz.WaitForLog("-TPlayer.PlayFile")) << kz.Log();
  Sleep(300);
  const auto pauses = [&] { return Count(kz.Messages(), "Core.ShowOSDText(0:00:0"); };
  Post(main, 105);
  ASSERT_TRUE(WaitForCount(kz, "Core.ShowOSDText(0:00:0", 2)) << "opening pauses once, then 105";

  // Relative seeks move at least a second beyond where they start: a step
  // of one second widens by half a second, both ways. A frame back moves a
  // frame and a quarter (of 40 ms: without a decoder in the graph the frame
  // duration is not known).
  for (int command : {152, 153, 152, 151, 153, 153}) Post(main, command);
  ASSERT_TRUE(WaitForSeekTargets(kz, 6)) << kz.Log();
  const std::vector<long long> seeks = SeekTargets(kz.Messages(), "+TDirectShowHelper.SeekTo (");
  ASSERT_EQ(seeks.size(), 6u) << kz.Log();
  const long long start = seeks[1];
  EXPECT_GT(start, 0);
  EXPECT_EQ(seeks[0], start + 15000000);
  EXPECT_EQ(seeks[2], start + 15000000);
  EXPECT_EQ(seeks[3], start + 15000000 - 500000);
  EXPECT_EQ(seeks[4], std::max(0LL, start - 500000));
  EXPECT_EQ(seeks[5], 0);
  // At the very start a relative seek does nothing.
  Post(main, 152);
  // A click on the seek bar seeks to its place: the middle of the track
  // (18 pixels are left free at each end) is the middle of the file.
  HWND seekBar = Descendant(main, "TTimeTrackBar");
  ASSERT_NE(seekBar, nullptr);
  RECT bar{};
  GetClientRect(seekBar, &bar);
  const int x = 18 + (bar.right - 36) / 2;
  PostMessageA(seekBar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, 10));
  PostMessageA(seekBar, WM_LBUTTONUP, 0, MAKELPARAM(x, 10));
  ASSERT_TRUE(WaitForSeekTargets(kz, 7)) << kz.Log();
  EXPECT_EQ(SeekTargets(kz.Messages(), "+TDirectShowHelper.SeekTo (").back(), (x - 18) * 50000000LL / (bar.right - 36));

  // 102 pauses while playing or fast playing and plays otherwise.
  const int paused = pauses();
  for (int command : {103, 102, 102, 102}) Post(main, command);
  ASSERT_TRUE(WaitForCount(kz, "Core.ShowOSDText(0:00:0", paused + 2)) << kz.Log();
  Sleep(300);
  EXPECT_EQ(pauses(), paused + 2);
  EXPECT_EQ(Count(kz.Messages(), "+TDirectShowHelper.SeekTo ("), 7);

  // Unloading frees the file: nothing is open at shutdown.
  Post(main, 100);
  PostMessageA(main, WM_CLOSE, 0, 0);
  EXPECT_EQ(process.Wait(), 0);
  EXPECT_NE(testsupport::ReadFile(kz.dir / "KZ.xml").find("SeekPos=\"0\""), std::string::npos);
}

// Parts of a film with MP3 sound (chunks without a sample size) joined by
// the program's own multi-file source play to the end of the last part.
TEST(MainPlay, JoinedPartsWithMP3SoundPlayToTheirEnd) {
  TInstallation kz("kz_join", true, PrefsWith("<Modules><DirectShow JoinParts=\"1\"/></Modules>"));
  TProcess process(kz.Exe(), "\"" + Media("sound1.avi") + "\"", kz.dir.Path());
  HWND main = process.WaitForMainWindow();
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(kz.WaitForLog("MediaEvent: EC_COMPLETE (0, 0)")) << kz.Log();
  ExpectInOrder(kz.Messages(), {"TPlayer.GetNextFilePart:Found=[" + Media("sound2.avi") + "]",
                                "+TMultiAVISource.LoadFiles", "-TPlayer.PlayFile", "MediaEvent: EC_COMPLETE (0, 0)"});
  PostMessageA(main, WM_CLOSE, 0, 0);
  EXPECT_EQ(process.Wait(), 0);
}

TEST(MainPlay, PlaysToTheEndAgainAndRemembersThePositionAtExit) {
  TInstallation kz("kz_replay", true, PrefsWith("<OnDone Rewind=\"0\"/>"));
  TProcess process(kz.Exe(), "\"" + Media("video.avi") + "\"", kz.dir.Path());
  HWND main = process.WaitForMainWindow();
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(WaitForCount(kz, "MediaEvent: EC_COMPLETE", 1)) << kz.Log();
  Post(main, 101);
  ASSERT_TRUE(WaitForCount(kz, "MediaEvent: EC_COMPLETE", 2)) << kz.Log();
  PostMessageA(main, WM_CLOSE, 0, 0);
  EXPECT_EQ(process.Wait(), 0);
  EXPECT_NE(testsupport::ReadFile(kz.dir / "KZ.xml").find("SeekPos=\"2000\""), std::string::npos);
}

// Files that do not play are reported as an alert or on the OSD, and the
// program goes on.
TEST(MainPlay, FilesThatCannotBePlayedAreReported) {
  const struct {
    const char* file;
    bool alert; // "OSD.Info.AlertMsg" off
    std::string report;
    const char* end;
  } cases[] = {
      {"damaged.avi", true, "Core.Alert(Error opening file\r\n" + Media("damaged.avi") + ")", "render failed"},
      {"unknown.xyz", false, "Core.ShowOSDText(Error opening file\r\n" + Media("unknown.xyz") + ")", "render failed"},
      // A missing video file would add nothing: its similar files are looked
      // for in its folder. A sound file is added as it is.
      {"nothere.mp3", false, "Core.ShowOSDText(File\"" + Media("nothere.mp3") + "\"was not found.)", "not found"},
  };
  for (const auto& c : cases) {
    TInstallation kz("kz_bad", true,
                     PrefsWith(std::string("<OSD><Info AlertMsg=\"") + (c.alert ? "0" : "1") + "\"/></OSD>"));
    TProcess process(kz.Exe(), "\"" + Media(c.file) + "\"", kz.dir.Path());
    HWND main = process.WaitForMainWindow();
    ASSERT_NE(main, nullptr) << c.file;
    if (c.alert) {
      HWND alert = process.WaitForWindow("TfrAlert");
      ASSERT_NE(alert, nullptr) << kz.Log();
      PostMessageA(alert, WM_KEYDOWN, VK_ESCAPE, 0);
    }
    ASSERT_TRUE(kz.WaitForLog("-TPlayer.PlayFile(" + std::string(c.end) + ")")) << kz.Log();
    const std::string log = kz.Log();
    EXPECT_NE(log.find(c.report), std::string::npos) << log;
    EXPECT_EQ(Count(kz.Messages(), "Core.Alert("), c.alert ? 1 : 0) << c.file;
    EXPECT_EQ(Count(kz.Messages(), "+TPlayer.PlayFile("), 1) << "reported once";
    PostMessageA(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(process.Wait(), 0) << c.file;
    EXPECT_TRUE(kz.Logged("-Core.Destroy")) << c.file;
  }
}

// With the equalizer on, the sound passes the program's audio processor
// (placed by the helper, equalizer switched on) and plays to its end.
TEST(MainPlay, PlaysAWaveToItsEndWithTheEqualizerOn) {
  TInstallation kz("kz_equalizer", true, PrefsWith("<Sound><Equalizer Enabled=\"1\"/></Sound>"));
  TProcess process(kz.Exe(), "\"" + Media("tone.wav") + "\"", kz.dir.Path());
  HWND main = process.WaitForMainWindow();
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(kz.WaitForLog("MediaEvent: EC_COMPLETE (0, 0)")) << kz.Log();
  PostMessageA(main, WM_CLOSE, 0, 0);
  EXPECT_EQ(process.Wait(), 0);
  const std::vector<std::string> log = kz.Messages();
  EXPECT_FALSE(std::any_of(log.begin(), log.end(), [](const std::string& m) { return m.rfind("!", 0) == 0; }))
      << kz.Log();
}

// The plug-in bridge's hidden window of the process.
HWND BridgeWindow(const TProcess& process) {
  std::pair<DWORD, HWND> search{GetProcessId(process.Handle()), nullptr};
  EnumWindows(
      [](HWND wnd, LPARAM param) -> BOOL {
        auto* s = reinterpret_cast<std::pair<DWORD, HWND>*>(param);
        DWORD pid = 0;
        GetWindowThreadProcessId(wnd, &pid);
        char name[16] = {};
        GetClassNameA(wnd, name, sizeof name);
        if (pid != s->first || std::string(name) != "WA2KZ") return TRUE;
        s->second = wnd;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.second;
}

TEST(MainPlay, PlugInsAskTheOpenFilesAudioFormat) {
  // Sample rate, kbit/s and channels of the first audio stream; a file
  // without sound answers 0 to each.
  const struct {
    const char* file;
    int answers[3];
  } cases[] = {{"tone.wav", {44100, 1411, 2}}, {"tone.mp3", {44100, 128, 2}}, {"video.avi", {0, 0, 0}}};
  for (const auto& c : cases) {
    TInstallation kz(std::string("kz_winamp_") + c.file, true, PrefsWith());
    TProcess process(kz.Exe(), "\"" + Media(c.file) + "\"", kz.dir.Path());
    HWND main = process.WaitForMainWindow();
    ASSERT_NE(main, nullptr) << c.file;
    ASSERT_TRUE(kz.WaitForLog("-TPlayer.PlayFile")) << kz.Log();
    HWND bridge = BridgeWindow(process);
    ASSERT_NE(bridge, nullptr) << c.file;
    for (int what = 0; what < 3; ++what) {
      DWORD_PTR answer = 99;
      ASSERT_TRUE(SendMessageTimeoutA(bridge, WM_USER, what, 126, SMTO_NORMAL, Timeout, &answer));
      EXPECT_EQ(static_cast<int>(answer), c.answers[what]) << c.file << " " << what;
    }
    PostMessageA(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(process.Wait(), 0) << c.file;
  }
}

} // namespace

// A file's duration, content hash and last position are kept in mc.xml and
// ms.xml, and the next start reopens it where it was left.
TEST(MainPlay, RemembersTheFileAndReopensItWhereItWasLeft) {
  TInstallation kz("kz_remember", true,
                   PrefsWith("<OnDone Rewind=\"0\"/><Media MinMediaDur=\"0\"/><OnOpen SeekLastPos=\"1\"/>"));
  const std::string movie = Media("video.avi");
  {
    TProcess process(kz.Exe(), "\"" + movie + "\"", kz.dir.Path());
    HWND main = process.WaitForMainWindow();
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(WaitForCount(kz, "MediaEvent: EC_COMPLETE", 1)) << kz.Log();
    PostMessageA(main, WM_CLOSE, 0, 0);
    ASSERT_EQ(process.Wait(), 0);
  }
  const std::string cache = testsupport::ReadFile(kz.dir / "mc.xml");
  const std::string settings = testsupport::ReadFile(kz.dir / "ms.xml");
  ASSERT_NE(cache.find("<MEDIACACHE app=\"Tarvel\">"), std::string::npos) << cache;
  ASSERT_NE(cache.find("<FILE id=\"" + movie + "\""), std::string::npos) << cache;
  EXPECT_NE(cache.find("dur=\"20000000\""), std::string::npos) << cache;
  const std::size_t at = cache.find("hash64k=\"");
  ASSERT_NE(at, std::string::npos) << cache;
  const std::string hash = cache.substr(at + 9, 32);
  EXPECT_EQ(hash.find_first_not_of("0123456789ABCDEF"), std::string::npos) << hash;
  EXPECT_NE(settings.find("<MEDIA id=\"" + hash + "\""), std::string::npos) << settings;
  EXPECT_NE(settings.find("PlayPos=\"20000000\""), std::string::npos) << settings;

  TProcess again(kz.Exe(), "\"" + movie + "\"", kz.dir.Path());
  HWND main = again.WaitForMainWindow();
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(kz.WaitForLog("-TPlayer.PlayFile")) << kz.Log();
  const std::vector<std::string> opened = From(kz.Messages(), "+TPlayer.PlayFile");
  EXPECT_NE(std::find(opened.begin(), opened.end(), "= Pos(20000000), Dur(20000000)"), opened.end()) << kz.Log();
  PostMessageA(main, WM_CLOSE, 0, 0);
  EXPECT_EQ(again.Wait(), 0);
}

// A press of a global hot key reaches the player while another program's
// window is active.
TEST(MainPlay, GlobalHotKeyPausesFromAnotherWindow) {
  // "Воспроизведение / Пауза" in Windows-1251, as in the preference file.
  TInstallation kz("kz_hotkey", true,
                   PrefsWith("<OSD ShowPositionOnPause=\"1\"/><Modules><GlobalKeys enabled=\"1\"/></Modules>"
                             "<GlobalKeys><Keys Name=\"\xC2\xEE\xF1\xEF\xF0\xEE\xE8\xE7\xE2\xE5\xE4\xE5\xED\xE8\xE5 / "
                             "\xCF\xE0\xF3\xE7\xE0\" Key=\"Ctrl+Alt+Space\"/></GlobalKeys>"));
  TProcess process(kz.Exe(), "\"" + Media("seek.avi") + "\"", kz.dir.Path());
  HWND main = process.WaitForMainWindow();
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(kz.WaitForLog("-TPlayer.PlayFile")) << kz.Log();
  ASSERT_TRUE(kz.Logged("-TModule.Create(GlobalKeys)"));
  const int pausesBefore = Count(kz.Messages(), "Core.ShowOSDText(0:00:0");

  HWND other = CreateWindowExA(0, "STATIC", "other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100, nullptr,
                               nullptr, nullptr, nullptr);
  ASSERT_NE(other, nullptr);
  SetForegroundWindow(other);
  wininput::SendChord(other, {VK_CONTROL, VK_MENU, VK_SPACE});
  EXPECT_TRUE(WaitForCount(kz, "Core.ShowOSDText(0:00:0", pausesBefore + 1)) << kz.Log();
  DestroyWindow(other);

  PostMessageA(main, WM_CLOSE, 0, 0);
  EXPECT_EQ(process.Wait(), 0);
  EXPECT_TRUE(kz.Logged("-TModule.Destroy(GlobalKeys)"));
}
