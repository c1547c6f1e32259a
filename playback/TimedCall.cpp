#include "TimedCall.h"

#include <objbase.h>

#include <memory>
#include <system_error>
#include <thread>

namespace {

struct TEventCloser {
  void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using TEvent = std::unique_ptr<void, TEventCloser>;

// What the caller and the thread share; the last of the two frees it.
struct TCallState {
  std::function<HRESULT()> Call;
  TEvent Done;
  HRESULT Result = E_PENDING;
};

void RunCall(const std::shared_ptr<TCallState>& state) {
  const HRESULT init = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  state->Result = state->Call();
  // What the call held goes while COM is still initialised.
  state->Call = nullptr;
  if (SUCCEEDED(init)) CoUninitialize();
  SetEvent(state->Done.get());
}

} // namespace

TTimedCallResult CallWithDeadline(std::function<HRESULT()> call, DWORD timeoutMs) {
  auto state = std::make_shared<TCallState>();
  state->Call = std::move(call);
  state->Done.reset(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  bool started = false;
  if (state->Done) {
    try {
      std::thread(RunCall, state).detach();
      started = true;
    } catch (const std::system_error&) {
    }
  }
  // Without a thread the call runs here, without a deadline.
  if (!started) return {state->Call(), false};

  const ULONGLONG deadline = GetTickCount64() + timeoutMs;
  for (;;) {
    const ULONGLONG now = GetTickCount64();
    const DWORD left = now < deadline ? static_cast<DWORD>(deadline - now) : 0;
    HANDLE done = state->Done.get();
    const DWORD wait = MsgWaitForMultipleObjectsEx(1, &done, left, QS_SENDMESSAGE, MWMO_INPUTAVAILABLE);
    if (wait == WAIT_OBJECT_0) return {state->Result, false};
    if (wait != WAIT_OBJECT_0 + 1) return {E_PENDING, true};
    // Handles the messages sent from other threads; takes nothing from the
    // queue.
    MSG msg;
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  }
}
