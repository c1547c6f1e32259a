// The real KZ.exe handing its command line to a running copy that does not
// answer at once: one busy on its main thread waits as long as the system
// does not count it hung; one counted hung is left, the start runs as a copy
// of its own, and the late delivery is dropped; one that never answers
// (crashed, or stopped in a debugger) swallows no start.
#include "KZProcess.h"
#include "RunInput.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

using namespace kzrun;

namespace {

const std::string English = "<?xml version=\"1.0\"?>\r\n<APP><FrontEnd Language=\"English\"/></APP>\r\n";

// A top-level window of the class on a thread that takes no message until
// the object goes, so the system counts it hung after its limit.
class TWindowThatTakesNothing {
public:
  explicit TWindowThatTakesNothing(const char* className) {
    thread_ = std::thread([this, className] {
      WNDCLASSA wc{};
      wc.lpfnWndProc = DefWindowProcA;
      wc.hInstance = GetModuleHandleA(nullptr);
      wc.lpszClassName = className;
      RegisterClassA(&wc);
      window_ = CreateWindowExA(0, className, "AppProxy", 0, -100, -100, 10, 10, nullptr, nullptr, wc.hInstance,
                                nullptr);
      SetEvent(ready_);
      WaitForSingleObject(release_, INFINITE);
      DestroyWindow(window_);
      UnregisterClassA(className, wc.hInstance);
    });
    if (WaitForSingleObject(ready_, testwaits::StepMs) != WAIT_OBJECT_0)
      ADD_FAILURE() << "the window's thread made no window";
  }
  ~TWindowThatTakesNothing() {
    SetEvent(release_);
    thread_.join();
    CloseHandle(ready_);
    CloseHandle(release_);
  }
  TWindowThatTakesNothing(const TWindowThatTakesNothing&) = delete;
  TWindowThatTakesNothing& operator=(const TWindowThatTakesNothing&) = delete;
  HWND Handle() const { return window_; }

private:
  HANDLE ready_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE release_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HWND window_ = nullptr;
  std::thread thread_;
};

// The stand-in for a dead copy: the single-instance mutex and a window of
// the class "Tarvel" that takes no message.
class TDeadCopy {
public:
  TDeadCopy() = default;
  ~TDeadCopy() { CloseHandle(mutex_); }
  TDeadCopy(const TDeadCopy&) = delete;
  TDeadCopy& operator=(const TDeadCopy&) = delete;
  bool Holds() const { return mutex_ && window_.Handle(); }

private:
  HANDLE mutex_ = CreateMutexA(nullptr, FALSE, "Tarvel.SingleInstance");
  TWindowThatTakesNothing window_{"Tarvel"};
};

// A copy of KZ.exe with the plug-in that keeps its main thread busy.
struct TBusyInstallation : TInstallation {
  explicit TBusyInstallation(const std::string& name) : TInstallation(name, true, English) {
    std::filesystem::create_directory(dir / "WinAMP");
    std::filesystem::copy_file(testsupport::HostPath(WINAMP_BUSY_PLUGIN), dir / "WinAMP\\busy.dll");
  }
};

// A running copy with the busy plug-in, ready for hand-overs once proxy is set.
struct TRunningCopy {
  explicit TRunningCopy(const std::string& name) : kz(name), process(kz.Exe(), "", kz.dir.Path()) {
    main = process.WaitForMainWindow();
    if (main && kz.WaitForLog("=== Application is responsible")) proxy = process.TopWindow("Tarvel", false);
  }
  TBusyInstallation kz;
  TProcess process;
  HWND main = nullptr;
  HWND proxy = nullptr; // its hand-over window
};

// Ends a copy that shows an alert.
void CloseWithAlert(TProcess& copy, HWND alert) {
  PostMessageA(alert, WM_CLOSE, 0, 0);
  PostMessageA(copy.WaitForMainWindow(), WM_CLOSE, 0, 0);
  EXPECT_EQ(copy.Wait(), 0);
}

// Keeps the main thread of a running copy with the busy plug-in busy until
// released or gone: counted hung by the system after its limit, or only in
// the short while it works once released.
class TBusyMainThread {
public:
  TBusyMainThread(const TProcess& kz, bool countedHung) {
    HWND plugin = kz.TopWindow("TarvelTestBusy", false);
    HANDLE busy = nullptr, release = nullptr;
    if (plugin && DuplicateHandle(GetCurrentProcess(), busy_, kz.Handle(), &busy, 0, FALSE, DUPLICATE_SAME_ACCESS) &&
        DuplicateHandle(GetCurrentProcess(), release_, kz.Handle(), &release, 0, FALSE, DUPLICATE_SAME_ACCESS))
      PostMessageA(plugin, countedHung ? WM_APP : WM_APP + 1, reinterpret_cast<WPARAM>(busy),
                   reinterpret_cast<LPARAM>(release));
    engaged_ = WaitForSingleObject(busy_, Timeout) == WAIT_OBJECT_0;
  }
  ~TBusyMainThread() {
    Release();
    CloseHandle(busy_);
    CloseHandle(release_);
  }
  TBusyMainThread(const TBusyMainThread&) = delete;
  TBusyMainThread& operator=(const TBusyMainThread&) = delete;
  bool Engaged() const { return engaged_; }
  void Release() { SetEvent(release_); }

private:
  HANDLE busy_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE release_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  bool engaged_ = false;
};

// Sends a hand-over text as a start would, without a sender window; returns
// once the copy's window procedure has run, so after every text sent to it
// before.
void HandOver(HWND proxy, const std::string& text) {
  COPYDATASTRUCT data{0, static_cast<DWORD>(text.size()), const_cast<char*>(text.data())};
  SendMessageA(proxy, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
}

bool Running(const TProcess& process) { return WaitForSingleObject(process.Handle(), 0) == WAIT_TIMEOUT; }

} // namespace

TEST(HandOverRun, ACopyThatDoesNotAnswerSwallowsNoStart) {
  TDeadCopy dead;
  ASSERT_TRUE(dead.Holds());
  TInstallation kz("kz_alone", true, English);
  const std::string movie = kz.dir / "movie.avi";
  TProcess alone(kz.Exe(), "\"" + movie + "\"", kz.dir.Path());
  HWND main = alone.WaitForMainWindow();
  ASSERT_NE(main, nullptr) << kz.Log();
  // The user learns why a window of its own opened, and its file was read.
  HWND alert = alone.WaitForWindow("TfrAlert");
  ASSERT_NE(alert, nullptr) << kz.Log();
  EXPECT_TRUE(kz.Logged("Core.Alert(The running copy of the program does not answer. This start runs as a copy of its "
                        "own.)"))
      << kz.Log();
  EXPECT_TRUE(kz.WaitForLog("Core.ShowOSDText(File\"" + movie + "\"was not found.)")) << kz.Log();
  PostMessageA(alert, WM_CLOSE, 0, 0);

  // A later start is taken by the copy that answers.
  TInstallation later("kz_later", false);
  const std::string other = later.dir / "other.avi";
  TProcess next(later.Exe(), "\"" + other + "\"", later.dir.Path());
  EXPECT_EQ(next.Wait(), 0);
  EXPECT_FALSE(classlib::FileExists(later.dir / "KZ.xml"));
  EXPECT_TRUE(WaitFor([&] { return Count(kz.Messages(), "ExecCmd:\"" + later.Exe() + "\" \"" + other + "\"") == 1; }))
      << kz.Log();

  PostMessageA(main, WM_CLOSE, 0, 0);
  EXPECT_EQ(alone.Wait(), 0);
}

// Starts at once beside a copy whose main thread stays busy while they wait
// past the time after which the system counts a thread that takes no message
// hung: it does not count this one hung, except in the moment it works once
// released, so every start waits and the copy opens each file once.
TEST(HandOverRun, ABusyCopyTakesEveryStartOnce) {
  TRunningCopy copy("kz_busy");
  ASSERT_NE(copy.proxy, nullptr) << copy.kz.Log();

  constexpr int Starts = 6;
  std::vector<std::unique_ptr<TInstallation>> starts;
  std::vector<std::unique_ptr<TProcess>> processes;
  std::vector<std::string> files;
  {
    TBusyMainThread busy(copy.process, false);
    ASSERT_TRUE(busy.Engaged());
    for (int i = 0; i < Starts; ++i) {
      starts.push_back(std::make_unique<TInstallation>("kz_busy_start"));
      files.push_back(starts[i]->dir / ("file" + std::to_string(i) + ".avi"));
      processes.push_back(
          std::make_unique<TProcess>(starts[i]->Exe(), "\"" + files[i] + "\"", starts[i]->dir.Path()));
    }
    for (int i = 0; i < Starts; ++i)
      EXPECT_TRUE(WaitUntil([&] { return Count(starts[i]->Messages(), "+TAppProxyWindow.SendToCopy(") == 1; }))
          << starts[i]->Log();
    // Every start has waited longer than the system's limit once a window
    // made now is counted hung.
    TWindowThatTakesNothing limit("TarvelTestLimit");
    ASSERT_TRUE(WaitUntil([&] { return IsHungAppWindow(limit.Handle()) != FALSE; }));
    EXPECT_FALSE(IsHungAppWindow(copy.proxy));
    for (int i = 0; i < Starts; ++i) EXPECT_TRUE(Running(*processes[i])) << starts[i]->Log();
  }

  for (int i = 0; i < Starts; ++i) {
    EXPECT_EQ(processes[i]->Wait(), 0) << starts[i]->Log();
    EXPECT_FALSE(starts[i]->Logged("!Core.CheckSingleInstance: no running copy took the command line"));
    const std::string execCmd = "ExecCmd:\"" + starts[i]->Exe() + "\" \"" + files[i] + "\"";
    EXPECT_TRUE(WaitUntil([&] { return Count(copy.kz.Messages(), execCmd) > 0; })) << copy.kz.Log();
    EXPECT_EQ(Count(copy.kz.Messages(), execCmd), 1) << copy.kz.Log();
  }
  EXPECT_EQ(copy.process.TopWindow("TfrAlert"), nullptr);
  PostMessageA(copy.main, WM_CLOSE, 0, 0);
  EXPECT_EQ(copy.process.Wait(), 0);
}

// A copy busy past the system's limit is counted hung: the start runs as a
// copy of its own and opens its file there; when the busy copy answers at
// last, it drops that command line, whether the start still runs or not.
TEST(HandOverRun, AStartThatLeftAHungCopyOpensItsFileInItsOwnOnly) {
  TRunningCopy copy("kz_hung");
  ASSERT_NE(copy.proxy, nullptr) << copy.kz.Log();

  int round = 0;
  for (const bool endedFirst : {false, true}) {
    SCOPED_TRACE(endedFirst ? "the start ended before the copy answered" : "the start runs");
    TInstallation start("kz_hung_start", true, English);
    const std::string file = start.dir / "own.avi";
    TBusyMainThread busy(copy.process, true);
    ASSERT_TRUE(busy.Engaged());
    TProcess own(start.Exe(), "\"" + file + "\"", start.dir.Path());
    HWND alert = own.WaitForWindow("TfrAlert");
    ASSERT_NE(alert, nullptr) << start.Log();
    EXPECT_TRUE(IsHungAppWindow(copy.proxy));
    EXPECT_TRUE(start.WaitForLog("Core.ShowOSDText(File\"" + file + "\"was not found.)")) << start.Log();
    if (endedFirst) CloseWithAlert(own, alert);
    busy.Release();
    // Handled after the start's text, on the same tick or a later one.
    const std::string marker = "KZ.exe marker" + std::to_string(round) + ".avi";
    HandOver(copy.proxy, "0|C:\\|" + marker);
    EXPECT_EQ(Count(copy.kz.Messages(), "!TAppProxyWindow: a hand-over its sender gave up is dropped: "), ++round)
        << copy.kz.Log();
    EXPECT_TRUE(WaitUntil([&] { return Count(copy.kz.Messages(), "ExecCmd:" + marker) == 1; })) << copy.kz.Log();
    EXPECT_EQ(Count(copy.kz.Messages(), "ExecCmd:\"" + start.Exe() + "\""), 0) << copy.kz.Log();
    if (!endedFirst) CloseWithAlert(own, alert);
  }
  PostMessageA(copy.main, WM_CLOSE, 0, 0);
  EXPECT_EQ(copy.process.Wait(), 0);
}
