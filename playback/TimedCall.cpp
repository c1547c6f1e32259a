#include "TimedCall.h"

#include "Classes.h"

#include <objbase.h>
#include <vfwmsgs.h>

#include <atomic>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

struct THandleCloser {
  void operator()(HANDLE handle) const {
    if (handle) CloseHandle(handle);
  }
};
using TEvent = std::unique_ptr<void, THandleCloser>;

TEvent NewEvent(bool manualReset = false) { return TEvent(CreateEventA(nullptr, manualReset, FALSE, nullptr)); }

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
  // Of a call left to the thread: set once it has returned, and what is to
  // run then.
  TEvent Returned = NewEvent(true);
  std::mutex ThenLock;
  std::function<void()> Then;
};

namespace {

thread_local TDeadlineCaller::TWorker* CurrentWorker = nullptr;

void RunWorker(std::shared_ptr<TDeadlineCaller::TWorker> worker) {
  const HRESULT init = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  CurrentWorker = worker.get();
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
  std::function<void()> then;
  {
    const std::lock_guard<std::mutex> lock(worker->ThenLock);
    SetEvent(worker->Returned.get());
    then = std::move(worker->Then);
    worker->Then = nullptr;
  }
  if (then) {
    try {
      then();
    } catch (...) {
    }
  }
  CurrentWorker = nullptr;
  if (SUCCEEDED(init)) CoUninitialize();
}

} // namespace

bool TLeftCall::Returned() const { return WaitForSingleObject(ReturnedEvent(), 0) == WAIT_OBJECT_0; }

HANDLE TLeftCall::ReturnedEvent() const { return worker_->Returned.get(); }

void TLeftCall::WhenReturned(std::function<void()> then) {
  {
    const std::lock_guard<std::mutex> lock(worker_->ThenLock);
    if (!Returned()) {
      worker_->Then = std::move(then);
      return;
    }
  }
  if (then) then();
}

TDeadlineCaller::TDeadlineCaller() { Start(); }

TDeadlineCaller::~TDeadlineCaller() {
  if (!worker_) return;
  worker_->Leave = true;
  SetEvent(worker_->Job.get());
}

bool TDeadlineCaller::CallLeft() { return CurrentWorker && CurrentWorker->Leave; }

void TDeadlineCaller::Start() {
  auto worker = std::make_shared<TWorker>();
  if (!worker->Job || !worker->Done || !worker->Returned) return;
  try {
    std::thread(RunWorker, worker).detach();
    worker_ = std::move(worker);
  } catch (const std::system_error&) {
  }
}

TTimedCallResult TDeadlineCaller::Call(std::function<HRESULT()> call, DWORD timeoutMs) {
  return Run(std::move(call), timeoutMs, nullptr, nullptr, nullptr);
}

TTimedCallResult TDeadlineCaller::CallPumping(std::function<HRESULT()> call, DWORD timeoutMs,
                                              const std::function<void()>& pump, const std::function<bool()>& giveUp,
                                              const std::function<ULONGLONG()>& modalMs) {
  return Run(std::move(call), timeoutMs, &pump, &giveUp, &modalMs);
}

namespace {

// The wait of Run and WaitPumping: with pump, every message is handled and
// giveUp asked after; without, only messages sent from other threads.
TDeadlineCaller::TWaitEnd WaitHandling(HANDLE event, DWORD timeoutMs, const std::function<void()>* pump,
                                       const std::function<bool()>* giveUp,
                                       const std::function<ULONGLONG()>* modalMs) {
  using TWaitEnd = TDeadlineCaller::TWaitEnd;
  const auto modal = [modalMs] { return modalMs && *modalMs ? (*modalMs)() : 0; };
  const ULONGLONG deadline = GetTickCount64() + timeoutMs, modalBefore = modal();
  for (;;) {
    const ULONGLONG now = GetTickCount64(), end = deadline + (modal() - modalBefore);
    const DWORD left = timeoutMs == INFINITE ? INFINITE : now < end ? static_cast<DWORD>(end - now) : 0;
    const DWORD wait =
        MsgWaitForMultipleObjectsEx(1, &event, left, pump ? QS_ALLINPUT : QS_SENDMESSAGE, MWMO_INPUTAVAILABLE);
    if (wait == WAIT_OBJECT_0) return TWaitEnd::Signalled;
    if (wait != WAIT_OBJECT_0 + 1) return TWaitEnd::TimedOut;
    if (pump) {
      (*pump)();
      if (giveUp && *giveUp && (*giveUp)())
        return WaitForSingleObject(event, 0) == WAIT_OBJECT_0 ? TWaitEnd::Signalled : TWaitEnd::GivenUp;
      continue;
    }
    // Handles the messages sent from other threads; takes nothing from the
    // queue.
    MSG msg;
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  }
}

} // namespace

TDeadlineCaller::TWaitEnd TDeadlineCaller::WaitPumping(HANDLE event, DWORD timeoutMs,
                                                       const std::function<void()>& pump,
                                                       const std::function<bool()>& giveUp,
                                                       const std::function<ULONGLONG()>& modalMs) {
  return WaitHandling(event, timeoutMs, &pump, &giveUp, &modalMs);
}

TTimedCallResult TDeadlineCaller::Run(std::function<HRESULT()> call, DWORD timeoutMs, const std::function<void()>* pump,
                                      const std::function<bool()>* giveUp, const std::function<ULONGLONG()>* modalMs) {
  if (waiting_) return {VFW_E_WRONG_STATE, false, true};
  if (!worker_) Start();
  // Without a thread the call runs here, without a deadline.
  if (!worker_) return {call(), false};
  const classlib::TFlagScope waiting(waiting_);
  worker_->Call = std::move(call);
  SetEvent(worker_->Job.get());
  if (WaitHandling(worker_->Done.get(), timeoutMs, pump, giveUp, modalMs) == TWaitEnd::Signalled)
    return {worker_->Result, false};
  // The thread stays in the call; it ends if the call ever returns.
  std::shared_ptr<TWorker> left = std::move(worker_);
  left->Leave = true;
  SetEvent(left->Job.get());
  Start();
  return {E_PENDING, true, false, std::make_shared<TLeftCall>(std::move(left))};
}
