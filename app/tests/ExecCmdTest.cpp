// The command executor in the test's own process: its own state (A-B
// points, subtitle shift, boss key, end-of-list actions), the toggles that
// latch buttons and write preferences and models, the playlist commands on
// a real player, and the shell's Explorer and delete through a recorder.
#include "Commands.h"
#include "ExecCmd.h"
#include "FrontEnd.h"
#include "KZCore.h"
#include "OtherGlobalVars.h"
#include "PlayList.h"
#include "PlaybackTestHost.h"
#include "Player.h"
#include "WindowRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>

namespace {

class TTestProgram final : public TCore {
public:
  explicit TTestProgram(std::vector<std::string>&) {}
};

// Notes what the shell was asked; a delete removes the file unless the
// user is to decline.
class TShellRecorder : public IShellActions {
public:
  explicit TShellRecorder(std::vector<std::string>& log) : log_(log) {}
  void OpenExplorer(const std::string& parameters) override { log_.push_back("explorer " + parameters); }
  bool DeleteToRecycleBin(const std::string& fileName) override {
    log_.push_back("delete " + fileName);
    if (WhileAsking) WhileAsking();
    if (!Decline) std::filesystem::remove(fileName);
    return true;
  }
  bool Decline = false;
  // Runs what was posted meanwhile, as the shell's question would.
  std::function<void()> WhileAsking;

private:
  std::vector<std::string>& log_;
};

class ExecCmd : public testing::Test {
protected:
  ExecCmd() {
    Host.core.ModelManager = std::make_unique<TModelManager>();
    Host.core.PlayList = std::make_unique<TPlayList>();
    auto shell = std::make_unique<TShellRecorder>(Shell);
    Recorder = shell.get();
    Window.OnUnloadFile = [this] { Host.core.FreePlayer(); };
    // The file is closed before the shell asks.
    Recorder->WhileAsking = [this] { PlayerWhileAsking = Host.core.GetPlayer() != nullptr; };
    Host.core.Exec.Shell = std::move(shell);
    for (const char* key : {"OSD.Seek.A", "OSD.Seek.B", "OSD.Seek.Off", "OSD.SubtitleShift", "Command.457",
                            "Command.458", "Common.Cancel", "OSD.RepeatOneFile.On", "OSD.RepeatOneFile.Off"})
      Host.SetText(key, key);
  }
  ~ExecCmd() override {
    Host.core.PlayList.reset();
    DirectShowHelper.reset();
    ShuffleOn = false;
    ABRepeatState = 0;
  }
  TPlayList& List() { return *Host.core.PlayList; }
  std::vector<std::string> Files() {
    std::vector<std::string> files;
    for (const auto& e : List().Entries) files.push_back(e->FileName);
    return files;
  }
  int Model(const char* name) { return Host.core.ModelManager->GetInt(name); }
  // Two real sound files in a folder of the test's own, the first playing.
  void PlayTwoFiles() {
    for (const char* f : {"a.wav", "b.wav"})
      std::filesystem::copy_file(testsupport::HostPath(PLAYLIST_FIXTURES_DIR "/") + f, media / f);
    DirectShowHelper = std::make_unique<TDirectShowHelper>();
    List().AddList({media / "a.wav", media / "b.wav"});
    List().PlayIndex(0, -1);
    ASSERT_NE(Host.core.GetPlayer(), nullptr);
    ASSERT_EQ(Host.core.GetPlayer()->FileName, media / "a.wav");
  }

  TTestCoreOf<TTestProgram> Host;
  TWindowRecorder Window;
  std::vector<std::string> Shell;
  TShellRecorder* Recorder = nullptr;
  bool PlayerWhileAsking = false;
  testsupport::TTempDir media{"exec_media"};
};

} // namespace

TEST_F(ExecCmd, NumbersWithoutACaseAreRefused) {
  for (std::int32_t id : {106, -1, 0, 49, 81, 161, 209, 270, 322, 357, 406, 459, 503})
    EXPECT_FALSE(ExecCommand(id)) << id;
  for (std::int32_t id : {50, 53, 104, 253, 314, 350, 454, 500})
    EXPECT_TRUE(ExecCommand(id)) << id; // their windows do nothing yet
  EXPECT_TRUE(Window.calls.empty());
}

TEST_F(ExecCmd, StateOfItsOwn) {
  // Without an open file A-B repeat does nothing.
  EXPECT_TRUE(ExecCommand(cmd::RepeatAB));
  EXPECT_EQ(ABRepeatState, 0);

  // The shift stops at -10; the eleventh press shows nothing. Only while
  // subtitle slot 0 is enabled.
  ExecCommand(cmd::IncreaseSubtitleShift);
  EXPECT_EQ(Host.core.Exec.SubtitleShiftCounter, 0);
  Host.core.ModelManager->Register("App.Subs.Enabled0", std::make_unique<TSInt32Model>(1));
  Host.core.ModelManager->Register("App.Subs.Shift0", std::make_unique<TSInt32Model>(0));
  for (int i = 0; i < 11; ++i) ExecCommand(cmd::IncreaseSubtitleShift);
  EXPECT_EQ(Host.core.Exec.SubtitleShiftCounter, -10);
  EXPECT_EQ(Model("App.Subs.Shift0"), -100);
  EXPECT_EQ(Host.OSD().size(), 10u);
  EXPECT_EQ(Host.OSD().back(), "OSD.SubtitleShift: -10");
  ExecCommand(cmd::DecreaseSubtitleShift);
  EXPECT_EQ(Model("App.Subs.Shift0"), -90);

  // Hibernate, then power off at the end of the list: only one stays on.
  ExecCommand(cmd::HibernateOnListDone);
  EXPECT_TRUE(List().HibernateAtListEnd);
  ExecCommand(cmd::PowerOffOnListDone);
  EXPECT_FALSE(List().HibernateAtListEnd);
  EXPECT_TRUE(List().PowerOffAtListEnd);
  ExecCommand(cmd::PowerOffOnListDone);
  EXPECT_FALSE(List().PowerOffAtListEnd);
  const std::vector<std::string> osd = Host.OSD();
  EXPECT_EQ(std::vector<std::string>(osd.end() - 3, osd.end()),
            (std::vector<std::string>{"Command.457", "Command.458", "Common.Cancel"}));

  // While the boss key hides the window, minimise does nothing.
  ExecCommand(cmd::BossKey);
  ExecCommand(cmd::Minimize);
  ExecCommand(cmd::BossKey);
  ExecCommand(cmd::Minimize);
  EXPECT_EQ(Host.core.Exec.BossKeyState, 2);
  EXPECT_EQ(std::count(Window.calls.begin(), Window.calls.end(), "ToggleMinimize"), 3);
}

TEST_F(ExecCmd, TogglesLatchButtonsAndWritePreferencesAndModels) {
  const struct {
    std::int32_t command;
    const char* pref;
    const char* model;
  } toggles[] = {{cmd::ShufflePlaylist, "Playlist.ShuffleOn", "PList.Shuffle"},
                 {cmd::Repeat, "Playlist.Repeat", "PList.Repeat"},
                 {cmd::ShowBookmarks, "Playlist.ShowBookmarks", "PList.ShowMarks"},
                 {cmd::StayOnTop, "FrontEnd.StayOnTop", "App.StayOnTop"},
                 {cmd::Mute, "FrontEnd.Mute", "Audio.Mute"}};
  for (const auto& t : toggles) {
    // The application logic registers the models.
    Host.core.ModelManager->Register(t.model, std::make_unique<TSInt32Model>(0));
    for (bool on : {true, false}) {
      ExecCommand(t.command);
      EXPECT_EQ(Window.IsButtonDown(t.command), on) << t.command;
      EXPECT_EQ(Host.core.Prefs->ReadBool(t.pref), on) << t.pref;
      EXPECT_EQ(Model(t.model), on ? 1 : 0) << t.model;
    }
  }
  EXPECT_EQ(Window.calls, (std::vector<std::string>{"ShowMarks", "HideMarks", "OnTop", "NotOnTop"}));

  // Shuffle on makes an order for the list's count; off frees it.
  for (int i = 0; i < 3; ++i) List().AddFile("http://h/" + std::to_string(i));
  ExecCommand(cmd::ShufflePlaylist);
  EXPECT_TRUE(ShuffleOn);
  ASSERT_NE(List().ShuffleOrder, nullptr);
  EXPECT_EQ(List().ShuffleOrder->Count, 3);
  ExecCommand(cmd::ShufflePlaylist);
  EXPECT_EQ(List().ShuffleOrder, nullptr);

  ExecCommand(cmd::RepeatFile);
  EXPECT_TRUE(Host.core.Prefs->ReadBool("Playlist.RepeatOneFile"));
  ExecCommand(cmd::RepeatFile);
  EXPECT_EQ(Host.OSD(), (std::vector<std::string>{"OSD.RepeatOneFile.On", "OSD.RepeatOneFile.Off"}));

  ExecCommand(cmd::VolumeUp);
  ExecCommand(cmd::VolumeUp);
  EXPECT_EQ(Window.volume, 60);
  ExecCommand(cmd::ClearPlaylist);
  EXPECT_EQ(List().Count(), 0);
}

TEST_F(ExecCmd, PlaylistCommandsOnARealPlayer) {
  PlayTwoFiles();
  Host.core.Prefs->WriteBool("Playlist.RepeatOneFile", true);
  ExecCommand(cmd::NextInPlaylist); // the user moves on also in repeat-one mode
  EXPECT_EQ(Host.core.GetPlayer()->FileName, media / "b.wav");
  EXPECT_FALSE(List().UserSkip);
  ExecCommand(cmd::PreviousInPlaylist);
  EXPECT_EQ(Host.core.GetPlayer()->FileName, media / "a.wav");

  // A-B points: B before A is swapped; the third press ends it.
  ExecCommand(cmd::RepeatAB);
  EXPECT_EQ(ABRepeatState, 1);
  RepeatPointA = 5000000;
  ExecCommand(cmd::RepeatAB);
  EXPECT_EQ(ABRepeatState, 2);
  EXPECT_LE(RepeatPointA, RepeatPointB);
  EXPECT_EQ(RepeatPointB, 5000000);
  ExecCommand(cmd::RepeatAB);
  EXPECT_EQ(ABRepeatState, 0);
  EXPECT_EQ(Host.OSD(), (std::vector<std::string>{"OSD.Seek.A", "OSD.Seek.B", "OSD.Seek.Off"}));

  ExecCommand(cmd::SetBookmark);
  EXPECT_EQ(List().Entries[0]->BookmarkCount(), 1);
}

// 159 seeks to the "PlayPos" the media settings keep for the open file's
// hash; a text that is no number seeks nowhere.
TEST_F(ExecCmd, SeekToTheRememberedPosition) {
  PlayTwoFiles();
  DirectShowHelper->Pause();
  Host.core.MediaSettings = std::make_unique<TMediaSettings>();
  CurrentFileHash = "00112233445566778899aabbccddeeff";
  TXMLNode* node = Host.core.MediaSettings->FindOrAdd(CurrentFileHash);
  const std::int64_t before = DirectShowHelper->GetPosition();
  ASSERT_LT(before, 5000000);
  node->SetAttr("PlayPos", "half");
  CurrentMediaNode = nullptr;
  ExecCommand(cmd::SeekToLastPosition);
  EXPECT_EQ(CurrentMediaNode, node);
  EXPECT_LT(DirectShowHelper->GetPosition(), 5000000);
  node->SetAttr("PlayPos", "7500000");
  ExecCommand(cmd::SeekToLastPosition);
  EXPECT_TRUE(PumpUntil([] { return DirectShowHelper->GetPosition() == 7500000; }))
      << DirectShowHelper->GetPosition();
  // A hash the settings do not know leaves no node.
  CurrentFileHash = "ffeeddccbbaa99887766554433221100";
  ExecCommand(cmd::SeekToLastPosition);
  EXPECT_EQ(CurrentMediaNode, nullptr);
  CurrentFileHash.clear();
}

TEST_F(ExecCmd, ExplorerAndTheRecycleBinTakeOnlyPlainFiles) {
  PlayTwoFiles();
  List().AddFile("http://h/\"quoted\"");
  ExecCommand(cmd::SearchFileOnDisk);
  EXPECT_EQ(Shell, std::vector<std::string>{"explorer /e,/select, \"" + media / "a.wav" + "\""});
  Shell.clear();

  // Declined: the open file is closed while the shell asks, then its entry
  // plays again; nothing is posted, to act on whatever is open by then.
  List().Entries[1]->Selected = true;
  Host.Commands.clear();
  Recorder->Decline = true;
  ExecCommand(cmd::RemoveFileFromDisk);
  EXPECT_FALSE(PlayerWhileAsking);
  ASSERT_NE(Host.core.GetPlayer(), nullptr);
  EXPECT_EQ(Host.core.GetPlayer()->FileName, media / "a.wav");
  EXPECT_EQ(List().Count(), 3);
  // Not while another file was opened meanwhile.
  Recorder->WhileAsking = [this] { List().PlayIndex(1, -1); };
  ExecCommand(cmd::RemoveFileFromDisk);
  ASSERT_NE(Host.core.GetPlayer(), nullptr);
  EXPECT_EQ(Host.core.GetPlayer()->FileName, media / "b.wav");
  Recorder->WhileAsking = nullptr;

  // Confirmed: that file's entry leaves the list, not the selected one.
  Recorder->Decline = false;
  List().PlayIndex(0, -1);
  ExecCommand(cmd::RemoveFileFromDisk);
  EXPECT_TRUE(Host.Commands.empty());
  EXPECT_EQ(Host.core.GetPlayer(), nullptr);
  EXPECT_EQ(Files(), (std::vector<std::string>{media / "b.wav", "http://h/\"quoted\""}));

  // A name holding a quote goes to neither; nor a wildcard or a folder.
  Shell.clear();
  List().SetCurrentIndex(1);
  ExecCommand(cmd::SearchFileOnDisk);
  ExecCommand(cmd::RemoveFileFromDisk);
  List().AddFile(media / "*.wav");
  List().AddFile(media.Path());
  for (int i : {2, 3}) {
    List().SetCurrentIndex(i);
    ExecCommand(cmd::RemoveFileFromDisk);
  }
  EXPECT_TRUE(Shell.empty());
  EXPECT_TRUE(std::filesystem::exists(media / "b.wav"));
}

TEST_F(ExecCmd, DriveMediaAreAppendedAndTheFirstPlaysWhenFew) {
  DirectShowHelper = std::make_unique<TDirectShowHelper>();
  const std::string a = testsupport::HostPath(PLAYLIST_FIXTURES_DIR "/a.wav");
  for (const char* f : {"1.wav", "2.wav", "notes.txt"}) std::filesystem::copy_file(a, media / f);
  const std::string folder = media.Path() + "\\";
  AddFolderMedia(folder);
  EXPECT_EQ(List().Count(), 2);
  ASSERT_NE(Host.core.GetPlayer(), nullptr);
  EXPECT_EQ(Host.core.GetPlayer()->FileName, folder + "1.wav");

  // Three into an empty list: appended, nothing plays.
  Host.core.FreePlayer();
  List().Clear();
  std::filesystem::copy_file(a, media / "3.mp3");
  AddFolderMedia(folder);
  EXPECT_EQ(List().Count(), 3);
  EXPECT_EQ(Host.core.GetPlayer(), nullptr);
}
