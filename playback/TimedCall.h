// Calls that may never return (a graph's state change inside a filter that
// hangs) run on a thread of their own, so that the caller waits for each
// only up to a deadline.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>

class TLeftCall;

struct TTimedCallResult {
  HRESULT Result = E_PENDING;
  bool TimedOut = false;
  // The call did not run: it was made while another one waits.
  bool Refused = false;
  // Of a call that timed out: the call, which goes on on its thread.
  std::shared_ptr<TLeftCall> Left;
};

// One thread with COM initialised that runs the calls it is given, one at a
// time; it lives as long as the object. Threads are made only when the
// object is made and after a call overran its deadline: under Wine a thread
// started while a graph streams can wait for ever before it runs.
class TDeadlineCaller {
public:
  TDeadlineCaller();
  // An idle thread ends; one still in a call is left to it.
  ~TDeadlineCaller();
  TDeadlineCaller(const TDeadlineCaller&) = delete;
  TDeadlineCaller& operator=(const TDeadlineCaller&) = delete;

  // Runs call on the thread and waits for it up to timeoutMs. Messages sent
  // to the caller's windows meanwhile are handled (renderers show and hide
  // their windows, which belong to the caller's thread); posted messages
  // wait. On a timeout the thread is left to the call and a new one takes
  // the next calls: call must own (hold references to) everything it
  // touches. A call made from such a message while this one waits is
  // refused: it does not run and gives VFW_E_WRONG_STATE (the graph is in
  // the middle of a change; waiting for it could only deadlock), and
  // Refused is set.
  TTimedCallResult Call(std::function<HRESULT()> call, DWORD timeoutMs);
  // The same, but every message is handled meanwhile by pump (the program's
  // windows keep answering; calls made from them are refused as above), and
  // the wait also ends as a timeout, the thread left to the call, once
  // giveUp answers true after messages were handled. The time the program
  // spends in modal loops meanwhile (a dialog opened from a message: the
  // user has it wait) does not count; modalMs gives the total time in modal
  // loops so far. Any other time a message takes counts.
  TTimedCallResult CallPumping(std::function<HRESULT()> call, DWORD timeoutMs, const std::function<void()>& pump,
                               const std::function<bool()>& giveUp, const std::function<ULONGLONG()>& modalMs);

  // Inside a call: whether its caller has stopped waiting for it.
  static bool CallLeft();

  // How a wait of WaitPumping ended.
  enum class TWaitEnd { Signalled, TimedOut, GivenUp };
  // Waits for the event up to timeoutMs on this thread, as CallPumping
  // waits for its call: every message handled meanwhile by pump, giveUp
  // asked after each, the time in modal loops left out. Starts no thread.
  static TWaitEnd WaitPumping(HANDLE event, DWORD timeoutMs, const std::function<void()>& pump,
                              const std::function<bool()>& giveUp, const std::function<ULONGLONG()>& modalMs);

  struct TWorker;

private:
  TTimedCallResult Run(std::function<HRESULT()> call, DWORD timeoutMs, const std::function<void()>* pump,
                       const std::function<bool()>* giveUp, const std::function<ULONGLONG()>* modalMs);
  void Start();
  std::shared_ptr<TWorker> worker_;
  bool waiting_ = false; // a call is waiting for its thread
};

// A call its caller stopped waiting for, on the thread it was left to.
class TLeftCall {
public:
  explicit TLeftCall(std::shared_ptr<TDeadlineCaller::TWorker> worker) : worker_(std::move(worker)) {}
  // The call has returned.
  bool Returned() const;
  // Signalled once the call has returned; valid as long as this object.
  HANDLE ReturnedEvent() const;
  // Runs then on the call's thread once the call has returned, or here
  // when it has by now; replaces what was set before, nil forgets it.
  void WhenReturned(std::function<void()> then);
  // The time it was waited for (by its caller, and by whoever waits for it
  // since), out of the bound it has (INFINITE until one is set): once waited
  // for through the whole bound, it may never return.
  void SetBound(DWORD ms) { bound_ = ms; }
  void Waited(DWORD ms) { waited_ += ms; }
  // How much longer it is to be waited for before it counts as overrun.
  DWORD OwedMs() const {
    return bound_ == INFINITE ? INFINITE : waited_ >= bound_ ? 0 : static_cast<DWORD>(bound_ - waited_);
  }
  bool Overran() const { return OwedMs() == 0; }

private:
  std::shared_ptr<TDeadlineCaller::TWorker> worker_;
  DWORD bound_ = INFINITE;
  ULONGLONG waited_ = 0;
};
