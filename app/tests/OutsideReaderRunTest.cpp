// The real KZ.exe with its graph in the running object table, read by
// another program while a call of KZ's holds the graph: the window keeps
// answering, the opening's bound and the exit keep working.
#include "Commands.h"
#include "KZProcess.h"
#include "TestSupport.h"
#include "WinInput.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <dshow.h>
#include <wrl/client.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <thread>

using Microsoft::WRL::ComPtr;

using namespace kzrun;

namespace {

std::string Media(const std::string& name) { return testsupport::HostPath(MEDIA_FIXTURES_DIR "/" + name); }

// A graph viewer reads KZ.exe's graph from the running object table while
// the graph is held by a call on another thread of KZ's: a gate filter holds
// the rendering of a file with the graph's lock taken (let go, the rendering
// connects the video renderer, whose window is the program's thread's), or
// the stop of a graph that plays. The gates hold longer than the bound of
// an opening and of a state change.
struct TGate {
  TGate(const char* clsid, const std::string& events)
      : Clsid(clsid), entered_(CreateEventA(nullptr, FALSE, FALSE, (events + ".Entered").c_str())),
        release_(CreateEventA(nullptr, FALSE, FALSE, (events + ".Release").c_str())) {
    const std::string key = std::string("CLSID\\") + clsid + "\\InprocServer32";
    HKEY h = nullptr;
    if (RegCreateKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &h, nullptr) != ERROR_SUCCESS)
      return;
    const std::string module = testsupport::HostPath(BLOCKING_SINK_DLL);
    RegSetValueExA(h, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(module.c_str()),
                   static_cast<DWORD>(module.size() + 1));
    RegSetValueExA(h, "ThreadingModel", 0, REG_SZ, reinterpret_cast<const BYTE*>("Both"), 5);
    RegCloseKey(h);
    Registered = true;
  }
  ~TGate() {
    RegDeleteTreeA(HKEY_CLASSES_ROOT, (std::string("CLSID\\") + Clsid).c_str());
    CloseHandle(entered_);
    CloseHandle(release_);
  }
  TGate(const TGate&) = delete;
  TGate& operator=(const TGate&) = delete;
  // Waits until a call waits at the gate.
  bool Entered() const { return WaitForSingleObject(entered_, Timeout) == WAIT_OBJECT_0; }
  void LetGo() const { SetEvent(release_); }

  const char* const Clsid;
  bool Registered = false;

private:
  HANDLE entered_;
  HANDLE release_;
};

// Reads the process's graph in the running object table again and again
// on a thread of its own (its state, as a viewer polls it), taking it from
// the table whenever it has none, and keeping the one it took. The thread
// is left to a read that never returns.
class TGraphViewer {
public:
  explicit TGraphViewer(DWORD pid) : shared_(std::make_shared<TShared>()) {
    std::thread([shared = shared_, pid] {
      CoInitializeEx(nullptr, COINIT_MULTITHREADED);
      {
        ComPtr<IMediaControl> control;
        while (!shared->stop) {
          Read(pid, control, *shared);
          ++shared->reads;
          Sleep(100);
        }
      }
      CoUninitialize();
    }).detach();
  }
  ~TGraphViewer() { shared_->stop = true; }
  TGraphViewer(const TGraphViewer&) = delete;
  TGraphViewer& operator=(const TGraphViewer&) = delete;

  // Whether reads go on returning: three more within a step's wait.
  bool Answered() const {
    const int from = shared_->reads;
    const ULONGLONG deadline = GetTickCount64() + testwaits::StepMs;
    while (GetTickCount64() < deadline) {
      if (shared_->reads >= from + 3) return true;
      Sleep(50);
    }
    return false;
  }
  // At the last read: whether the table named a graph of the process, and
  // the state the graph answered (-1: none).
  bool Listed() const { return shared_->listed; }
  long State() const { return shared_->state; }

private:
  struct TShared {
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0};
    std::atomic<bool> listed{false};
    std::atomic<long> state{-1};
  };

  static void Read(DWORD pid, ComPtr<IMediaControl>& control, TShared& shared) {
    ComPtr<IRunningObjectTable> rot;
    ComPtr<IEnumMoniker> monikers;
    ComPtr<IBindCtx> context;
    if (FAILED(GetRunningObjectTable(0, &rot)) || FAILED(rot->EnumRunning(&monikers)) ||
        FAILED(CreateBindCtx(0, &context)))
      return;
    char tag[32];
    std::snprintf(tag, sizeof tag, "pid %08x", static_cast<unsigned>(pid));
    const std::wstring wanted(tag, tag + std::strlen(tag));
    ComPtr<IMoniker> found;
    for (ComPtr<IMoniker> moniker; monikers->Next(1, moniker.ReleaseAndGetAddressOf(), nullptr) == S_OK;) {
      LPOLESTR name = nullptr;
      if (FAILED(moniker->GetDisplayName(context.Get(), nullptr, &name)) || !name) continue;
      const std::wstring text(name);
      CoTaskMemFree(name);
      if (text.find(L"FilterGraph") != std::wstring::npos && text.find(wanted) != std::wstring::npos) found = moniker;
    }
    shared.listed = found != nullptr;
    if (!control && found) {
      ComPtr<IUnknown> graph;
      // Wine's table may answer S_FALSE without a graph.
      if (SUCCEEDED(rot->GetObject(found.Get(), &graph)) && graph) graph.As(&control);
    }
    OAFilterState state = -1;
    if (!control || control->GetState(0, &state) != S_OK) state = -1;
    shared.state = state;
  }

  std::shared_ptr<TShared> shared_;
};

// KZ.exe on a copy of the film with a gate in its graphs, and its graph in
// the running object table.
class OutsideReader : public testing::Test {
protected:
  ~OutsideReader() override {
    // Calls still held go on, and the program ends.
    OpeningGate.LetGo();
    StopGate.LetGo();
    process_.reset();
  }

  void Start(const TGate& gate) {
    ASSERT_TRUE(gate.Registered);
    kz_ = std::make_unique<TInstallation>("kz_outside_reader", true,
                                          std::string("<?xml version=\"1.0\"?>\r\n<APP><FrontEnd Language=\"English\"/>"
                                                      "<OSD><Info Show=\"1\" Duration=\"60\" AlertMsg=\"1\"/></OSD>"
                                                      "<Video VideoRenderer=\"1\"/><Modules><DirectShow ForceFilters=\"") +
                                              gate.Clsid + "\" ExposeGraph=\"1\"/></Modules></APP>\r\n");
    const std::string file = kz_->dir / "film.avi";
    std::filesystem::copy_file(Media("long.avi"), file);
    process_ = std::make_unique<TProcess>(kz_->Exe(), "\"" + file + "\"", kz_->dir.Path());
    Main = process_->WaitForMainWindow();
    ASSERT_NE(Main, nullptr);
  }
  DWORD Pid() const { return GetProcessId(process_->Handle()); }
  const TInstallation& Kz() const { return *kz_; }
  void Exit() {
    Post(Main, cmd::Exit);
    EXPECT_EQ(process_->Wait(), 0) << kz_->Log();
  }

  // Holds a rendering of its graph with the graph's lock taken.
  const TGate OpeningGate{"{3E8D2A67-51C4-4B9F-A26E-0F7B93D418C5}", "TarvelLongGate"};
  // Holds the stop of its graph.
  const TGate StopGate{"{9C41F7D2-6A08-4E35-B71D-52E80C9A3F64}", "TarvelStopGate"};
  HWND Main = nullptr;

private:
  std::unique_ptr<TInstallation> kz_;
  std::unique_ptr<TProcess> process_;
};

bool WindowAnswers(HWND main) {
  DWORD_PTR result = 0;
  return SendMessageTimeoutA(main, WM_NULL, 0, 0, SMTO_NORMAL, testwaits::StepMs, &result) != 0;
}

// Whether a shown OSD panel of the window shows a text that begins so.
bool ShowsMessage(HWND main, const std::string& start) {
  const std::wstring wide(start.begin(), start.end());
  for (HWND panel : wininput::Descendants(main, "TOSDPanel")) {
    wchar_t shown[1024] = {};
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(panel, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(shown), SMTO_NORMAL, testwaits::StepMs,
                        &copied);
    if (IsWindowVisible(panel) && std::wstring(shown, copied).rfind(wide, 0) == 0) return true;
  }
  return false;
}

// A viewer polling the graph from the start of a file's opening: its reads
// keep returning and the window keeps answering while the rendering holds
// the graph, the opening's bound ends it as one that took too long, the
// rendering let go afterwards finishes with the window's thread free, and
// the exit ends the program.
TEST_F(OutsideReader, AViewerReadingTheGraphWhileAFileOpensHangsNothing) {
  ASSERT_NO_FATAL_FAILURE(Start(OpeningGate));
  ASSERT_TRUE(OpeningGate.Entered()) << Kz().Log();
  TGraphViewer viewer(Pid());
  EXPECT_TRUE(viewer.Answered()) << "a read of the graph does not return";
  ASSERT_TRUE(WindowAnswers(Main)) << "the window does not answer\n" << Kz().Log();

  // The opening's bound from its start.
  const auto toldTooLong = [&] { return ShowsMessage(Main, "The file took too long to open"); };
  const ULONGLONG deadline = GetTickCount64() + testwaits::OpeningMs;
  while (!toldTooLong() && GetTickCount64() < deadline) Sleep(100);
  ASSERT_TRUE(toldTooLong()) << "the opening's bound did not end it\n" << Kz().Log();
  EXPECT_TRUE(viewer.Answered()) << "a read of the given-up graph does not return";
  EXPECT_FALSE(viewer.Listed()) << "the given-up graph is still in the table";
  EXPECT_TRUE(WindowAnswers(Main)) << "the window does not answer";

  // The held rendering goes on into the video renderer.
  OpeningGate.LetGo();
  ASSERT_TRUE(Kz().WaitForLog("=TDirectShowHelper: a given-up graph's call returned; the graph is released"))
      << Kz().Log();
  EXPECT_TRUE(viewer.Answered());
  EXPECT_TRUE(WindowAnswers(Main)) << "the window does not answer";
  Exit();
}

// A viewer that took the graph of a file that plays, which hangs as the
// file is closed: the stop is given up after its bound, and the viewer's
// reads of that graph return while the window answers; once the stop
// returns, the exit ends the program.
TEST_F(OutsideReader, AViewerOfAGraphThatHangsAsItStopsHangsNothing) {
  ASSERT_NO_FATAL_FAILURE(Start(StopGate));
  TGraphViewer viewer(Pid());
  ASSERT_TRUE(WaitUntil([&] { return viewer.State() == State_Running; })) << Kz().Log();
  Post(Main, cmd::UnloadFile);
  ASSERT_TRUE(StopGate.Entered()) << Kz().Log();
  // The stop given up, the window shows no file.
  ASSERT_TRUE(WaitUntil([&] {
    char title[64] = {};
    GetWindowTextA(Main, title, sizeof title);
    return std::string(title) == "Tarvel";
  })) << Kz().Log();
  EXPECT_TRUE(viewer.Answered()) << "a read of the given-up graph does not return";
  EXPECT_TRUE(WindowAnswers(Main)) << "the window does not answer";
  StopGate.LetGo();
  ASSERT_TRUE(Kz().WaitForLog("=TDirectShowHelper: a given-up graph's call returned; the graph is released"))
      << Kz().Log();
  EXPECT_TRUE(viewer.Answered());
  Exit();
}

}  // namespace
