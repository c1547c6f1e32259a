// The graph's teardown against the lost wake-up of Wine's system clock: its
// last release sets a stop flag and wakes the clock's advise thread once, and
// the thread looks at the flag only after a wait. A seam in the clock's own
// calls (its imports) holds the thread between two of its rounds until the
// release waits for it, so that the wake-up is lost every time.
#include "AdvGraphBuilder.h"
#include "DShowHlp.h"
#include "HangingFilters.h"
#include "PlaybackTestHost.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

std::string MediaFixture(const std::string& name);

namespace {

// Puts replacement in a module's import slot of a function; the function it
// held, nil when the module does not import it.
void* ReplaceImport(HMODULE module, const char* dll, const char* function, void* replacement) {
  auto* const base = reinterpret_cast<BYTE*>(module);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + reinterpret_cast<IMAGE_DOS_HEADER*>(base)->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  for (auto* entry = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); entry->Name; ++entry) {
    if (_stricmp(reinterpret_cast<const char*>(base + entry->Name), dll) != 0 || !entry->OriginalFirstThunk) continue;
    auto* name = reinterpret_cast<IMAGE_THUNK_DATA*>(base + entry->OriginalFirstThunk);
    auto* slot = reinterpret_cast<IMAGE_THUNK_DATA*>(base + entry->FirstThunk);
    for (; name->u1.AddressOfData; ++name, ++slot) {
      if (IMAGE_SNAP_BY_ORDINAL(name->u1.Ordinal) ||
          std::strcmp(reinterpret_cast<const char*>(
                          reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + name->u1.AddressOfData)->Name),
                      function) != 0)
        continue;
      DWORD protection = 0;
      if (!VirtualProtect(&slot->u1.Function, sizeof slot->u1.Function, PAGE_READWRITE, &protection)) return nullptr;
      void* const held = reinterpret_cast<void*>(slot->u1.Function);
      slot->u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
      VirtualProtect(&slot->u1.Function, sizeof slot->u1.Function, protection, &protection);
      return held;
    }
  }
  return nullptr;
}

// What the replaced imports share; they are plain functions, so it lives as
// long as the program (a thread may still be in one after the test).
struct TClockSeam {
  decltype(&SetEvent) RealSetEvent = nullptr;
  decltype(&EnterCriticalSection) RealEnter = nullptr;
  decltype(&WaitForSingleObject) RealWait = nullptr;
  // The advise whose event names the clock's thread: the one that sets it.
  std::atomic<HANDLE> NamingEvent{nullptr};
  std::atomic<DWORD> ClockThread{0};
  // The thread's next round waits at its start, before it takes the clock's
  // lock, until the release waits for the thread.
  std::atomic<bool> HoldNextRound{false};
  HANDLE Held = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE LetGo = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  std::atomic<bool> ReleaseWaited{false};
  // The release's wait for the thread did not end by itself.
  std::atomic<bool> WaitedForGood{false};
};
TClockSeam Seam;

BOOL WINAPI SeamSetEvent(HANDLE event) {
  if (event && event == Seam.NamingEvent) Seam.ClockThread = GetCurrentThreadId();
  return Seam.RealSetEvent(event);
}

void WINAPI SeamEnterCriticalSection(CRITICAL_SECTION* section) {
  if (Seam.ClockThread == GetCurrentThreadId() && Seam.HoldNextRound.exchange(false)) {
    SetEvent(Seam.Held);
    WaitForSingleObject(Seam.LetGo, hanging_test::FailSafeMs);
  }
  Seam.RealEnter(section);
}

DWORD WINAPI SeamWaitForSingleObject(HANDLE handle, DWORD ms) {
  const DWORD clockThread = Seam.ClockThread;
  if (!clockThread || GetThreadId(handle) != clockThread) return Seam.RealWait(handle, ms);
  Seam.ReleaseWaited = true;
  SetEvent(Seam.LetGo);
  const DWORD ended = Seam.RealWait(handle, hanging_test::FailSafeMs);
  if (ended != WAIT_TIMEOUT) return ended;
  // Woken by hand, the thread sees the stop and ends: the test goes on to
  // report the wait.
  Seam.WaitedForGood = true;
  using TAlert = LONG(WINAPI*)(HANDLE);
  if (const auto alert =
          reinterpret_cast<TAlert>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtAlertThreadByThreadId")))
    alert(reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(clockThread)));
  return Seam.RealWait(handle, ms);
}

// The seam in Wine's DirectShow module for the life of the object.
class TClockSeamScope {
public:
  TClockSeamScope() : quartz_(GetModuleHandleA("quartz.dll")) {
    if (!quartz_) return;
    Seam.RealSetEvent = reinterpret_cast<decltype(&SetEvent)>(
        ReplaceImport(quartz_, "kernel32.dll", "SetEvent", reinterpret_cast<void*>(&SeamSetEvent)));
    Seam.RealEnter = reinterpret_cast<decltype(&EnterCriticalSection)>(ReplaceImport(
        quartz_, "kernel32.dll", "EnterCriticalSection", reinterpret_cast<void*>(&SeamEnterCriticalSection)));
    Seam.RealWait = reinterpret_cast<decltype(&WaitForSingleObject)>(ReplaceImport(
        quartz_, "kernel32.dll", "WaitForSingleObject", reinterpret_cast<void*>(&SeamWaitForSingleObject)));
  }
  ~TClockSeamScope() {
    if (Seam.RealSetEvent) ReplaceImport(quartz_, "kernel32.dll", "SetEvent", reinterpret_cast<void*>(Seam.RealSetEvent));
    if (Seam.RealEnter)
      ReplaceImport(quartz_, "kernel32.dll", "EnterCriticalSection", reinterpret_cast<void*>(Seam.RealEnter));
    if (Seam.RealWait)
      ReplaceImport(quartz_, "kernel32.dll", "WaitForSingleObject", reinterpret_cast<void*>(Seam.RealWait));
  }
  bool Installed() const { return Seam.RealSetEvent && Seam.RealEnter && Seam.RealWait; }
  TClockSeamScope(const TClockSeamScope&) = delete;
  TClockSeamScope& operator=(const TClockSeamScope&) = delete;

private:
  HMODULE quartz_;
};

struct THandle {
  HANDLE Handle = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  ~THandle() { CloseHandle(Handle); }
};

// An advise for now that the clock's thread fires at its next round.
bool AdviseNow(IReferenceClock* clock, HANDLE event) {
  REFERENCE_TIME now = 0;
  DWORD_PTR cookie = 0;
  return SUCCEEDED(clock->GetTime(&now)) &&
         SUCCEEDED(clock->AdviseTime(now, 0, reinterpret_cast<HEVENT>(event), &cookie));
}

TEST(ClockRelease, AGraphWhoseClockThreadMissesTheLastWakeUpIsStillReleased) {
  TTestCore host;
  host.SetPref("Video.VideoRenderer", "1");
  DirectShowHelper = std::make_unique<TDirectShowHelper>();
  TDirectShowHelper& helper = *DirectShowHelper;
  helper.BuildGraph();
  TAdvancedGraphBuilder builder(helper);
  ASSERT_TRUE(builder.Render(MediaFixture("video.avi")));
  helper.Run();
  ASSERT_TRUE(PumpUntil([&] { return helper.GetPosition() > 0; })) << "the film plays";
  helper.Pause();

  // The graph's clock: a system clock of Wine's, the graph's own or one
  // inside a filter of it.
  ComPtr<IMediaFilter> filter;
  ComPtr<IReferenceClock> clock;
  ASSERT_HRESULT_SUCCEEDED(helper.Graph.As(&filter));
  ASSERT_EQ(filter->GetSyncSource(&clock), S_OK);
  ASSERT_TRUE(clock);

  TClockSeamScope scope;
  ASSERT_TRUE(scope.Installed());
  THandle naming, woken;
  Seam.NamingEvent = naming.Handle;
  ASSERT_TRUE(AdviseNow(clock.Get(), naming.Handle));
  ASSERT_EQ(WaitForSingleObject(naming.Handle, hanging_test::FailSafeMs), WAIT_OBJECT_0);
  ASSERT_NE(Seam.ClockThread, 0u);
  // Woken by one more advise, the thread leaves its wait, finds no stop,
  // and is held before its next round.
  Seam.HoldNextRound = true;
  ASSERT_TRUE(AdviseNow(clock.Get(), woken.Handle));
  ASSERT_EQ(WaitForSingleObject(Seam.Held, hanging_test::FailSafeMs), WAIT_OBJECT_0);
  clock.Reset();
  filter.Reset();

  helper.ClearGraph();
  EXPECT_FALSE(helper.Graph);
  EXPECT_TRUE(Seam.ReleaseWaited) << "the clock's last release waited for its thread";
  EXPECT_FALSE(Seam.WaitedForGood) << "the clock's thread slept for good after the release's wake-up";
  Seam.ClockThread = 0;
  DirectShowHelper.reset();
}

} // namespace
