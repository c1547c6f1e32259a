// The hand-over between two windows of the test: a copy's window on a
// thread of its own and a start that hands it a text, with the ticket's
// system calls replaced where the system does not fail by itself.
#include "AppProxy.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <deque>
#include <functional>
#include <future>
#include <string>
#include <thread>

namespace {

constexpr char ClassName[] = "TarvelHandOverTest";

// A copy's hand-over window on a thread that takes messages until Stop;
// one that does not answer takes none until Release.
class TCopy {
public:
  explicit TCopy(const std::function<void(TAppProxyWindow&)>& setup = {}, bool answering = true) {
    if (answering) SetEvent(release_);
    thread_ = std::thread([this, setup] {
      proxy_.ProxyClassName = ClassName;
      if (setup) setup(proxy_);
      proxy_.SetActive(true);
      MSG msg;
      PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE); // the thread's queue, for Stop
      threadId_ = GetCurrentThreadId();
      SetEvent(ready_);
      WaitForSingleObject(release_, INFINITE);
      while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
      proxy_.SetActive(false);
    });
    WaitForSingleObject(ready_, INFINITE);
  }
  ~TCopy() { Stop(); }
  TCopy(const TCopy&) = delete;
  TCopy& operator=(const TCopy&) = delete;

  void Release() { SetEvent(release_); }
  // Ends the thread once it has taken what was sent to it; the texts it queued.
  const std::deque<std::string>& Stop() {
    if (thread_.joinable()) {
      Release();
      PostThreadMessageA(threadId_, WM_QUIT, 0, 0);
      thread_.join();
      CloseHandle(ready_);
      CloseHandle(release_);
    }
    return proxy_.Queue;
  }

private:
  HANDLE ready_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE release_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  DWORD threadId_ = 0;
  TAppProxyWindow proxy_;
  std::thread thread_;
};

// A start of the program: the hand-over side of its application window.
struct TStart {
  TStart() {
    proxy.ProxyClassName = ClassName;
    proxy.ParentHandle = window;
  }
  ~TStart() { DestroyWindow(window); }
  TStart(const TStart&) = delete;
  TStart& operator=(const TStart&) = delete;
  HWND window = CreateWindowExA(0, "STATIC", "start", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  TAppProxyWindow proxy;
};

HANDLE NoTicket(DWORD error, DWORD& result) {
  result = error;
  return nullptr;
}

} // namespace

// The copy queues a text only when it takes the ticket; a ticket it cannot
// open or take leaves the text to the start, which still waits and keeps it.
TEST(HandOver, ACopyThatCannotTakeTheTicketLeavesTheTextToTheStart) {
  using TOpen = std::function<HANDLE(const std::string&, DWORD&)>;
  using TTake = std::function<DWORD(HANDLE)>;
  const struct {
    const char* what;
    TOpen open;
    TTake take;
    bool queued;
  } cases[] = {
      {"the system's calls", {}, {}, true},
      // A start of a version before tickets.
      {"no ticket", [](const std::string&, DWORD& e) { return NoTicket(ERROR_FILE_NOT_FOUND, e); }, {}, true},
      {"access denied", [](const std::string&, DWORD& e) { return NoTicket(ERROR_ACCESS_DENIED, e); }, {}, false},
      {"another kind of object", [](const std::string&, DWORD& e) { return NoTicket(ERROR_INVALID_HANDLE, e); }, {},
       false},
      {"a failed wait", {}, [](HANDLE) -> DWORD { return WAIT_FAILED; }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TCopy copy([&](TAppProxyWindow& proxy) {
      if (c.open) proxy.Calls.Open = c.open;
      if (c.take) proxy.Calls.Take = c.take;
    });
    TStart start;
    EXPECT_EQ(start.proxy.SendToCopy("0|C:\\|KZ.exe a.avi"), c.queued);
    EXPECT_EQ(copy.Stop().size(), c.queued ? 1u : 0u);
  }
}

// A start that gave a copy up and cannot take its ticket back does not
// count the text as taken: it opens it itself.
TEST(HandOver, AStartThatCannotTakeItsTicketBackKeepsTheText) {
  TCopy copy({}, false);
  TStart start;
  start.proxy.Calls.IsHung = [](HWND) { return true; };
  start.proxy.Calls.Take = [](HANDLE) -> DWORD { return WAIT_FAILED; };
  EXPECT_FALSE(start.proxy.SendToCopy("0|C:\\|KZ.exe a.avi"));
}

// A copy that neither answers nor counts hung is given up after the limit;
// its late delivery is then dropped.
TEST(HandOver, AStartGivesUpACopyThatNeitherAnswersNorCountsHung) {
  TCopy copy({}, false);
  TStart start;
  start.proxy.AnswerLimitMs = 500;
  start.proxy.Calls.IsHung = [](HWND) { return false; };
  auto sent = std::async(std::launch::async, [&] { return start.proxy.SendToCopy("0|C:\\|KZ.exe a.avi"); });
  const bool gaveUp = sent.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
  EXPECT_TRUE(gaveUp) << "the start still waits";
  copy.Release();
  EXPECT_FALSE(sent.get());
  EXPECT_TRUE(copy.Stop().empty());
}
