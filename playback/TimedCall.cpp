#include "TimedCall.h"

#include "Classes.h"

#include <objbase.h>
#include <vfwmsgs.h>

#include <atomic>
#include <system_error>
#include <thread>

namespace {

struct THandleCloser {
  void operator()(HANDLE handle) const {
    if (handle) CloseHandle(handle);
  }
};
using TEvent = std::unique_ptr<void, THandleCloser>;

TEvent NewEvent() { return TEvent(CreateEventA(nullptr, FALSE, FALSE, nullptr)); }

} // namespace

// What the caller and its thread share; the last of the two frees it.
struct TDeadlineCaller::TWorker {
  TEvent Job = NewEvent();  // a call is waiting, or the thread is to end
  TEvent Done = NewEvent(); // the call returned
  std::function<HRESULT()> Call;
  HRESULT Result = E_PENDING;
  // Set by the caller: the thread ends after its call (it overran its
  // deadline) or at once (the caller is gone).
  std::atomic<bool> Leave{false};
};

namespace {

void RunWorker(std::shared_ptr<TDeadlineCaller::TWorker> worker) {
  const HRESULT init = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  HANDLE job = worker->Job.get();
  while (!worker->Leave) {
    // Windows the calls may make on this thread get their messages.
    if (MsgWaitForMultipleObjectsEx(1, &job, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE) != WAIT_OBJECT_0) {
      MSG msg;
      while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
      continue;
    }
    if (worker->Leave || !worker->Call) break;
    worker->Result = worker->Call();
    // What the call held goes here, while COM is still initialised.
    worker->Call = nullptr;
    SetEvent(worker->Done.get());
  }
  worker->Call = nullptr;
  if (SUCCEEDED(init)) CoUninitialize();
}

} // namespace

TDeadlineCaller::TDeadlineCaller() { Start(); }

TDeadlineCaller::~TDeadlineCaller() {
  if (!worker_) return;
  worker_->Leave = true;
  SetEvent(worker_->Job.get());
}

void TDeadlineCaller::Start() {
  auto worker = std::make_shared<TWorker>();
  if (!worker->Job || !worker->Done) return;
  try {
    std::thread(RunWorker, worker).detach();
    worker_ = std::move(worker);
  } catch (const std::system_error&) {
  }
}

TTimedCallResult TDeadlineCaller::Call(std::function<HRESULT()> call, DWORD timeoutMs) {
  return Run(std::move(call), timeoutMs, nullptr, nullptr);
}

TTimedCallResult TDeadlineCaller::CallPumping(std::function<HRESULT()> call, DWORD timeoutMs,
                                              const std::function<void()>& pump, const std::function<bool()>& giveUp) {
  return Run(std::move(call), timeoutMs, &pump, &giveUp);
}

TTimedCallResult TDeadlineCaller::Run(std::function<HRESULT()> call, DWORD timeoutMs, const std::function<void()>* pump,
                                      const std::function<bool()>* giveUp) {
  if (waiting_) return {VFW_E_WRONG_STATE, false, true};
  if (!worker_) Start();
  // Without a thread the call runs here, without a deadline.
  if (!worker_) return {call(), false};
  const classlib::TFlagScope waiting(waiting_);
  worker_->Call = std::move(call);
  SetEvent(worker_->Job.get());

  const ULONGLONG deadline = GetTickCount64() + timeoutMs;
  HANDLE done = worker_->Done.get();
  for (;;) {
    const ULONGLONG now = GetTickCount64();
    const DWORD left = now < deadline ? static_cast<DWORD>(deadline - now) : 0;
    const DWORD wait =
        MsgWaitForMultipleObjectsEx(1, &done, left, pump ? QS_ALLINPUT : QS_SENDMESSAGE, MWMO_INPUTAVAILABLE);
    if (wait == WAIT_OBJECT_0) return {worker_->Result, false};
    if (wait != WAIT_OBJECT_0 + 1) break;
    if (pump) {
      (*pump)();
      if (*giveUp && (*giveUp)()) {
        if (WaitForSingleObject(done, 0) == WAIT_OBJECT_0) return {worker_->Result, false};
        break;
      }
      continue;
    }
    // Handles the messages sent from other threads; takes nothing from the
    // queue.
    MSG msg;
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  }
  // The thread stays in the call; it ends if the call ever returns.
  worker_->Leave = true;
  SetEvent(worker_->Job.get());
  worker_.reset();
  Start();
  return {E_PENDING, true};
}
