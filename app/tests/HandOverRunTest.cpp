// The real KZ.exe started beside a copy that keeps its hand-over window but
// answers nothing (crashed, or stopped in a debugger): the start tells the
// user and runs as a copy of its own, and later starts reach that one.
#include "KZProcess.h"
#include "RunInput.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <thread>

using namespace kzrun;

namespace {

// The stand-in: the single-instance mutex and a window of the class
// "Tarvel" on a thread that takes no message until it is released.
class TDeadCopy {
public:
  TDeadCopy() {
    thread_ = std::thread([this] {
      WNDCLASSA wc{};
      wc.lpfnWndProc = DefWindowProcA;
      wc.hInstance = GetModuleHandleA(nullptr);
      wc.lpszClassName = "Tarvel";
      RegisterClassA(&wc);
      HWND window = CreateWindowExA(0, "Tarvel", "AppProxy", 0, -100, -100, 10, 10, nullptr, nullptr, wc.hInstance,
                                    nullptr);
      created_ = window != nullptr;
      SetEvent(ready_);
      WaitForSingleObject(release_, INFINITE);
      DestroyWindow(window);
      UnregisterClassA("Tarvel", wc.hInstance);
    });
    WaitForSingleObject(ready_, INFINITE);
  }
  ~TDeadCopy() {
    SetEvent(release_);
    thread_.join();
    CloseHandle(mutex_);
    CloseHandle(ready_);
    CloseHandle(release_);
  }
  TDeadCopy(const TDeadCopy&) = delete;
  TDeadCopy& operator=(const TDeadCopy&) = delete;
  bool Holds() const { return mutex_ && created_; }

private:
  HANDLE mutex_ = CreateMutexA(nullptr, FALSE, "Tarvel.SingleInstance");
  HANDLE ready_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE release_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  bool created_ = false;
  std::thread thread_;
};

} // namespace

TEST(HandOverRun, ACopyThatDoesNotAnswerSwallowsNoStart) {
  TDeadCopy dead;
  ASSERT_TRUE(dead.Holds());
  TInstallation kz("kz_alone", true, "<?xml version=\"1.0\"?>\r\n<APP><FrontEnd Language=\"English\"/></APP>\r\n");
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
