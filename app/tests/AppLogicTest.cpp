// The application logic in the test's own process: its models post their
// commands or act on what exists when they run, the toggles post only when
// they differ from what they mirror, linking twice and unlinking twice
// leaves nothing behind; the real open, save and folder dialogs driven by a
// helper thread; help, power-off and the DVD search.
#include "AppLogic.h"

#include "Commands.h"
#include "ExecCmd.h"
#include "KZCore.h"
#include "OtherGlobalVars.h"
#include "PlayList.h"
#include "PlaybackTestHost.h"
#include "Player.h"
#include "ShellRecorders.h"
#include "TestWaits.h"
#include "WinInput.h"
#include "WindowRecorder.h"

#include <gtest/gtest.h>
#include <commctrl.h>
#include <objbase.h>
#include <shlobj.h>

#include <atomic>
#include <filesystem>
#include <thread>

namespace {
using TProgram = TAlertNoting<TCore>;

using wininput::AnswerFileDialog;
using wininput::FindDialog;

// The text of the tree's selected folder, empty without one.
std::string CaretText(HWND tree) {
  char text[MAX_PATH] = {};
  TVITEMA item{};
  item.mask = TVIF_TEXT;
  item.hItem = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
  item.pszText = text;
  item.cchTextMax = sizeof text;
  if (!item.hItem || !SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item))) return {};
  return text;
}

// Answers the thread's folder dialog with the folder: once the dialog shows,
// its start selection is made; where it is not the folder (Wine's dialog at
// times misses a start folder it was given), the folder is chosen in the
// dialog as a user would, then OK is pressed. A dialog still up after a
// step's wait is cancelled, so a failure ends the test instead of holding it.
std::thread AnswerFolderDialog(const std::string& folder) {
  wininput::LoadDisplayDriver();
  return std::thread([thread = GetCurrentThreadId(), folder] {
    const std::string name = classlib::ExtractFileName(folder);
    const ULONGLONG deadline = GetTickCount64() + testwaits::StepMs;
    bool chosen = false;
    while (GetTickCount64() < deadline) {
      Sleep(20);
      HWND dialog = FindDialog(thread);
      HWND tree = dialog ? FindWindowExA(dialog, nullptr, WC_TREEVIEWA, nullptr) : nullptr;
      if (!tree) continue;
      if (classlib::SameText(CaretText(tree), name)) {
        PostMessageA(dialog, WM_COMMAND, IDOK, 0);
        return;
      }
      if (!chosen) SendMessageA(dialog, BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>(folder.c_str()));
      chosen = true;
    }
    ADD_FAILURE() << "the folder dialog did not select " << folder;
    if (HWND dialog = FindDialog(thread)) PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  });
}

class AppLogic : public testing::Test {
protected:
  AppLogic() {
    Host.core.ModelManager = std::make_unique<TModelManager>();
    Host.core.PlayList = std::make_unique<TPlayList>();
    Host.core.AppLogic = std::make_unique<TAppLogic>(*Host.core.ModelManager, Host.core);
    Host.core.AppLogic->Shell = std::make_unique<TShellRecorder>(Shell);
    Host.core.SystemHelper->PowerRequests = std::make_unique<TPowerRecorder>(Shell);
    for (const char* key : {"OSD.DVD.Search", "OSD.DVD.NotFound", "Core.Alert.Help"}) Host.SetText(key, key);
  }
  ~AppLogic() override {
    Host.core.AppLogic.reset();
    Host.core.PlayList.reset();
    DirectShowHelper.reset();
    ShuffleOn = false;
    ShutdownPending = false;
  }
  TAppLogic& Logic() { return *Host.core.AppLogic; }
  TModelManager& Models() { return *Host.core.ModelManager; }
  TPlayList& List() { return *Host.core.PlayList; }
  std::vector<std::string> Files() {
    std::vector<std::string> files;
    for (const auto& e : List().Entries) files.push_back(e->FileName);
    return files;
  }
  // What executing the model posted.
  std::vector<std::int32_t> Posted(const char* name) {
    Host.Commands.clear();
    Models().Execute(name);
    return Host.Commands;
  }
  // Sound files made by sox, copied into a folder of the test's own.
  void MakeSounds(const std::vector<std::string>& names) {
    for (std::size_t i = 0; i < names.size(); ++i)
      std::filesystem::copy_file(testsupport::HostPath(PLAYLIST_FIXTURES_DIR "/") + (i % 2 ? "b.wav" : "a.wav"),
                                 media / names[i]);
  }

  TTestCoreOf<TProgram> Host;
  TWindowRecorder Window;
  std::vector<std::string> Shell;
  testsupport::TTempDir media{"logic_media"};
};
} // namespace

TEST_F(AppLogic, ModelsPostTheirCommands) {
  Logic().Link();
  const struct {
    const char* name;
    std::int32_t command;
  } posts[] = {{"File.OSDInfo", cmd::FileOSDInfo},         {"Video.ScreenshotCB", cmd::CopyScreenshot},
               {"Seek.SetOE", cmd::CheckOpeningEnding},     {"Application.OpenPlayPause", cmd::PlayStop},
               {"Playback.Play", cmd::Play},                {"Playback.Stop", cmd::Stop},
               {"Playback.RealStop", cmd::UnloadFile},      {"PlayList.OpenFiles", cmd::OpenFile},
               {"PlayList.Prev", cmd::PreviousInPlaylist},  {"playlist.next", cmd::NextInPlaylist},
               {"App.Maximize", cmd::WindowFullScreen},     {"Window.FullScreen", cmd::WindowFullScreen},
               {"Window.Original", cmd::OriginalSize},      {"Player.FrameStep", cmd::FrameStep},
               {"Player.SpeedPlay", cmd::SpeedChange},      {"Player.ScreenShot", cmd::Screenshot},
               {"Application.Scheduler", cmd::PowerOffOnListDone}, {"Sound.Switch", cmd::SwitchAudioStream},
               {"Window.FileInfo", cmd::FileInfo},          {"Window.Filters", cmd::DirectShowFilters},
               {"Window.AudioProps", cmd::SoundSettings},   {"Window.VideoProps", cmd::VideoSettings},
               {"Window.SubProps", cmd::SubtitleSettings},  {"App.Minimize", cmd::Minimize},
               {"PList.Jump", cmd::JumpToFile},             {"PList.Search", cmd::SearchFileOnDisk},
               {"PList.VisShuffle", cmd::RandomizePlaylist}};
  for (const auto& p : posts) EXPECT_EQ(Posted(p.name), std::vector<std::int32_t>{p.command}) << p.name;
  for (const char* silent : {"Video.FullScreen", "GUI.Minimize"}) {
    EXPECT_NE(Models().GetModel(silent), nullptr) << silent;
    EXPECT_TRUE(Posted(silent).empty()) << silent;
  }
  EXPECT_EQ(Models().GetInt("GUI.StayOnTop"), 1);

  // The ones that act at once, on the window and the list as they are now.
  for (const char* name : {"PList.Remove", "PList.MoveUp", "PList.MoveDown", "PList.Report", "App.About"})
    Models().Execute(name);
  EXPECT_EQ(Window.calls, (std::vector<std::string>{"DeleteSelected", "MoveUp", "MoveDown", "MakeReport", "About"}));
  for (const char* f : {"http://h/b", "http://h/c", "http://h/a"}) List().AddFile(f);
  Models().Execute("PList.Sort");
  EXPECT_EQ(Files(), (std::vector<std::string>{"http://h/a", "http://h/b", "http://h/c"}));
  Models().Execute("PList.Clear");
  EXPECT_EQ(List().Count(), 0);
  Models().Execute("Application.Help");
  EXPECT_EQ(Host.Alerts, std::vector<std::string>{"Core.Alert.Help"}); // no Help folder beside the test
  Models().Execute("About.DevLink");
  Models().Execute("About.DesLink");
  EXPECT_EQ(Shell, (std::vector<std::string>{Logic().MakerSite + "?l=a", Logic().DesignerSite}));

  // Without a playlist they do nothing.
  Host.core.PlayList.reset();
  for (const char* name : {"PList.Clear", "PList.Play", "PList.Sort", "Seek.SetBookmark"}) Models().Execute(name);
}

TEST_F(AppLogic, AModelAlreadyThereKeepsItsAction) {
  struct TCounter {
    int count = 0;
    void Tick() { ++count; }
  } counter;
  Models().Register("Playback.Play", std::make_unique<TCommandModel>(MakeHandler<&TCounter::Tick>(&counter)));
  Logic().Link();
  EXPECT_TRUE(Posted("Playback.Play").empty());
  EXPECT_EQ(counter.count, 1);
  Logic().Unlink();
  EXPECT_NE(Models().GetModel("Playback.Play"), nullptr);
}

TEST_F(AppLogic, TogglesPostOnlyWhatDiffersAndTheEchoStops) {
  Host.SetPref("FrontEnd.StayOnTop", "1");
  Host.SetPref("Playlist.Repeat", "1");
  Window.down[cmd::StayOnTop] = true;
  Window.down[cmd::Repeat] = true;
  Logic().Link();
  EXPECT_EQ(Models().GetInt("App.StayOnTop"), 1);
  EXPECT_EQ(Models().GetInt("PList.Repeat"), 1);
  EXPECT_EQ(Models().GetInt("Audio.Mute"), 0);

  // Super play: set to 1 while playing posts nothing, while paused plays.
  Window.state = 1;
  Host.Commands.clear();
  Models().SetInt("App.SuperPlay", 1);
  EXPECT_TRUE(Host.Commands.empty());
  Models().SetInt("App.SuperPlay", 0);
  EXPECT_EQ(Host.Commands, std::vector<std::int32_t>{cmd::PlayStop});
  Window.state = 2;
  Host.Commands.clear();
  Models().SetInt("App.SuperPlay", 1);
  EXPECT_EQ(Host.Commands, std::vector<std::int32_t>{cmd::PlayStop});
  // Fast play is playing: put out, it pauses; lit again, nothing.
  Window.state = 3;
  Host.Commands.clear();
  Models().SetInt("App.SuperPlay", 0);
  Models().SetInt("App.SuperPlay", 1);
  EXPECT_EQ(Host.Commands, std::vector<std::int32_t>{cmd::PlayStop});

  // Repeat to the value it mirrors: nothing. Off: 263, which writes the
  // model back, and that stops there.
  Host.Commands.clear();
  Models().SetInt("PList.Repeat", 1);
  EXPECT_TRUE(Host.Commands.empty());
  Models().SetInt("PList.Repeat", 0);
  EXPECT_EQ(Host.Commands, std::vector<std::int32_t>{cmd::Repeat});
  ExecCommand(cmd::Repeat);
  EXPECT_FALSE(Window.IsButtonDown(cmd::Repeat));
  EXPECT_EQ(Host.Commands, std::vector<std::int32_t>{cmd::Repeat});

  // The user's own button press reaches the model and posts nothing more.
  const struct {
    const char* model;
    std::int32_t command;
  } toggles[] = {{"App.StayOnTop", cmd::StayOnTop}, {"Audio.Mute", cmd::Mute}, {"PList.Shuffle", cmd::ShufflePlaylist},
                 {"PList.ShowMarks", cmd::ShowBookmarks}, {"Window.PlayList", cmd::Playlist}};
  for (const auto& t : toggles) {
    const int before = Models().GetInt(t.model);
    Host.Commands.clear();
    Models().Execute(t.model); // a skin flips it
    EXPECT_EQ(Host.Commands, std::vector<std::int32_t>{t.command}) << t.model;
    if (t.command != cmd::Playlist) { // without a main window there is no playlist to show
      Host.Commands.clear();
      ExecCommand(t.command);
      EXPECT_EQ(Models().GetInt(t.model), before ? 0 : 1) << t.model;
      EXPECT_TRUE(Host.Commands.empty()) << t.model;
    }
  }
}

TEST_F(AppLogic, LinkingTwiceAndUnlinkingTwiceLeavesNothing) {
  Logic().Link();
  TModelProxy& superPlay = Models().GetProxy("App.SuperPlay");
  ASSERT_NE(superPlay.Model, nullptr);
  Logic().Link();
  EXPECT_NE(superPlay.Model, nullptr);
  EXPECT_EQ(superPlay.Model, Logic().SuperPlayModel);
  Logic().Unlink();
  Logic().Unlink();
  for (const char* name : {"App.SuperPlay", "Audio.Mute", "Window.PlayList", "App.StayOnTop", "PList.Repeat",
                           "PList.Shuffle", "PList.ShowMarks", "GUI.StayOnTop", "PList.Clear", "Playback.Play",
                           "About.DevLink", "PList.VisShuffle", "Video.FullScreen"})
    EXPECT_EQ(Models().GetModel(name), nullptr) << name;
  EXPECT_EQ(Logic().SuperPlayModel, nullptr);
}

TEST_F(AppLogic, DefaultPlaylistName) {
  EXPECT_EQ(Logic().DefaultPlaylistName(), "Playlist");
  List().AddFile("D:\\Movies\\Serial\\01.avi");
  List().AddFile("D:\\01.avi");
  List().AddFile("http://host/radio/stream.mp3");
  EXPECT_EQ(Logic().DefaultPlaylistName(), "Serial"); // no cursor: the first entry
  EXPECT_EQ(Host.OSD(), std::vector<std::string>{"Serial"});
  Window.cursor = 1;
  EXPECT_EQ(Logic().DefaultPlaylistName(), "D:\\01.avi");
  Window.cursor = 2;
  EXPECT_EQ(Logic().DefaultPlaylistName(), "");

  Host.SetPref("PlayList.GetNamesFromFileTags", "1");
  NameSeparator = " - ";
  List().Entries[0]->Name = "Artist - Title";
  List().Entries[1]->Name = "Title alone";
  Window.cursor = 0;
  EXPECT_EQ(Logic().DefaultPlaylistName(), "Artist");
  Window.cursor = 1;
  EXPECT_EQ(Logic().DefaultPlaylistName(), "Title alone");
}

TEST_F(AppLogic, OpenFilesReplacesTheListAndPlaysTheFirstChosen) {
  MakeSounds({"b.wav", "c.wav", "a.wav"});
  DirectShowHelper = std::make_unique<TDirectShowHelper>();
  List().AddFile("http://h/old");
  Host.SetPref("FrontEnd.MediaDir", media.Path() + "\\");
  std::thread answer = AnswerFileDialog("\"c.wav\" \"b.wav\" \"a.wav\"");
  ExecCommand(cmd::OpenFile);
  answer.join();
  EXPECT_EQ(Files(), (std::vector<std::string>{media / "a.wav", media / "b.wav", media / "c.wav"}));
  ASSERT_NE(Host.core.GetPlayer(), nullptr);
  EXPECT_EQ(Host.core.GetPlayer()->FileName, media / "c.wav");
  EXPECT_EQ(Host.core.Prefs->ReadString("FrontEnd.MediaDir"), media.Path() + "\\");

  // Added: appended in the dialog's order, nothing else plays.
  testsupport::TTempDir more("logic_more");
  std::filesystem::copy_file(media / "a.wav", more / "z.wav");
  std::filesystem::copy_file(media / "a.wav", more / "y.wav");
  Host.SetPref("FrontEnd.MediaDir", more.Path() + "\\");
  answer = AnswerFileDialog("\"z.wav\" \"y.wav\"");
  ExecCommand(cmd::AddFiles);
  answer.join();
  EXPECT_EQ(List().Count(), 5);
  EXPECT_EQ(Host.core.GetPlayer()->FileName, media / "c.wav");
  Host.core.FreePlayer();

  // A folder, chosen in the folder dialog, comes in with its sound files.
  TXMLNode* wav = Host.core.Prefs->Section("FileTypes").Node->AddChild("EXT");
  wav->SetAttr("id", "wav");
  wav->SetAttr("type", "A");
  Host.core.PlayList->Clear();
  Host.SetPref("FrontEnd.MediaDir", more.Path());
  answer = AnswerFolderDialog(more.Path());
  ExecCommand(cmd::AddFolder);
  answer.join();
  EXPECT_EQ(Files(), (std::vector<std::string>{more / "y.wav", more / "z.wav"}));
  EXPECT_EQ(Host.core.GetPlayer(), nullptr);
}

TEST_F(AppLogic, SaveAsTheChosenFormat) {
  for (const char* f : {"http://h/one", "http://h/two"}) List().AddFile(f);
  Host.SetPref("Playlist.PlaylistDir", media.Path() + "\\");
  const struct {
    const char* name;
    std::function<std::string()> text;
  } formats[] = {{"list.m3u", [this] { return List().M3UText(); }},
                 {"list.pls", [this] { return List().PLSText(); }},
                 {"list.kzp", [this] { return List().KZPText(media.Path() + "\\"); }}};
  for (const auto& f : formats) {
    std::thread answer = AnswerFileDialog(f.name);
    ExecCommand(cmd::SavePlaylist);
    answer.join();
    EXPECT_EQ(testsupport::ReadFile(media / f.name), f.text()) << f.name;
  }

  // A file that cannot be replaced stays as it was, and the user is told.
  Host.SetText("Error.SavePlaylist", "Not saved");
  testsupport::WriteFile(media / "kept.kzp", "kept");
  SetFileAttributesA((media / "kept.kzp").c_str(), FILE_ATTRIBUTE_READONLY);
  std::thread answer = AnswerFileDialog("kept.kzp");
  // The dialog asks whether to replace the file: yes.
  std::thread confirm([thread = GetCurrentThreadId()] {
    for (const ULONGLONG deadline = GetTickCount64() + testwaits::StepMs; GetTickCount64() < deadline;) {
      Sleep(20);
      HWND box = nullptr;
      EnumThreadWindows(
          thread,
          [](HWND wnd, LPARAM param) -> BOOL {
            if (!IsWindowVisible(wnd) || !GetDlgItem(wnd, IDYES)) return TRUE;
            *reinterpret_cast<HWND*>(param) = wnd;
            return FALSE;
          },
          reinterpret_cast<LPARAM>(&box));
      if (box) {
        PostMessageA(box, WM_COMMAND, IDYES, 0);
        return;
      }
    }
  });
  ExecCommand(cmd::SavePlaylist);
  answer.join();
  confirm.join();
  SetFileAttributesA((media / "kept.kzp").c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(testsupport::ReadFile(media / "kept.kzp"), "kept");
  EXPECT_EQ(Host.Alerts, std::vector<std::string>{"Not saved\r\n" + media / "kept.kzp"});
}

TEST_F(AppLogic, HelpAndPowerOff) {
  // Help: the language's file, else the English one, else the alert.
  const std::string help = Host.core.GetExeDir() + "Help";
  ASSERT_FALSE(classlib::DirectoryExists(help));
  ExecCommand(cmd::Help);
  EXPECT_EQ(Host.Alerts, std::vector<std::string>{"Core.Alert.Help"});
  classlib::CreateDir(help);
  testsupport::WriteFile(help + "\\english.chm", "");
  Host.SetPref("FrontEnd.Language", "German");
  ExecCommand(cmd::Help);
  std::filesystem::remove_all(help);
  EXPECT_EQ(Shell, std::vector<std::string>{help + "\\english.chm"});
  Shell.clear();

  // The count-down that ends any way but through power-off leaves nothing
  // pending; a 454 while it shows powers off at once.
  ExecCommand(cmd::PowerOff);
  EXPECT_FALSE(ShutdownPending);
  EXPECT_TRUE(Shell.empty());
  Window.whileCountdown = [] { ExecCommand(cmd::PowerOff); };
  ExecCommand(cmd::PowerOff);
  EXPECT_EQ(Shell, std::vector<std::string>{"power off"});
  EXPECT_EQ(Window.calls, (std::vector<std::string>{"Countdown", "Countdown", "CloseWindow", "CloseCountdown"}));
  EXPECT_FALSE(ShutdownPending);
}

TEST_F(AppLogic, TheDVDSearchTakesOnlyACDROMDrive) {
  // The test prefix's CD-ROM drive lies over an empty folder.
  char cdrom = 0;
  for (char d = 'C'; d <= 'Z' && !cdrom; ++d)
    if (GetDriveTypeA((std::string(1, d) + ":\\").c_str()) == DRIVE_CDROM) cdrom = d;
  ASSERT_NE(cdrom, 0) << "the prefix has no CD-ROM drive (scripts/wine-run makes one)";
  const std::string disc = std::string(1, cdrom) + ":\\VIDEO_TS";
  const std::string fixed = "C:\\VIDEO_TS"; // on a fixed drive: no disc
  std::filesystem::remove_all(disc);
  std::filesystem::create_directories(fixed);
  testsupport::WriteFile(fixed + "\\VIDEO_TS.IFO", "");
  List().AddFile("http://h/old");

  ExecCommand(cmd::PlayDVD);
  EXPECT_EQ(Host.OSD(), (std::vector<std::string>{"OSD.DVD.Search", "OSD.DVD.NotFound"}));
  EXPECT_EQ(Files(), std::vector<std::string>{"http://h/old"});

  std::filesystem::create_directories(disc);
  testsupport::WriteFile(disc + "\\VIDEO_TS.IFO", "");
  ExecCommand(cmd::PlayDVD);
  std::filesystem::remove_all(disc);
  std::filesystem::remove_all(fixed);
  EXPECT_EQ(Files(), std::vector<std::string>{disc + "\\VIDEO_TS.IFO"});
  EXPECT_EQ(Host.core.Prefs->ReadString("FrontEnd.MediaDir"), disc + "\\");
  EXPECT_EQ(Host.OSD().size(), 3u);

  // A DVD folder chosen in the folder dialog: its own VIDEO_TS.IFO, else
  // the one in VIDEO_TS below it.
  std::filesystem::create_directories(media / "VIDEO_TS");
  testsupport::WriteFile(media / "VIDEO_TS\\VIDEO_TS.IFO", "");
  Host.SetPref("FrontEnd.DVDFolder", media.Path());
  std::thread answer = AnswerFolderDialog(media.Path());
  ExecCommand(cmd::OpenDVDFolder);
  answer.join();
  EXPECT_EQ(Files(), std::vector<std::string>{media / "VIDEO_TS\\VIDEO_TS.IFO"});
  EXPECT_EQ(Host.core.Prefs->ReadString("FrontEnd.DVDFolder"), media.Path() + "\\");
}
