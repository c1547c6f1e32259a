// Opening, playing and closing files through the player, with doubles of
// the core and the main window.
#include "GraphRender.h"
#include "GraphLog.h"
#include "Player.h"
#include "PlaybackTestHost.h"
#include "ProgramWaits.h"
#include "TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <optional>
#include <set>

using testing::Contains;
using testing::ElementsAre;

namespace {

// Runs the player on small media files and checks what the user would see: alerts, OSD texts,
// captions, play states and the picture itself. The fixture puts the test core in place first,
// then the window double, then the helper in the global DirectShowHelper, so the player finds all
// three. A test makes a TPlayer from the helper and Services, calls PlayFile, pumps messages with
// PumpUntil where it waits for the end of the media, and reads the results from the doubles. The
// helper is shared with the player, so a test can look at the graph or change its control while
// the player lives.
class Player : public testing::Test {
protected:
  Player() : Helper(*(DirectShowHelper = std::make_unique<TDirectShowHelper>())) {
    Host.SetPref("Video.VideoRenderer", "1");
    Services.ShowCodecLink = [this](const std::string& text) { CodecLinks.push_back(text); };
  }
  // The helper goes in the destructor's body, while Host and Window still stand; the members are
  // destroyed after it. The reference Helper is dead from here on.
  ~Player() override { DirectShowHelper.reset(); }

  TTestCore Host;
  TTestWindow Window;
  TDirectShowHelper& Helper;
  TPlayerServices Services;
  std::vector<std::string> CodecLinks;
};

TEST_F(Player, MissingFileIsReportedAndNothingOpens) {
  // The name is made without a file behind it. The report joins the host's texts "File " and " not
  // found" around the quoted name.
  const std::string name = MediaFixture("nothere.avi");
  {
    TPlayer player(Helper, Services);
    player.PlayFile(name);
    EXPECT_FALSE(Helper.Graph);
    EXPECT_EQ(player.FileName, "");
  }
  // With this preference the report goes to the OSD and not to an alert. The first run gave the
  // one alert, the second gives the one OSD text, so both lists hold the message exactly once.
  Host.SetPref("OSD.Info.AlertMsg", "1");
  TPlayer(Helper, Services).PlayFile(name);
  const std::string message = "File \"" + name + "\" not found";
  EXPECT_THAT(Host.Alerts, ElementsAre(message));
  EXPECT_THAT(Host.OSD(), ElementsAre(message));
}

TEST_F(Player, FileThatCannotBeRenderedIsReportedInTheProgramsWords) {
  for (const char* file : {"damaged.avi", "unknown.xyz"}) {
    // The host gathers alerts for the whole test; cleared here, the list shows that each file
    // gives exactly one report.
    Host.Alerts.clear();
    CodecLinks.clear();
    TPlayer player(Helper, Services);
    player.PlayFile(MediaFixture(file));
    EXPECT_THAT(Host.Alerts, ElementsAre("Cannot render the file\r\n" + MediaFixture(file))) << file;
    EXPECT_THAT(CodecLinks, ElementsAre("")) << "the report gets the builder's failure text";
    EXPECT_FALSE(Helper.Graph) << file;
    EXPECT_FALSE(player.Builder) << file;
    EXPECT_FALSE(Window.ControlsEnabled);
  }
  Host.SetPref("OSD.Info.AlertMsg", "1");
  Host.Alerts.clear();
  TPlayer(Helper, Services).PlayFile(MediaFixture("damaged.avi"));
  EXPECT_TRUE(Host.Alerts.empty());
  // OSD() reads the whole session log, so the last entry is the one that counts. The line break
  // inside the message does not cut it short, as OSD() ends a text at a closing bracket followed
  // by a line break.
  EXPECT_EQ(Host.OSD().back(), "Cannot render the file\r\n" + MediaFixture("damaged.avi"));
}

// The graph's control with its Pause or its Run failing, as a filter that
// cannot start makes it fail on Windows (Wine's graph passes over such a
// filter). Live counts the objects not yet released.
class TFailingControl final : public IMediaControl {
public:
  // The control in place of inner, held by the returned reference alone.
  static Microsoft::WRL::ComPtr<IMediaControl> Over(Microsoft::WRL::ComPtr<IMediaControl> inner, bool failRun) {
    // The count starts at 0 and ComPtr adds the first reference when it takes the raw pointer, so
    // the object dies with its last holder.
    return Microsoft::WRL::ComPtr<IMediaControl>(new TFailingControl(std::move(inner), failRun));
  }
  ~TFailingControl() { --Live; }
  inline static int Live = 0;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    // Other interfaces come from the wrapped control itself, with its own reference count, so
    // seeking, events and the like work as without the double.
    if (iid != IID_IUnknown && iid != IID_IDispatch && iid != IID_IMediaControl) return inner_->QueryInterface(iid, object);
    *object = static_cast<IMediaControl*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The count is kept in a local, since the member is gone once the object has deleted itself.
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override { return inner_->GetTypeInfoCount(count); }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override {
    return inner_->GetTypeInfo(index, lcid, info);
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override {
    return inner_->GetIDsOfNames(iid, names, count, lcid, ids);
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                                   EXCEPINFO* exception, UINT* argument) override {
    return inner_->Invoke(id, iid, lcid, flags, params, result, exception, argument);
  }
  // Exactly one of Run and Pause fails, chosen by failRun_; the other reaches the real graph. With
  // failRun_ true, pausing works and the failure comes at the later step.
  HRESULT STDMETHODCALLTYPE Run() override { return failRun_ ? E_FAIL : inner_->Run(); }
  HRESULT STDMETHODCALLTYPE Pause() override { return failRun_ ? inner_->Pause() : E_FAIL; }
  // Stop still works, so the player can close a graph whose start failed.
  HRESULT STDMETHODCALLTYPE Stop() override { return inner_->Stop(); }
  HRESULT STDMETHODCALLTYPE GetState(LONG timeout, OAFilterState* state) override {
    return inner_->GetState(timeout, state);
  }
  HRESULT STDMETHODCALLTYPE RenderFile(BSTR name) override { return inner_->RenderFile(name); }
  HRESULT STDMETHODCALLTYPE AddSourceFilter(BSTR name, IDispatch** filter) override {
    return inner_->AddSourceFilter(name, filter);
  }
  HRESULT STDMETHODCALLTYPE get_FilterCollection(IDispatch** collection) override {
    return inner_->get_FilterCollection(collection);
  }
  HRESULT STDMETHODCALLTYPE get_RegFilterCollection(IDispatch** collection) override {
    return inner_->get_RegFilterCollection(collection);
  }
  HRESULT STDMETHODCALLTYPE StopWhenReady() override { return inner_->StopWhenReady(); }

private:
  TFailingControl(Microsoft::WRL::ComPtr<IMediaControl> inner, bool failRun)
      : inner_(std::move(inner)), failRun_(failRun) {
    ++Live;
  }
  Microsoft::WRL::ComPtr<IMediaControl> inner_;
  const bool failRun_;
  // Starts at 0, not 1: an owner that attached the raw pointer without AddRef would break the
  // count.
  std::atomic<ULONG> references_{0};
};

// A file whose graph does not render, or does not pause or run at its
// start, does not open: it is reported, closed, and the window shows no
// file, though Play was pressed while the report was up.
TEST_F(Player, AFileWhoseGraphDoesNotStartIsReportedAndShowsNoFile) {
  // Each case stops the opening at a later step: rendering, pausing, running.
  const struct {
    const char* what;
    const char* file;
    std::optional<bool> failRun; // the graph's Run fails, else its Pause; none: neither
  } cases[] = {
      {"not rendered", "damaged.avi", std::nullopt},
      {"not paused", "video.avi", false},
      {"not run", "video.avi", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Host.Alerts.clear();
    Window.PlayStates.clear();
    TPlayerServices services = Services;
    // The hook is called during the opening, when Helper.MediaControl is already set, and so can
    // swap the control before the graph is started.
    services.CreateVideoModel = [&] {
      // This tests whether failRun holds a value, not what the value is: false still puts in the
      // double, with Pause failing. Only nullopt leaves the graph's own control.
      if (c.failRun) Helper.MediaControl = TFailingControl::Over(Helper.MediaControl, *c.failRun);
    };
    // The hook needs the player, but the services are made before it, so it reaches the player
    // through this pointer, filled in once the player exists.
    const TPlayer* shown = nullptr;
    services.ShowCodecLink = [&shown](const std::string&) {
      // Presses Play while the report is up. The request goes to the opening under way, if there
      // is one, and must not bring the failed file back.
      if (TOpening* opening = shown ? shown->Opening() : nullptr) opening->Ask(TOpeningAsk::Play);
    };
    TPlayer player(Helper, services);
    shown = &player;
    player.PlayFile(MediaFixture(c.file));
    EXPECT_THAT(Host.Alerts, ElementsAre("Cannot render the file\r\n" + MediaFixture(c.file)));
    EXPECT_FALSE(Helper.Graph);
    EXPECT_EQ(player.FileName, "");
    EXPECT_FALSE(Window.ControlsEnabled);
    // back() on an empty vector is undefined, so the test stops here if no state was shown.
    ASSERT_FALSE(Window.PlayStates.empty());
    EXPECT_EQ(Window.PlayStates.back(), 0);
  }
  // Each round's player is gone by now, so a count above 0 would mean that someone still holds a
  // replaced control.
  EXPECT_EQ(TFailingControl::Live, 0) << "the graph's control was not released";
}

// The debug log comes back to the level it had once a file has opened
// with its graph logged, and once the player has closed it: no level is
// left open with each file. Closed, the window names it no more.
TEST_F(Player, AnOpeningLeavesTheLogAtTheLevelItFoundIt) {
  Services.GraphAsText = [](IGraphBuilder* graph) { return TDSGraphLogger().GraphAsText(graph); };
  {
    // The block frees the player before the log is read, so the lines of its closing are in the
    // log too.
    TPlayer player(Helper, Services);
    player.PlayFile(MediaFixture("tone.wav"));
    ASSERT_EQ(player.FileName, MediaFixture("tone.wav"));
  }
  EXPECT_EQ(Window.FormTitle, "Tarvel") << "the closed file is still named";
  // A marker written after the player is gone: its indent shows the level the log was left at.
  Log("+Level");
  const std::string log = Host.LogText();
  // Gives the number of characters between the stamp's closing bracket and the message, which is
  // its level's indent. With the bracket at 10 and the message at 13 it is 13 - 10 - 1 = 2. A
  // message that is not in the log gives npos.
  const auto indentOf = [&](const std::string& message) {
    const std::size_t at = log.find(message);
    if (at == std::string::npos) return std::string::npos;
    const std::size_t stamp = log.rfind(']', at);
    return at - stamp - 1;
  };
  EXPECT_NE(log.find("[FLT:] "), std::string::npos) << "the graph was logged";
  EXPECT_EQ(indentOf("-TPlayer.PlayFile"), indentOf("+TPlayer.PlayFile(")) << log;
  EXPECT_EQ(indentOf("+Level"), indentOf("+TPlayer.PlayFile(")) << log;
}

TEST_F(Player, PlaysToTheEndThenPausesRewindsAndTellsTheOwner) {
  // Declared before the player, so the counter outlives the callback that refers to it.
  int done = 0;
  TPlayer player(Helper, Services);
  player.OnDone = [&] { ++done; };
  Host.SetPref("OnDone.Rewind", "1");
  player.PlayFile(MediaFixture("tone.wav"));

  EXPECT_EQ(player.FileName, MediaFixture("tone.wav"));
  EXPECT_THAT(Window.Captions, Contains("---> tone.wav")) << "progress marks and the name while opening";
  EXPECT_EQ(Window.Caption, "tone.wav");
  EXPECT_EQ(Window.FormTitle, "tone.wav - Tarvel");
  EXPECT_TRUE(Window.ControlsEnabled);
  EXPECT_TRUE(Window.TimerEnabled);
  // Durations are in units of 100 ns, so this is one second, give or take 0.05 s.
  EXPECT_NEAR(Window.SeekMax, 10000000, 500000);
  // Shown playing from the opening's start, and playing once it opened.
  EXPECT_THAT(Window.PlayStates, ElementsAre(1, 1));
  // Starts as stopped, so a failed GetState cannot pass for running. The timeout lets a state
  // change still under way finish.
  OAFilterState running = State_Stopped;
  Helper.MediaControl->GetState(testwaits::StepMs, &running);
  EXPECT_EQ(running, State_Running);
  EXPECT_TRUE(Helper.HasAudio);
  EXPECT_EQ(Helper.FrameDuration, 400000) << "no video: 25 frames a second";

  // The end of the media reaches the player through the message queue, so it is heard only while
  // messages are pumped.
  EXPECT_TRUE(PumpUntil([&] { return done > 0; }));
  EXPECT_EQ(done, 1);
  OAFilterState state;
  Helper.MediaControl->GetState(testwaits::StepMs, &state);
  EXPECT_EQ(state, State_Paused);
  // Wine reports the end while the completion stands; stopped, it tells
  // where the rewind put the stream.
  Helper.Stop();
  EXPECT_EQ(player.GetPosition(), 0);

  Host.SetPref("OnDone.Rewind", "0");
  player.PlayFile(MediaFixture("tone.wav"));
  // The counter goes on from the first file, so the second end makes it 2.
  EXPECT_TRUE(PumpUntil([&] { return done > 1; }));
  Helper.Stop();
  // Without the rewind the position stays near the end of the one-second tone; anything past 0.5 s
  // shows that it was not put back to 0.
  EXPECT_GT(player.GetPosition(), 5000000) << "no rewind";
}

TEST_F(Player, TheOwnerFreesThePlayerFromItsEndOfMediaAndOpensTheNext) {
  // As the playlist does: the end of each file frees its player, then a new
  // one opens the next file; the callbacks of the freed player must outlive
  // their own calls.
  testsupport::TCallProbes probes;
  std::unique_ptr<TPlayer> player;
  int opened = 0;
  // Held in a named std::function so that the end-of-media callback can call it again.
  std::function<void()> openNext = [&] {
    // The old player must go before the new one is made. A plain assignment would build the new
    // one first, and freeing the old one afterwards would clear the helper's completion handler,
    // as checked further down.
    player.reset();
    player = std::make_unique<TPlayer>(Helper, Services);
    // The probe lives inside the closure and is destroyed with it. Here the player, and OnDone
    // with it, is freed while OnDone is still running, and Freed must stay 0.
    player->OnDone = [&, probe = testsupport::TCallProbe(probes)] {
      probe.Run([&] {
        // The call below makes opened 1, the first end makes it 2 and the second 3; the third
        // file's end opens nothing more.
        if (opened < 3) openNext();
      });
    };
    ++opened;
    player->PlayFile(MediaFixture("tone.wav"));
  };
  openNext();
  // Two more openings, each after its file played to its end.
  EXPECT_TRUE(PumpUntil([&] { return opened == 3; }, std::chrono::milliseconds(2 * testwaits::OpeningMs)));
  EXPECT_EQ(probes.Freed, 0);
  ASSERT_TRUE(player);
  EXPECT_EQ(player->FileName, MediaFixture("tone.wav"));
  EXPECT_TRUE(Helper.OnComplete) << "the last player still hears the end";
  player.reset();
  EXPECT_FALSE(Helper.OnComplete);

  // The helper's own handler may clear itself.
  RenderInto(Helper, MediaFixture("tone.wav"));
  bool done = false;
  Helper.OnComplete = [&, probe = testsupport::TCallProbe(probes)](TDirectShowHelper* helper) {
    probe.Run([&] {
      // Clearing the std::function inside its own call would destroy the running closure unless
      // the caller keeps it alive, and done is set after that through the closure.
      helper->OnComplete = nullptr;
      done = true;
    });
  };
  Helper.Run();
  EXPECT_TRUE(PumpUntil([&] { return done; }));
  EXPECT_EQ(probes.Freed, 0);
  // No player owns this graph, so the test clears it itself.
  Helper.ClearGraph();
}

TEST_F(Player, VideoPlaysInTheOwnersWindow) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(nullptr);
  // The panel is plain white, so without a picture over it the pixel samples below would give a
  // single colour.
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  wc.lpszClassName = "KZTestVideoPanel";
  RegisterClassA(&wc);
  HWND panel = CreateWindowExA(0, wc.lpszClassName, "Video", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 320,
                               240, nullptr, nullptr, wc.hInstance, nullptr);
  ASSERT_TRUE(panel);
  // Set before PlayFile, as the player asks the window for VideoPanel() while it opens the file.
  Window.Panel = panel;
  {
    TPlayer player(Helper, Services);
    player.PlayFile(MediaFixture("video.avi"));
    ASSERT_TRUE(Helper.HasVideo);
    OAHWND owner = 0;
    Helper.VideoWindow->get_Owner(&owner);
    EXPECT_EQ(reinterpret_cast<HWND>(owner), panel);
    // What the main window's MapVideoWindow does.
    Helper.VideoWindow->SetWindowPosition(0, 0, 320, 240);
    // The condition is never true, so this pumps messages for the whole time and lets the picture
    // come up.
    PumpUntil([] { return false; }, std::chrono::milliseconds(700));
    // Paused, the video holds one frame while the pixels are copied.
    Helper.Pause();
    PumpUntil([] { return false; }, std::chrono::milliseconds(300));

    // The panel's pixels as the screen shows them.
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    // At 24 bits a row takes 320 * 3 = 960 bytes, a multiple of 4, so the rows have no padding and
    // pixel i starts at byte i * 3.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 320, 240, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    // The bitmap owns the memory behind bits, so it must not be deleted before the pixels are read
    // and saved.
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    POINT origin{0, 0};
    ClientToScreen(panel, &origin);
    // Copies from the screen, not from the panel's own device context, so the picture counts only
    // if it is really seen at the panel's place.
    BitBlt(memory, 0, 0, 320, 240, screen, origin.x, origin.y, SRCCOPY);
    SelectObject(memory, old);
    const auto* pixels = static_cast<const std::uint8_t*>(bits);
    std::set<std::uint32_t> colours;
    // Takes every 37th pixel, about 2,076 of 76,800. As 37 does not divide the row of 320, the
    // samples shift across the columns from row to row.
    for (int i = 0; i < 320 * 240; i += 37)
      colours.insert(pixels[i * 3] | pixels[i * 3 + 1] << 8 | pixels[i * 3 + 2] << 16);
    EXPECT_GE(colours.size(), 6u) << "the colour bars show, not the white panel";

    // The file is a 14-byte header, a 40-byte info header and 230,400 bytes of pixels, which
    // therefore start at offset 54.
    BITMAPFILEHEADER file{0x4D42, static_cast<DWORD>(14 + 40 + 320 * 240 * 3), 0, 0, 54};
    std::string bmp(reinterpret_cast<const char*>(&file), 14);
    bmp.append(reinterpret_cast<const char*>(&info.bmiHeader), 40);
    bmp.append(static_cast<const char*>(bits), 320 * 240 * 3);
    testsupport::WriteFile(testsupport::BinaryDir() + "/playback/tests/video-panel.bmp", bmp);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
  }
  EXPECT_FALSE(Helper.Graph) << "freeing the player clears the graph";
  DestroyWindow(panel);
}

// The files the graph's sources read, in upper case.
std::multiset<std::string> SourceFiles(IGraphBuilder& graph) {
  // A multiset keeps duplicates, so a file read by two sources shows up twice and the comparison
  // fails.
  std::multiset<std::string> files;
  ComPtr<IEnumFilters> filters;
  graph.EnumFilters(&filters);
  for (ComPtr<IBaseFilter> filter; filters && filters->Next(1, &filter, nullptr) == S_OK; filter.Reset()) {
    ComPtr<IFileSourceFilter> source;
    LPOLESTR name = nullptr;
    // Passes over filters that are not file sources and sources that have no file yet.
    if (FAILED(filter.As(&source)) || FAILED(source->GetCurFile(&name, nullptr)) || !name) continue;
    // Twice MAX_PATH, since a character can take two bytes in a double-byte code page.
    char text[MAX_PATH * 2] = {};
    WideCharToMultiByte(CP_ACP, 0, name, -1, text, sizeof text, nullptr, nullptr);
    CoTaskMemFree(name);
    // File names on Windows ignore case, so both sides of the comparison are put in upper case.
    files.insert(classlib::UpperCase(text));
  }
  return files;
}

// The visible top-level windows of this process.
std::set<HWND> TopLevelWindows() {
  std::set<HWND> found;
  EnumWindows(
      [](HWND wnd, LPARAM param) -> BOOL {
        DWORD pid = 0;
        GetWindowThreadProcessId(wnd, &pid);
        // EnumWindows walks the windows of all processes. The set comes in through param, as a
        // lambda passed as a plain function pointer cannot capture.
        if (pid == GetCurrentProcessId() && IsWindowVisible(wnd)) reinterpret_cast<std::set<HWND>*>(param)->insert(wnd);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

TEST_F(Player, SameNameSoundJoinsTheVideoButNeverTheFileItself) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "KZTestSoundPanel";
  RegisterClassA(&wc);
  HWND panel = CreateWindowExA(0, wc.lpszClassName, "Video", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 320,
                               240, nullptr, nullptr, wc.hInstance, nullptr);
  ASSERT_TRUE(panel);
  Window.Panel = panel;
  Host.SetPref("Sound.AddSound", "1");
  testsupport::TTempDir dir("addsound");
  std::filesystem::copy_file(MediaFixture("video.avi"), dir / "clip.avi");
  std::filesystem::copy_file(MediaFixture("tone.wav"), dir / "clip.wav");
  // The sound names tried for "Film.OGG" include "Film.ogg": the same file.
  std::filesystem::copy_file(MediaFixture("theora.ogg"), dir / "Film.OGG");
  const struct {
    std::string file;
    std::multiset<std::string> sources;
  } cases[] = {
      {dir / "clip.avi", {classlib::UpperCase(dir / "clip.avi"), classlib::UpperCase(dir / "clip.wav")}},
      {dir / "Film.OGG", {classlib::UpperCase(dir / "Film.OGG")}},
  };
  // Windows that earlier tests' graphs left behind do not count.
  const std::set<HWND> shown = TopLevelWindows();
  // The panel must be in the list, which also shows that the listing works before later lists are
  // compared with it.
  ASSERT_TRUE(shown.count(panel));
  for (const auto& c : cases) {
    TPlayer player(Helper, Services);
    player.PlayFile(c.file);
    ASSERT_TRUE(Helper.Graph) << c.file;
    EXPECT_TRUE(Helper.HasVideo) << c.file;
    // clip.avi brings in clip.wav, so two sources are expected; Film.OGG must be read once, though
    // a name tried for its sound leads back to it.
    EXPECT_EQ(SourceFiles(*Helper.Graph.Get()), c.sources) << c.file;
    // The picture stays in the panel: no renderer opens a window of its own
    // (a renderer shows its window as the graph starts running).
    EXPECT_TRUE(PumpUntil([&] {
      OAFilterState state = State_Stopped;
      // With a timeout of 0 GetState does not wait; it gives S_OK only when the change of state is
      // complete, so the check is repeated while messages are pumped.
      return Helper.MediaControl->GetState(0, &state) == S_OK && state == State_Running;
    })) << c.file;
    EXPECT_EQ(TopLevelWindows(), shown) << c.file;
  }
  DestroyWindow(panel);
}

TEST(PlayerNames, NextPartOfASplitFile) {
  testsupport::TTempDir dir("parts");
  for (const char* f : {"film1.avi", "film2.avi", "cd_a.avi", "cd_b.avi", "movie9.avi", "Movie1.AVI", "Movie2.AVI",
                        "partZ.avi", "partA.avi"})
    testsupport::WriteFile(dir / f, "x");
  const std::string d = dir.Path() + "\\";
  // film1.avi leads to film2.avi, while film2.avi has no film3.avi beside it and gives an empty
  // name.
  const struct {
    const char* name;
    const char* next;
  } cases[] = {
      {"film1.avi", "film2.avi"}, {"film2.avi", ""},          {"cd_a.avi", "cd_b.avi"},
      {"movie9.avi", ""},         {"Movie1.AVI", "Movie2.AVI"}, {"partZ.avi", ""}, // upper case does not count
  };
  for (const auto& c : cases)
    EXPECT_EQ(TPlayer::GetNextFilePart(d + c.name), *c.next ? d + c.next : "") << c.name;
  // The extension is compared without regard to case, and only the last one counts.
  EXPECT_TRUE(TPlayer::IsAVIFile("a.Avi"));
  EXPECT_FALSE(TPlayer::IsAVIFile("a.avi.mkv"));
}

TEST(PlayerNames, OpeningSkipLandsNearTheNearestKeyFrame) {
  // Key frames at 0, 10, 90 and 130 seconds, in units of 100 ns.
  const std::vector<std::int64_t> keys{0, 100000000, 900000000, 1300000000};
  EXPECT_EQ(TPlayer::NearestKeyFrame(950000000, keys, false), 950000000);
  // 95 s lies 5 s from the key frame at 90 s and 35 s from the one at 130 s. The result is 90 s
  // plus 10 units, one microsecond past the key frame.
  EXPECT_EQ(TPlayer::NearestKeyFrame(950000000, keys, true), 900000010);
  // 500 s is 370 s past the last key frame, so the position is left as it is.
  EXPECT_EQ(TPlayer::NearestKeyFrame(5000000000, keys, true), 5000000000) << "none within 60 s";
}

} // namespace
