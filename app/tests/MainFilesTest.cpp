// The main window's screenshots and clipboard copy of a paused red film,
// its minimising to the tray and by the boss key, and the power-off
// countdown, on a real graph in the test's own process.
#include "Commands.h"
#include "ExecCmd.h"
#include "JumpToFile.h"
#include "KZCore.h"
#include "MainUnit.h"
#include "OtherGlobalVars.h"
#include "PlayList.h"
#include "PlaybackTestHost.h"
#include "Player.h"
#include "ShellRecorders.h"
#include "WinInput.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <set>
#include <thread>

#include <jpeglib.h>

// Drives a TfrMain window, wired to a test core and the global DirectShowHelper, and judges it by
// what it leaves behind: files, clipboard data, on-screen texts, alerts and noted power requests.
// The fixture lists one film, and OpenPaused brings it to a known position, so picture names and
// pixels can be predicted. The helpers read pictures back through the system and libjpeg instead
// of the program's own code. Where a call blocks in a dialog or countdown, its answer is arranged
// beforehand, by a second thread or by a timer that fires in the blocking call's own message loop.
std::string MediaFixture(const std::string& name) { return testsupport::HostPath(FRAME_FIXTURES_DIR "/" + name); }

namespace {

// The bounds leave room for colour shifts from video and JPEG coding. CLR_INVALID has all its
// bytes at 255, so it fails on green, and a picture that could not be read never passes as red.
bool IsRed(COLORREF c) { return GetRValue(c) > 200 && GetGValue(c) < 60 && GetBValue(c) < 60; }

// The centre pixel of a bitmap file as the system reads it.
COLORREF BitmapCentre(const std::string& file) {
  HBITMAP bitmap = static_cast<HBITMAP>(LoadImageA(nullptr, file.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
  if (!bitmap) return CLR_INVALID;
  BITMAP info{};
  GetObjectA(bitmap, sizeof info, &info);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  const COLORREF c = GetPixel(dc, info.bmWidth / 2, info.bmHeight / 2);
  // The bitmap has to leave the device context before it is deleted, since GDI does not delete a
  // bitmap that is still selected.
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(bitmap);
  return c;
}

// The size and centre pixel of a JPEG file, decoded by libjpeg.
struct TJPEGFacts {
  // A file that cannot be opened keeps these defaults, so the size and colour checks on it fail.
  int Width = 0, Height = 0;
  COLORREF Centre = CLR_INVALID;
};
TJPEGFacts DecodeJPEG(const std::string& file) {
  TJPEGFacts facts;
  std::FILE* f = std::fopen(file.c_str(), "rb");
  if (!f) return facts;
  jpeg_decompress_struct info{};
  jpeg_error_mgr error{};
  // The error handler must be in place before jpeg_create_decompress, which already reports its
  // own errors through it.
  info.err = jpeg_std_error(&error);
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, f);
  jpeg_read_header(&info, TRUE);
  // Set after jpeg_read_header, which fills in the defaults, and before decoding starts. It fixes
  // three bytes per pixel, on which the row buffer and the offset of the centre pixel rely.
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  facts.Width = static_cast<int>(info.output_width);
  facts.Height = static_cast<int>(info.output_height);
  std::vector<std::uint8_t> row(info.output_width * 3);
  while (info.output_scanline < info.output_height) {
    JSAMPROW rows[1] = {row.data()};
    // Compared before the read, because jpeg_read_scanlines advances output_scanline. For 48 rows
    // the centre is row 24, and for 64 columns its pixel starts at byte 32 * 3 = 96.
    const bool centre = info.output_scanline == info.output_height / 2;
    jpeg_read_scanlines(&info, rows, 1);
    const std::size_t x = info.output_width / 2 * 3;
    if (centre) facts.Centre = RGB(row[x], row[x + 1], row[x + 2]);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  std::fclose(f);
  return facts;
}

// Lists one level only, subfolders included by name, so a picture inside "red" shows up just as
// "red". A set makes the comparison independent of the directory's order.
std::set<std::string> FilesIn(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

// Waits for the thread's file dialog, notes the selected file type, then
// types the name and presses OK, or cancels with an empty name.
std::thread AnswerSaveDialog(const std::string& name, int& typeIndex) {
  return wininput::AnswerFileDialog(name, name.empty() ? IDCANCEL : IDOK, [&typeIndex](HWND dialog) {
    // The index counts from 0. It is written through the caller's reference while the dialog is
    // up, so the variable must outlive the thread and is to be read only after join().
    typeIndex = static_cast<int>(SendDlgItemMessageA(dialog, 0x470, CB_GETCURSEL, 0, 0));
  });
}

class MainFiles : public testing::Test {
protected:
  MainFiles() : shots_("shots") {
    DirectShowHelper = std::make_unique<TDirectShowHelper>();
    Host.SetPref("Video.VideoRenderer", "1");
    Host.SetPref("App.ScreenShotDir", shots_.Path());
    Host.SetPref("OnMinimize.RestorePlayback", "1");
    Host.SetText("OSD.ScreenShot", "Shot:");
    Host.SetText("OSD.Clipboard", "Copied");
    Host.core.ModelManager = std::make_unique<TModelManager>();
    Host.core.PlayList = std::make_unique<TPlayList>();
    Host.core.PlayList->AddFile(MediaFixture("red.avi"));
    Host.core.SystemHelper->PowerRequests = std::make_unique<TPowerRecorder>(Power);
    // Main keeps pointers into Host.core. Host is declared before Main and therefore destroyed
    // after it, so they stay valid for the window's whole life.
    Main.PlayerHost = &Host.core;
    Main.BossKeyState = &Host.core.Exec.BossKeyState;
  }
  // Runs while Main still exists. The film is unloaded before the helper that holds its graph
  // goes, and the tray icon and the helper, both tracked by globals, would otherwise carry over
  // into the next test.
  ~MainFiles() override {
    Main.UnloadFile();
    if (TrayIconShown) Main.RemoveTrayIcon();
    DirectShowHelper.reset();
  }
  // The red film paused at 1.234 s, with the timer off.
  void OpenPaused() {
    // With the timer off, no tick changes the state between steps. The position is in DirectShow's
    // units of 100 ns: 12340000 is 1.234 s, which gives the "0-00-01.234" in the picture names.
    Main.Play();
    ASSERT_EQ(Main.GetCurrentFileName(), MediaFixture("red.avi"));
    Main.Timer.SetEnabled(false);
    Main.Pause();
    DirectShowHelper->SeekTo(12340000);
  }

  TTestCoreOf<TAlertNoting<TCore>> Host;
  TfrMain Main;
  std::vector<std::string> Power;
  testsupport::TTempDir shots_;
};

TEST_F(MainFiles, ScreenShotsAsJPEGOrBitmapInTheirFolder) {
  OpenPaused();
  const struct {
    const char* jpeg;
    const char* related;
    std::string file; // in the screenshot folder
  } cases[] = {
      {"1", "0", "red.0-00-01.234.jpg"},
      {"0", "0", "red.0-00-01.234.bmp"},
      {"0", "1", "red\\red.0-00-01.234.bmp"},
  };
  // The JPEG case has to come first: it checks that no red.0-00-01.234.bmp is left, and the second
  // case writes a file of exactly that name to the same folder.
  for (const auto& c : cases) {
    Host.SetPref("App.ScreenShotJPEG", c.jpeg);
    Host.SetPref("Video.CreateRelatedDirectoryName", c.related);
    Main.TakeScreenShot();
    const std::string path = shots_ / c.file;
    ASSERT_TRUE(classlib::FileExists(path)) << c.file;
    // The message holds the bare file name even when the picture went into the related subfolder.
    EXPECT_EQ(Host.OSD().back(), "Shot: " + classlib::ExtractFileName(path));
    if (std::string(c.jpeg) == "1") {
      const TJPEGFacts jpeg = DecodeJPEG(path);
      EXPECT_EQ(jpeg.Width, 64);
      EXPECT_EQ(jpeg.Height, 48);
      EXPECT_TRUE(IsRed(jpeg.Centre)) << std::hex << jpeg.Centre;
      EXPECT_FALSE(classlib::FileExists(classlib::ChangeFileExt(path, ".bmp"))) << "deleted once the JPEG is written";
    } else {
      EXPECT_TRUE(IsRed(BitmapCentre(path))) << c.file;
    }
  }
  EXPECT_EQ(FilesIn(shots_.Path()), (std::set<std::string>{"red", "red.0-00-01.234.bmp", "red.0-00-01.234.jpg"}));
  // PlayState is 2 while paused and 1 while playing.
  EXPECT_EQ(Main.PlayState, 2) << "the film stays paused";
}

// A screenshot that cannot be written names the picture of the chosen
// format: its folder cannot be made, a file stands in its place.
TEST_F(MainFiles, AFailedScreenShotNamesThePictureOfTheChosenFormat) {
  OpenPaused();
  Host.SetText("Error.ScreenShot", "Not saved:");
  // With this value the error arrives among the OSD texts, where the loop looks for it.
  Host.SetPref("OSD.Info.AlertMsg", "1");
  Host.SetPref("Video.CreateRelatedDirectoryName", "1");
  testsupport::WriteFile(shots_ / "red", "a file where the folder would be");
  for (const auto& [jpeg, name] : {std::pair{"1", "red.0-00-01.234.jpg"}, std::pair{"0", "red.0-00-01.234.bmp"}}) {
    Host.SetPref("App.ScreenShotJPEG", jpeg);
    Main.TakeScreenShot();
    EXPECT_EQ(Host.OSD().back(), std::string("Not saved:\r\n") + name);
  }
  // Neither attempt leaves a picture or an intermediate bitmap; what remains is the blocking file.
  EXPECT_EQ(FilesIn(shots_.Path()), std::set<std::string>{"red"});
}

TEST_F(MainFiles, ClipboardTakesTheFrameAndLeavesTheUsersFiles) {
  OpenPaused();
  const std::string docs = Host.core.SystemHelper->GetMyDocumentsDir();
  std::filesystem::create_directories(docs);
  // Bears the film's own base name, so a temporary bitmap simply named after the film would
  // overwrite it. The listing below is taken afterwards and thus includes it.
  testsupport::WriteFile(docs + "red.bmp", "the user's own");
  const std::set<std::string> before = FilesIn(docs);
  Main.CopyFrameToClipboard();
  EXPECT_EQ(testsupport::ReadFile(docs + "red.bmp"), "the user's own");
  EXPECT_EQ(FilesIn(docs), before) << "the temporary bitmap is gone";
  std::filesystem::remove(docs + "red.bmp");
  EXPECT_EQ(Host.OSD().back(), "Copied");

  ASSERT_TRUE(OpenClipboard(Main.Handle()));
  // The handle stays the clipboard's property: it is locked and unlocked here but not freed.
  HANDLE data = GetClipboardData(CF_DIB);
  ASSERT_NE(data, nullptr);
  const auto* header = static_cast<const BITMAPINFOHEADER*>(GlobalLock(data));
  EXPECT_EQ(header->biWidth, 64);
  EXPECT_EQ(std::abs(header->biHeight), 48);
  ASSERT_GE(header->biBitCount, 24);
  // The pixels follow the header, after three 4-byte colour masks when the format is BI_BITFIELDS.
  // At 24 or more bits per pixel no palette is expected in between.
  const std::uint8_t* pixels = reinterpret_cast<const std::uint8_t*>(header) + header->biSize +
                               (header->biCompression == BI_BITFIELDS ? 12 : 0);
  // Rows are padded to a multiple of 4 bytes: 64 pixels take 192 bytes at 24 bits and 256 at 32.
  const std::size_t stride = (64 * header->biBitCount / 8 + 3) / 4 * 4;
  // Row 24 of 48 lies at the middle whether the rows run bottom-up or top-down. At 24 bits the
  // offset is 24 * 192 + 32 * 3 = 4704. The bytes are in the order blue, green, red, hence the
  // reversed indexes below.
  const std::uint8_t* centre = pixels + 24 * stride + 32 * header->biBitCount / 8;
  EXPECT_TRUE(IsRed(RGB(centre[2], centre[1], centre[0])));
  GlobalUnlock(data);
  CloseClipboard();
}

TEST_F(MainFiles, TrayRoundTripAndBossKey) {
  Main.MinimizeToTray = true;
  Main.Show();
  Main.AddTrayIcon();
  EXPECT_TRUE(TrayIconShown);
  EXPECT_EQ(Main.TrayIconData.cbSize, NOTIFYICONDATAA_V1_SIZE);
  EXPECT_EQ(std::string(Main.TrayIconData.szTip).rfind("Tarvel ", 0), 0u);
  EXPECT_EQ(Main.TrayIconData.uCallbackMessage, 0x8000u);
  // The first version of the icon structure has room for 64 characters with the terminating zero,
  // so 100 are cut to 63.
  Main.SetTrayTip(std::string(100, 'x'));
  EXPECT_EQ(std::string(Main.TrayIconData.szTip), std::string(63, 'x'));

  // A left click on the tray icon hides the window there, and another
  // brings it back.
  for (bool hidden : {true, false}) {
    // The click is posted, so it takes effect only while PumpUntil runs the message loop.
    PostMessageA(Main.Handle(), WM_TRAYICON, 0, WM_LBUTTONUP);
    ASSERT_TRUE(PumpUntil([&] { return Main.Visible() != hidden; })) << hidden;
    EXPECT_EQ(Main.IsMinimized(), hidden);
    EXPECT_EQ(MinimizedToTray, hidden);
    EXPECT_TRUE(TrayIconShown);
  }

  // The boss key also takes the tray icon away and pauses the film, and
  // brings back icon, tool window and playback; minimising waits meanwhile.
  Main.Play();
  Main.Timer.SetEnabled(false);
  classlib::TForm tool;
  tool.Show();
  // Registers the local form as a tool window, so the boss key hides and restores it along with
  // the main window.
  Main.ToolWindows.Window[TToolWindows::Codecs] = &tool;
  ExecCommand(cmd::BossKey);
  EXPECT_FALSE(Main.Visible());
  EXPECT_FALSE(tool.Visible());
  EXPECT_FALSE(TrayIconShown);
  EXPECT_EQ(Main.PlayState, 2);
  ExecCommand(cmd::Minimize);
  EXPECT_FALSE(Main.Visible());
  ExecCommand(cmd::BossKey);
  EXPECT_TRUE(Main.Visible());
  EXPECT_TRUE(tool.Visible());
  EXPECT_TRUE(TrayIconShown);
  EXPECT_EQ(Main.PlayState, 1);
  EXPECT_EQ(Host.core.Exec.BossKeyState, 2);

  // Without the tray the boss key hides the window without making it
  // iconic; command 205 makes it iconic.
  Main.MinimizeToTray = false;
  ExecCommand(cmd::BossKey);
  EXPECT_FALSE(Main.Visible());
  EXPECT_FALSE(IsIconic(Main.Handle()));
  ExecCommand(cmd::BossKey);
  EXPECT_TRUE(Main.Visible());
  ExecCommand(cmd::Minimize);
  EXPECT_TRUE(IsIconic(Main.Handle()));
  EXPECT_TRUE(Main.IsMinimized());
  // The command toggles: given again, it restores the window.
  ExecCommand(cmd::Minimize);
  EXPECT_FALSE(IsIconic(Main.Handle()));
  // The form is a local that dies before Main does, so its pointer must not stay in the table.
  Main.ToolWindows.Window[TToolWindows::Codecs] = nullptr;
}

TEST_F(MainFiles, AToolWindowFreedWhileTheBossKeyHidesItIsNotShownAgain) {
  Main.Show();
  Main.ShowJumpToFile();
  ASSERT_TRUE(frJumpToFile);
  ASSERT_TRUE(frJumpToFile->Visible());
  ExecCommand(cmd::BossKey);
  ASSERT_FALSE(frJumpToFile->Visible());
  // Freed meanwhile (as a window that frees itself on closing).
  classlib::Application.RemoveComponent(*frJumpToFile).reset();
  ASSERT_EQ(frJumpToFile, nullptr);
  ExecCommand(cmd::BossKey);
  EXPECT_TRUE(Main.Visible());
  // Searching by class also finds hidden windows, so this shows that none was made again, not
  // merely that none is visible.
  EXPECT_EQ(FindWindowA("TfrJumpToFile", nullptr), nullptr);
  // A window made again is hidden and shown with the main window.
  Main.ShowJumpToFile();
  ASSERT_TRUE(frJumpToFile);
  ExecCommand(cmd::BossKey);
  EXPECT_FALSE(frJumpToFile->Visible());
  ExecCommand(cmd::BossKey);
  EXPECT_TRUE(frJumpToFile->Visible());
  classlib::Application.RemoveComponent(*frJumpToFile).reset();
}

TEST_F(MainFiles, CountdownTicksToTheFrontAndPowersOffOnTheTickAfterShutdownNow) {
  // Only the first %d is replaced by the seconds. The remaining percent signs must come through as
  // plain text, which shows that the configured text is not used as a format string with missing
  // arguments.
  Host.SetText("Shutdown.Warning", "Off in %d s (100%s %n %d)");
  int powerOffs = 0;
  TfrShutdown form;
  form.Timer.SetEnabled(false); // the test ticks
  form.OnShutdownNow = [&powerOffs] { ++powerOffs; };
  form.Show();
  const auto label = [&form] { return form.lbShutdown.Caption(); };
  EXPECT_EQ(label(), "Off in 30 s (100%s %n %d)");
  EXPECT_TRUE(GetWindowLongA(form.Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST);
  classlib::TForm other;
  other.Show();
  // Puts another window in front, so that the tick bringing the countdown forward can be observed.
  SetForegroundWindow(other.Handle());
  form.TimerTimer();
  EXPECT_EQ(label(), "Off in 29 s (100%s %n %d)");
  EXPECT_EQ(GetForegroundWindow(), form.Handle());

  // SendMessage returns once the click has been handled, so the count checked next already
  // reflects it.
  SendMessageA(form.bbShutdown.Handle(), BM_CLICK, 0, 0);
  EXPECT_EQ(powerOffs, 0) << "not before the next tick";
  form.TimerTimer();
  EXPECT_EQ(powerOffs, 1);
  EXPECT_FALSE(form.Timer.Enabled());

  TfrShutdown cancelled;
  cancelled.OnShutdownNow = [&powerOffs] { ++powerOffs; };
  cancelled.Show();
  // Set by hand so that its clearing by the Cancel button can be seen.
  ShutdownPending = true;
  SendMessageA(cancelled.btCancel.Handle(), BM_CLICK, 0, 0);
  EXPECT_FALSE(ShutdownPending);
  EXPECT_FALSE(cancelled.Visible());
  EXPECT_EQ(powerOffs, 1);
}

TEST_F(MainFiles, ShutdownNowFromTheMainWindowsCountdownStopsAndPowersOff) {
  Main.Show();
  Main.Play();
  // Presses "Shutdown now!" once the countdown shows.
  classlib::TTimer presser;
  presser.SetInterval(50);
  // ShowShutdownCountdown does not return while the countdown runs, so the press has to come from
  // a timer served by its message loop. The timer is switched off before the click, so a tick
  // during its handling cannot press again.
  presser.SetOnTimer([&](classlib::TObject*) {
    if (Main.frShutdown && Main.frShutdown->Visible()) {
      presser.SetEnabled(false);
      SendMessageA(Main.frShutdown->bbShutdown.Handle(), BM_CLICK, 0, 0);
    }
  });
  const auto start = std::chrono::steady_clock::now();
  Main.ShowShutdownCountdown();
  // Far less than the 30 s a countdown starts from, so it was the button and not the expiry that
  // ended it.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(Power, std::vector<std::string>{"power off"});
  EXPECT_EQ(Host.core.GetPlayer(), nullptr);
  EXPECT_FALSE(Main.Visible()) << "the main window closed";
  EXPECT_EQ(Main.frShutdown, nullptr);
}

// The filters of the program's graph.
int FilterCount() {
  Microsoft::WRL::ComPtr<IEnumFilters> filters;
  // Without a graph the count is 0, the same as for an empty one.
  if (!DirectShowHelper->Graph || FAILED(DirectShowHelper->Graph->EnumFilters(&filters))) return 0;
  int count = 0;
  for (Microsoft::WRL::ComPtr<IBaseFilter> f; filters->Next(1, &f, nullptr) == S_OK; f.Reset()) ++count;
  return count;
}

TEST_F(MainFiles, AnExtraSoundFileJoinsTheOpenFilesGraph) {
  Host.SetText("Core.Alert.OpenError", "Cannot open");
  Main.Show();
  OpenPaused();
  const int videoOnly = FilterCount();
  const std::string sound = testsupport::HostPath(MEDIA_FIXTURES_DIR "/tone.wav");
  int typeIndex = -1;
  // OpenSoundFile blocks in its dialog, so the answering thread must be started before the call
  // and joined after it.
  std::thread answer = AnswerSaveDialog(sound, typeIndex);
  Main.OpenSoundFile();
  answer.join();
  EXPECT_GT(FilterCount(), videoOnly) << "the sound's source and renderer";
  ASSERT_NE(Host.core.FileModels.Audio, nullptr);
  EXPECT_EQ(Host.core.Prefs->ReadString("FrontEnd.SoundDir"), classlib::ExtractFilePath(sound));
  EXPECT_TRUE(Host.Alerts.empty());

  const std::string junk = shots_ / "junk.xyz";
  testsupport::WriteFile(junk, "not a sound");
  // The thread variable can be reused because it has been joined; assigning to one still joinable
  // would terminate the program.
  answer = AnswerSaveDialog(junk, typeIndex);
  Main.OpenSoundFile();
  answer.join();
  // Exactly one alert, so the valid sound file before it raised none.
  EXPECT_EQ(Host.Alerts, std::vector<std::string>{"Cannot open " + junk});
}

TEST_F(MainFiles, ReportDialogPreselectsTheSecondTemplateAndWritesThroughIt) {
  const std::string folder = Host.core.GetExeDir() + "Report";
  std::filesystem::create_directories(folder);
  // A template's first line names its file type and the rest is the body, with either kind of line
  // end. The word "never" would show up in the report if this template were used instead of the
  // second.
  testsupport::WriteFile(folder + "\\a.txt", "*.csv\r\n%EntryStart%never%EntryEnd%");
  testsupport::WriteFile(folder + "\\b.txt", "Text (*.txt)\n%EntryStart%%No%:%FileName%;%EntryEnd%n=%TotalFilesNumber%");
  std::vector<std::string> opened;
  Main.ReportOpener = std::make_unique<TShellRecorder>(opened);
  Main.Show();
  Host.SetPref("Playlist.ReportDir", shots_.Path());

  int typeIndex = -1;
  std::thread answer = AnswerSaveDialog("", typeIndex);
  // A leftover value, so that the reset to 0 is visible even though the dialog is cancelled.
  ReportTotalSize = 7;
  Main.MakeReport();
  answer.join();
  EXPECT_EQ(typeIndex, 2) << "the third filter: the second template";
  EXPECT_TRUE(opened.empty());
  EXPECT_EQ(ReportTotalSize, 0);
  EXPECT_EQ(Host.core.Prefs->ReadString("Playlist.ReportDir"), shots_.Path());

  // The grid's row follows the entries written, scrolled into view, and
  // stays on the last; the cursor's entry does not move.
  Main.ShowPlayList(true);
  TPlayGrid& grid = Main.PlaylistGrid;
  // Lets the same path be listed more than once, which the loop below needs to fill the list.
  Host.SetPref("Playlist.AddDoublet", "1");
  std::string expected;
  int count = 1;
  // Starts from 1 for the film the fixture added and ends three entries past what the grid can
  // show. With 10 visible rows, count becomes 13, the cursor row ends at 12 and the top row at 3.
  for (; count < grid.VisibleRows() + 3; ++count) Host.core.PlayList->AddFile(MediaFixture("red.avi"));
  for (int i = 1; i <= count; ++i) expected += std::to_string(i) + ":red.avi;";
  grid.Model.CursorEntry = 0;
  answer = AnswerSaveDialog(shots_ / "out", typeIndex);
  Main.MakeReport();
  answer.join();
  std::filesystem::remove_all(folder);
  // The report begins with the UTF-8 byte order mark, and its entries run together because the
  // template has no line break between its entry marks. The typed name is used as it is, with no
  // extension added.
  EXPECT_EQ(testsupport::ReadFile(shots_ / "out"), "\xEF\xBB\xBF" + expected + "n=" + std::to_string(count));
  EXPECT_EQ(grid.Model.CursorRow, count - 1);
  EXPECT_EQ(grid.TopRow, count - grid.VisibleRows());
  EXPECT_EQ(grid.Model.CursorEntry, 0);
  EXPECT_EQ(opened, std::vector<std::string>{shots_ / "out"});
  EXPECT_EQ(Host.core.Prefs->ReadString("Playlist.ReportDir"), classlib::IncludeTrailingPathDelimiter(shots_.Path()));
}

} // namespace
