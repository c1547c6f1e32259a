// The real KZ.exe with its graph in the running object table, read by
// another program while a call of KZ's holds the graph: the window keeps
// answering, the opening's bound and the exit keep working. A viewer that
// holds the graph's filters, their pins and the enumerators of them hangs
// nothing either, while a step or a state change holds the graph and after
// it was given up.
#include "Commands.h"
#include "KZProcess.h"
#include "ListedGraph.h"
#include "TestSupport.h"
#include "WinInput.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <dshow.h>
#include <wrl/client.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

using Microsoft::WRL::ComPtr;

using namespace kzrun;

namespace {

std::string Media(const std::string& name) { return testsupport::HostPath(MEDIA_FIXTURES_DIR "/" + name); }

// A graph viewer reads KZ.exe's graph from the running object table while
// the graph is held by a call on another thread of KZ's: a gate filter holds
// the rendering of a file with the graph's lock taken (let go, the rendering
// connects the video renderer, whose window is the program's thread's), or
// the stop of a graph that plays, or the rendering of a sound file beside
// the film, the last two with the gate's own lock taken, which its methods
// and its pin's take. The gates hold longer than the bound of an opening,
// of a step and of a state change.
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

// Whether a count a viewer's thread keeps goes up by three within the run
// tests' wait: its calls go on returning.
bool ThreeMore(const std::atomic<int>& count) {
  const int from = count;
  return WaitUntil([&] { return count >= from + 3; });
}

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

  // Whether reads go on returning.
  bool Answered() const { return ThreeMore(shared_->reads); }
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
    if (FAILED(GetRunningObjectTable(0, &rot))) return;
    ComPtr<IMoniker> found;
    shared.listed = !ListedGraph(rot.Get(), pid, found).empty();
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

void FreeType(AM_MEDIA_TYPE& type) {
  CoTaskMemFree(type.pbFormat);
  if (type.pUnk) type.pUnk->Release();
  type = {};
}

// A viewer that takes the process's graph from the running object table
// once it plays, with its filters and their pins and the enumerators of
// them all, and then calls each of them again and again on a thread of its
// own, as a viewer refreshing its picture of the graph does. The thread is
// left to a call that never returns.
class TObjectsViewer {
public:
  explicit TObjectsViewer(DWORD pid) : shared_(std::make_shared<TShared>()) {
    std::thread([shared = shared_, pid] {
      CoInitializeEx(nullptr, COINIT_MULTITHREADED);
      {
        ComPtr<IUnknown> graph;
        while (!shared->stop && !(graph = GraphOf(pid))) Sleep(100);
        TObjects objects;
        while (!shared->stop && !Take(graph, objects)) Sleep(100);
        shared->took = !shared->stop;
        while (!shared->stop) {
          Call(objects, *shared);
          ++shared->rounds;
          Sleep(100);
        }
      }
      CoUninitialize();
    }).detach();
  }
  ~TObjectsViewer() { shared_->stop = true; }
  TObjectsViewer(const TObjectsViewer&) = delete;
  TObjectsViewer& operator=(const TObjectsViewer&) = delete;

  // It took the graph, which plays, its filters and pins.
  bool Took() const {
    return WaitUntil([&] { return shared_->took.load(); });
  }
  // Whether its rounds of calls go on returning.
  bool Answered() const { return ThreeMore(shared_->rounds); }
  // What the gate filter's GetState returned in the last round: S_OK
  // answered, RPC_E_CALL_REJECTED refused.
  HRESULT GateState() const { return shared_->gateState; }
  // Waits until the last round answers so.
  bool GateStateBecomes(HRESULT hr) const {
    return WaitUntil([&] { return shared_->gateState == hr; });
  }
  // From now on calls only the graph and the gate filter, its pin and
  // their enumerators: Wine's splitter frees its output pins as their
  // connection is broken, whoever holds them, and a call into one once
  // the graph is torn down reaches freed memory.
  void KeepToTheGate() { shared_->gateOnly = true; }

private:
  struct TShared {
    std::atomic<bool> stop{false};
    std::atomic<bool> took{false};
    std::atomic<bool> gateOnly{false};
    std::atomic<int> rounds{0};
    std::atomic<HRESULT> gateState{E_PENDING};
  };
  struct TPin {
    ComPtr<IPin> Pin;
    ComPtr<IEnumMediaTypes> Types;
  };
  struct TFilter {
    ComPtr<IBaseFilter> Filter;
    ComPtr<IEnumPins> Pins;
    std::vector<TPin> PinList;
    bool Gate = false;
  };
  struct TObjects {
    ComPtr<IMediaControl> Control;
    ComPtr<IEnumFilters> Filters;
    std::vector<TFilter> FilterList;
  };

  // Takes the graph's objects once it runs; false when it does not yet.
  // Wine's proxies take an enumerator's Next only with a count to fill.
  static bool Take(const ComPtr<IUnknown>& graph, TObjects& objects) {
    objects = {};
    ComPtr<IFilterGraph> filterGraph;
    OAFilterState state = -1;
    if (FAILED(graph.As(&objects.Control)) || FAILED(graph.As(&filterGraph)) ||
        objects.Control->GetState(0, &state) != S_OK || state != State_Running ||
        FAILED(filterGraph->EnumFilters(&objects.Filters)))
      return false;
    ULONG fetched = 0;
    for (ComPtr<IBaseFilter> filter; objects.Filters->Next(1, filter.ReleaseAndGetAddressOf(), &fetched) == S_OK;) {
      TFilter& kept = objects.FilterList.emplace_back();
      kept.Filter = filter;
      FILTER_INFO info{};
      if (FAILED(filter->QueryFilterInfo(&info))) return false;
      if (info.pGraph) info.pGraph->Release();
      // The forced filter's name.
      kept.Gate = std::wstring(info.achName).rfind(L"Plugin:", 0) == 0;
      if (FAILED(filter->EnumPins(&kept.Pins))) return false;
      for (ComPtr<IPin> pin; kept.Pins->Next(1, pin.ReleaseAndGetAddressOf(), &fetched) == S_OK;) {
        TPin& keptPin = kept.PinList.emplace_back();
        keptPin.Pin = pin;
        if (FAILED(pin->EnumMediaTypes(&keptPin.Types))) return false;
      }
    }
    return std::count_if(objects.FilterList.begin(), objects.FilterList.end(),
                         [](const TFilter& f) { return f.Gate && !f.PinList.empty(); }) == 1;
  }

  static ComPtr<IUnknown> GraphOf(DWORD pid) {
    ComPtr<IRunningObjectTable> rot;
    ComPtr<IMoniker> moniker;
    ComPtr<IUnknown> graph;
    // Wine's table answers S_FALSE without a graph after it gave it once.
    if (FAILED(GetRunningObjectTable(0, &rot)) || ListedGraph(rot.Get(), pid, moniker).empty() ||
        FAILED(rot->GetObject(moniker.Get(), &graph)))
      return nullptr;
    return graph;
  }

  // One round: the graph's state, the next filter, and of each filter its
  // state, its information and the next pin, and of each pin its
  // information, its connection's type and the next type it offers.
  static void Call(TObjects& objects, TShared& shared) {
    OAFilterState state = 0;
    objects.Control->GetState(0, &state);
    ULONG fetched = 0;
    objects.Filters->Reset();
    ComPtr<IBaseFilter> nextFilter;
    objects.Filters->Next(1, &nextFilter, &fetched);
    for (TFilter& filter : objects.FilterList) {
      if (shared.gateOnly && !filter.Gate) continue;
      FILTER_STATE filterState = State_Stopped;
      const HRESULT hr = filter.Filter->GetState(0, &filterState);
      if (filter.Gate) shared.gateState = hr;
      FILTER_INFO info{};
      if (SUCCEEDED(filter.Filter->QueryFilterInfo(&info)) && info.pGraph) info.pGraph->Release();
      filter.Pins->Reset();
      ComPtr<IPin> nextPin;
      filter.Pins->Next(1, &nextPin, &fetched);
      for (TPin& pin : filter.PinList) {
        PIN_INFO pinInfo{};
        if (SUCCEEDED(pin.Pin->QueryPinInfo(&pinInfo)) && pinInfo.pFilter) pinInfo.pFilter->Release();
        AM_MEDIA_TYPE connection{};
        if (SUCCEEDED(pin.Pin->ConnectionMediaType(&connection))) FreeType(connection);
        pin.Types->Reset();
        AM_MEDIA_TYPE* type = nullptr;
        if (pin.Types->Next(1, &type, &fetched) == S_OK && type) {
          FreeType(*type);
          CoTaskMemFree(type);
        }
      }
    }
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
    SoundGate.LetGo();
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
  TProcess& Process() { return *process_; }
  const TInstallation& Kz() const { return *kz_; }
  void Exit() {
    Post(Main, cmd::Exit);
    EXPECT_EQ(process_->Wait(), 0) << kz_->Log();
  }

  // Holds a rendering of its graph with the graph's lock taken.
  const TGate OpeningGate{"{3E8D2A67-51C4-4B9F-A26E-0F7B93D418C5}", "TarvelLongGate"};
  // Holds the stop of its graph with its lock taken.
  const TGate StopGate{"{9C41F7D2-6A08-4E35-B71D-52E80C9A3F64}", "TarvelStopGate"};
  // Holds the rendering of a sound stream into its graph with its lock taken.
  const TGate SoundGate{"{5F27C9E4-0B3D-4A81-96E2-7D14A83C550F}", "TarvelSoundGate"};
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

// A viewer that took the graph of a file that plays, with its filters,
// their pins and the enumerators of them all, while the graph hangs as the
// file is closed, in a stop that holds the gate filter's lock: its calls
// wait during the stop (the window takes none then) and return once the
// stop is given up after its bound, refused, while the window answers;
// once the stop returns they are answered again, and the exit ends the
// program.
TEST_F(OutsideReader, AViewerOfTheFiltersOfAGraphThatHangsAsItStopsHangsNothing) {
  ASSERT_NO_FATAL_FAILURE(Start(StopGate));
  TObjectsViewer viewer(Pid());
  ASSERT_TRUE(viewer.Took()) << Kz().Log();
  ASSERT_TRUE(viewer.GateStateBecomes(S_OK));
  Post(Main, cmd::UnloadFile);
  ASSERT_TRUE(StopGate.Entered()) << Kz().Log();
  // The stop given up, the window shows no file.
  ASSERT_TRUE(WaitUntil([&] {
    char title[64] = {};
    GetWindowTextA(Main, title, sizeof title);
    return std::string(title) == "Tarvel";
  })) << Kz().Log();
  EXPECT_TRUE(viewer.Answered()) << "a call into the given-up graph's objects does not return";
  EXPECT_EQ(viewer.GateState(), RPC_E_CALL_REJECTED);
  EXPECT_TRUE(WindowAnswers(Main)) << "the window does not answer";
  viewer.KeepToTheGate();
  StopGate.LetGo();
  ASSERT_TRUE(Kz().WaitForLog("=TDirectShowHelper: a given-up graph's call returned; the graph is released"))
      << Kz().Log();
  EXPECT_TRUE(viewer.GateStateBecomes(S_OK)) << "calls are refused after the stop returned";
  EXPECT_TRUE(WindowAnswers(Main)) << "the window does not answer";
  Exit();
}

// The same viewer while a sound file loaded beside the film renders into
// its graph, a step held in the gate filter's check of the sound's type
// with its lock taken: the viewer's calls return, refused, and the window
// answers, during the step and once its bound has given it up; once the
// rendering returns they are answered again, and the exit ends the
// program.
TEST_F(OutsideReader, AViewerOfTheFiltersOfAGraphThatASoundFileRendersIntoHangsNothing) {
  ASSERT_NO_FATAL_FAILURE(Start(SoundGate));
  const std::string sound = Kz().dir / "sound.wav";
  std::filesystem::copy_file(Media("tone.wav"), sound);
  TObjectsViewer viewer(Pid());
  ASSERT_TRUE(viewer.Took()) << Kz().Log();
  ASSERT_TRUE(viewer.GateStateBecomes(S_OK));
  Post(Main, cmd::LoadSound);
  const HWND dialog = Process().WaitForWindow("#32770");
  ASSERT_NE(dialog, nullptr);
  SendMessageA(wininput::FileNameBox(dialog), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(sound.c_str()));
  PostMessageA(dialog, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(SoundGate.Entered()) << Kz().Log();
  EXPECT_TRUE(viewer.Answered()) << "a call into the held graph's objects does not return";
  EXPECT_EQ(viewer.GateState(), RPC_E_CALL_REJECTED);
  EXPECT_TRUE(WindowAnswers(Main)) << "the window does not answer";

  // The bound of a step outside an opening, an opening's: the sound file is
  // reported as one that did not open.
  HWND alert = nullptr;
  const ULONGLONG deadline = GetTickCount64() + testwaits::OpeningMs;
  while (!(alert = Process().TopWindow("TfrAlert")) && GetTickCount64() < deadline) Sleep(100);
  ASSERT_NE(alert, nullptr) << "the step's bound did not end it (the window answers: " << WindowAnswers(Main)
                            << ")\n"
                            << Kz().Log();
  EXPECT_TRUE(viewer.Answered()) << "a call into the given-up graph's objects does not return";
  EXPECT_EQ(viewer.GateState(), RPC_E_CALL_REJECTED);
  EXPECT_TRUE(WindowAnswers(Main)) << "the window does not answer";
  PostMessageA(alert, WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_TRUE(WaitUntil([&] { return !IsWindow(alert); }));

  viewer.KeepToTheGate();
  SoundGate.LetGo();
  ASSERT_TRUE(Kz().WaitForLog("=TDirectShowHelper: a given-up graph's call returned; the graph is released"))
      << Kz().Log();
  EXPECT_TRUE(viewer.GateStateBecomes(S_OK)) << "calls are refused after the rendering returned";
  EXPECT_TRUE(WindowAnswers(Main)) << "the window does not answer";
  Exit();
}

}  // namespace
