// The clipboard opened while another thread's window holds it.
#include "TestWaits.h"
#include "WinUtils.h"

#include <gtest/gtest.h>

#include <thread>

using classlib::TClipboardOpen;

namespace {
// A thread whose window holds the clipboard open until let go.
class THolder {
public:
  // Returns once Run has signalled held_, so holds_ is settled before Holds is asked. The thread
  // starts while the members are being built.
  THolder() : thread_([this] { Run(); }) { WaitForSingleObject(held_, testwaits::StepMs); }
  ~THolder() {
    LetGo();
    thread_.join();
    CloseHandle(held_);
    CloseHandle(letGo_);
    CloseHandle(closed_);
  }
  bool Holds() const { return holds_; }
  // Returns once the clipboard is closed.
  void LetGo() {
    // The events are manual-reset and stay signalled, so the destructor's second call after an
    // explicit LetGo passes both steps at once.
    SetEvent(letGo_);
    WaitForSingleObject(closed_, testwaits::StepMs);
  }

private:
  void Run() {
    HWND wnd = CreateWindowA("STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    holds_ = wnd && OpenClipboard(wnd);
    SetEvent(held_);
    WaitForSingleObject(letGo_, testwaits::StepMs);
    // Closed before closed_ is signalled, since LetGo's caller opens the clipboard right after;
    // the window goes here because only the thread that made it can destroy it.
    if (holds_) CloseClipboard();
    SetEvent(closed_);
    if (wnd) DestroyWindow(wnd);
  }
  HANDLE held_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE letGo_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE closed_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  bool holds_ = false;
  // Declared last: Run uses the events and holds_, which must be initialised before the thread
  // starts.
  std::thread thread_;
};
} // namespace

TEST(ClipboardOpen, TriesAgainUntilAnotherLetsGoAndGivesUpAfterItsTries) {
  {
    THolder other;
    ASSERT_TRUE(other.Holds());
    int pauses = 0;
    TClipboardOpen clipboard(nullptr, 50, [&] {
      ++pauses;
      other.LetGo();
    });
    EXPECT_TRUE(clipboard);
    EXPECT_EQ(pauses, 1);
  }
  THolder other;
  ASSERT_TRUE(other.Holds());
  int pauses = 0;
  // Three tries have two pauses between them and none after the last.
  EXPECT_FALSE(TClipboardOpen(nullptr, 3, [&] { ++pauses; }));
  EXPECT_EQ(pauses, 2);
  other.LetGo();
  EXPECT_TRUE(TClipboardOpen(nullptr));
}
