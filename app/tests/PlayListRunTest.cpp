// The real KZ.exe with its playlist: files of the command line play in
// turn, the end of the list ends the program, the list and its keys are
// saved at exit and come back at the next start, a save that fails leaves
// the old list file as it was, and large lists load, save and let the
// program end.
#include "KZProcess.h"
#include "SysUtils.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <memory>

using namespace kzrun;
using testsupport::ReadFile;

namespace {

std::string Fixture(const std::string& name) { return testsupport::HostPath(PLAYLIST_FIXTURES_DIR "/" + name); }

std::string PrefsWith(const std::string& more) {
  return "<?xml version=\"1.0\"?>\r\n<APP><FrontEnd Language=\"English\"/>" + more + "</APP>\r\n";
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// An extended M3U list of files that are not on this machine.
std::string MissingFilesList(int count) {
  std::string text = "#EXTM3U\r\n";
  for (int i = 0; i < count; ++i) {
    const std::string name = "Artist " + std::to_string(i) + " - Song " + std::to_string(i);
    text += "#EXTINF:60," + name + "\r\nC:\\music\\" + name + ".mp3\r\n";
  }
  return text;
}

// The entries of a KZP text: one name line each.
int KZPEntries(const std::string& text) {
  int count = 0;
  for (std::size_t at = text.find("\r\n>N "); at != std::string::npos; at = text.find("\r\n>N ", at + 1)) ++count;
  return count;
}

// Waits until the message was logged, for as long as the log keeps growing.
bool WaitForLogWhileGrowing(const TInstallation& kz, const std::string& message) {
  std::size_t size = 0;
  for (int still = 0; still < Timeout; still += 50) {
    const std::string log = kz.Log();
    if (Has(log, message)) return true;
    if (log.size() != size) still = 0;
    size = log.size();
    Sleep(50);
  }
  return false;
}

std::string Tail(const std::string& log) { return log.substr(log.size() > 3000 ? log.size() - 3000 : 0); }

bool Answers(HWND window) {
  DWORD_PTR result = 0;
  return SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, Timeout, &result) != 0;
}

} // namespace

TEST(PlayListRun, PlaysTheFilesInTurnEndsWithTheListAndRestoresIt) {
  TInstallation kz("kz_list", true, PrefsWith("<Playlist OnPlayListEnd=\"1\"/>"));
  const std::string a = Fixture("a.wav"), b = Fixture("b.wav");
  {
    TProcess process(kz.Exe(), "\"" + a + "\" \"" + b + "\"", kz.dir.Path());
    ASSERT_EQ(process.Wait(), 0) << kz.Log(); // the end of the list exits
  }
  ExpectInOrder(kz.Messages(), {"Core.LoadModules: PlayList", "+TPlayList.AddFromKZP", "-TPlayList.AddFromKZP",
                                "Core.LoadModules: Main.Initialize", "+TCore.ProcessCmdLine", "+TPlayList.AddList",
                                "-TPlayList.AddList", "Exec Play", "+TPlayer.PlayFile(" + a + ")",
                                "MediaEvent: EC_COMPLETE", "+TPlayer.PlayFile(" + b + ")", "MediaEvent: EC_COMPLETE",
                                "+Core.FreeModules", "Core.FreeModules:Main.Finalize", "Core.FreeModules:PlayList.Save",
                                "Core.Destroy:Center.FreeNIL", "-Core.Destroy"});
  const std::string kzp = ReadFile(kz.dir / "KZ.kzp");
  EXPECT_EQ(kzp, a + "\r\n>N a\r\n\r\n" + b + "\r\n>N b\r\n\r\n");
  const std::string prefs = ReadFile(kz.dir / "KZ.xml");
  EXPECT_TRUE(Has(prefs, "PlayPos=\"1\"")) << prefs;
  EXPECT_TRUE(Has(prefs, "ShuffleOn=\"0\"")) << prefs;
  EXPECT_TRUE(Has(prefs, "PlayListIdx=\"1\" FileName=\"" + b + "\"")) << prefs;

  // The next start has the list back with b current: playing plays b, the
  // last entry, and the list ends again.
  TProcess again(kz.Exe(), "", kz.dir.Path());
  HWND main = again.WaitForMainWindow();
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(kz.WaitForLog("=== Application is responsible"));
  Post(main, 101);
  ASSERT_EQ(again.Wait(), 0) << kz.Log();
  const std::vector<std::string> log = kz.Messages();
  EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& m) { return m.rfind("+TPlayer.PlayFile(", 0) == 0; }),
            1);
  ExpectInOrder(log, {"+TPlayer.PlayFile(" + b + ")", "MediaEvent: EC_COMPLETE", "Core.FreeModules:PlayList.Save"});
  EXPECT_EQ(ReadFile(kz.dir / "KZ.kzp"), kzp);
}

TEST(PlayListRun, AFailedSaveLeavesTheOldListFile) {
  TInstallation kz("kz_list_ro", true, PrefsWith("<Playlist EraseOnExit=\"1\"/>"));
  const std::string old = Fixture("a.wav") + "\r\n>N first\r\n>B 00:00:00.500 half a second\r\n\r\n";
  testsupport::WriteFile(kz.dir / "KZ.kzp", old);
  ASSERT_TRUE(SetFileAttributesA((kz.dir / "KZ.kzp").c_str(), FILE_ATTRIBUTE_READONLY));
  TProcess process(kz.Exe(), "", kz.dir.Path());
  HWND main = process.WaitForMainWindow();
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(kz.WaitForLog("=== Application is responsible"));
  Post(main, 453); // the exit erases the list, whose save then fails
  ASSERT_EQ(process.Wait(), 0) << kz.Log();
  SetFileAttributesA((kz.dir / "KZ.kzp").c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(ReadFile(kz.dir / "KZ.kzp"), old);
  const std::vector<std::string> log = kz.Messages();
  EXPECT_TRUE(std::any_of(log.begin(), log.end(),
                          [](const std::string& m) { return m.rfind("!TPlayList.SaveToKZP: ", 0) == 0; }))
      << kz.Log();
  // The keys of the last entry say the list was empty.
  EXPECT_TRUE(Has(ReadFile(kz.dir / "KZ.xml"), "PlayListIdx=\"-1\" FileName=\"\"")) << ReadFile(kz.dir / "KZ.xml");
}

TEST(PlayListRun, PostedCommandsActAndShuffleComesBack) {
  TInstallation kz("kz_list_cmds", true, PrefsWith(""));
  for (const char* f : {"a.wav", "b.wav"}) std::filesystem::copy_file(Fixture(f), kz.dir / f);
  // Names below the list's folder are stored relative to it.
  testsupport::WriteFile(kz.dir / "KZ.kzp", "a.wav\r\n>N A\r\n\r\nb.wav\r\n>N B\r\n\r\n");
  {
    TProcess process(kz.Exe(), "", kz.dir.Path());
    HWND main = process.WaitForMainWindow();
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(kz.WaitForLog("=== Application is responsible"));
    for (int command : {260, 263, 457, 250}) Post(main, command);
    ASSERT_TRUE(kz.WaitForLog("-TPlayer.PlayFile")) << kz.Log();
    Post(main, 453);
    ASSERT_EQ(process.Wait(), 0) << kz.Log();
  }
  const std::string log = kz.Log();
  EXPECT_TRUE(Has(log, "Core.ShowOSDText(Hibernate on playlist done)")) << log;
  EXPECT_TRUE(Has(log, "+TPlayer.PlayFile(" + kz.dir / "a.wav)") || Has(log, "+TPlayer.PlayFile(" + kz.dir / "b.wav)"))
      << log;
  std::string prefs = ReadFile(kz.dir / "KZ.xml");
  EXPECT_TRUE(Has(prefs, "ShuffleOn=\"1\"")) << prefs;
  EXPECT_TRUE(Has(prefs, " Repeat=\"1\"")) << prefs;
  EXPECT_EQ(ReadFile(kz.dir / "KZ.kzp"), "a.wav\r\n>N A\r\n\r\nb.wav\r\n>N B\r\n\r\n");

  // The next start switches shuffle on again through its command.
  TProcess again(kz.Exe(), "", kz.dir.Path());
  HWND main = again.WaitForMainWindow();
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(kz.WaitForLog("=== Application is responsible"));
  Post(main, 453);
  ASSERT_EQ(again.Wait(), 0);
  prefs = ReadFile(kz.dir / "KZ.xml");
  EXPECT_TRUE(Has(prefs, "ShuffleOn=\"1\"")) << prefs;
}

// Starts KZ.exe with a list of count missing files added by its command
// line; with a debug log, once it starts loading them.
void StartWithList(TInstallation& kz, std::unique_ptr<TProcess>& process, HWND& main, int count, bool logged) {
  testsupport::WriteFile(kz.dir / "list.m3u", MissingFilesList(count));
  process = std::make_unique<TProcess>(kz.Exe(), "/ADD \"" + kz.dir / "list.m3u" + "\"", kz.dir.Path());
  main = process->WaitForMainWindow();
  ASSERT_NE(main, nullptr);
  if (logged) ASSERT_TRUE(WaitForLogWhileGrowing(kz, "+TPlayList.AddList"));
}

// The list file the exit wrote holds the entries of a list of count
// missing files, the last one too.
void ExpectSavedList(const TInstallation& kz, int count) {
  const std::string kzp = ReadFile(kz.dir / "KZ.kzp");
  EXPECT_EQ(KZPEntries(kzp), count);
  const std::string last = "Artist " + std::to_string(count - 1) + " - Song " + std::to_string(count - 1);
  EXPECT_TRUE(Has(kzp, "C:\\music\\" + last + ".mp3\r\n>N " + last + "\r\n")) << Tail(kzp);
}

// A thousand entries whose files are missing load with every "+" line of
// the log closed by its "-" line; the exit then saves them all.
TEST(PlayListRun, AThousandMissingFilesLoadWithALevelLogAndAreSaved) {
  TInstallation kz("kz_list_1000", true, PrefsWith(""));
  std::unique_ptr<TProcess> process;
  HWND main = nullptr;
  ASSERT_NO_FATAL_FAILURE(StartWithList(kz, process, main, 1000, true));
  ASSERT_TRUE(WaitForLogWhileGrowing(kz, "-TPlayList.AddList")) << Tail(kz.Log());
  ASSERT_TRUE(Answers(main));
  Post(main, 453);
  ASSERT_EQ(process->Wait(), 0) << Tail(kz.Log());
  ExpectSavedList(kz, 1000);
  const std::vector<std::string> log = kz.Messages();
  EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& m) { return m[0] == '+'; }),
            std::count_if(log.begin(), log.end(), [](const std::string& m) { return m[0] == '-'; }));
  // The session's last line stands where its first did.
  const std::string text = kz.Log();
  const std::size_t last = text.rfind("]", text.rfind("= Session End ="));
  EXPECT_EQ(text.compare(last + 1, 15, "= Session End ="), 0) << Tail(text);
}

// The exit arrives as a thousand entries of the command line load: a
// plug-in asks for it as the program starts, before the load, so the first
// messages the load lets through take it. The program ends without its
// message loop and still saves the whole list.
TEST(PlayListRun, TheExitEndsALoadAndSavesTheWholeList) {
  TInstallation kz("kz_list_exit", true, PrefsWith(""));
  std::filesystem::create_directory(kz.dir / "WinAMP");
  std::filesystem::copy_file(testsupport::HostPath(WINAMP_TEST_PLUGIN), kz.dir / "WinAMP\\exit.dll");
  testsupport::WriteFile(kz.dir / "list.m3u", MissingFilesList(1000));
  SetEnvironmentVariableA("WA_INIT_COMMAND", "40001"); // the plug-ins' Exit
  TProcess process(kz.Exe(), "/ADD \"" + kz.dir / "list.m3u" + "\"", kz.dir.Path());
  SetEnvironmentVariableA("WA_INIT_COMMAND", nullptr);
  ASSERT_EQ(process.Wait(), 0) << Tail(kz.Log());
  ExpectSavedList(kz, 1000);
  ExpectInOrder(kz.Messages(), {"Core.LoadModules: WinAMP", "+TPlayList.AddList", "-TPlayList.AddList",
                                "=== Application is responsible", "+Core.FreeModules"});
}

// Ten thousand entries, without a debug log: the window answers, and the
// exit, whether it comes as they load or after, ends the program with all
// of them saved.
TEST(PlayListRun, TenThousandMissingFilesLoadAnsweringAndAreSavedAtExit) {
  TInstallation kz("kz_list_10000", false, PrefsWith(""));
  std::unique_ptr<TProcess> process;
  HWND main = nullptr;
  ASSERT_NO_FATAL_FAILURE(StartWithList(kz, process, main, 10000, false));
  ASSERT_TRUE(Answers(main));
  Post(main, 453);
  ASSERT_EQ(process->Wait(), 0);
  ExpectSavedList(kz, 10000);
}
