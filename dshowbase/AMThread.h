// Events and the worker thread of the built-in filters: a worker runs one
// command at a time on request of other threads and answers each with a
// reply value.
#pragma once

#include "CritSec.h"

#include <windows.h>

#include <atomic>

// An unnamed Win32 event, initially not signalled.
class TAMEvent {
public:
  explicit TAMEvent(bool manualReset);
  ~TAMEvent();
  TAMEvent(const TAMEvent&) = delete;
  TAMEvent& operator=(const TAMEvent&) = delete;

  void Signal();
  void Reset();
  // True when the event was signalled within the time.
  bool Wait(DWORD milliseconds = INFINITE);
  bool Check() { return Wait(0); }
  HANDLE Handle() const { return handle_; }

private:
  HANDLE handle_;
};

// At most one request is outstanding: the request event stays signalled
// from the caller's post until the worker's reply. A descendant overrides
// ThreadProc and must Close in its own destructor, before its part of the
// object is gone.
class TAMThread {
public:
  TAMThread();
  virtual ~TAMThread();
  TAMThread(const TAMThread&) = delete;
  TAMThread& operator=(const TAMThread&) = delete;

  // Starts the worker; false when one exists already or the start failed.
  bool CreateThread();
  bool ThreadExists() const { return thread_.load() != nullptr; }
  // Caller side, never from the worker: posts the command and waits for
  // the reply; E_FAIL when there is no worker or it ends without replying.
  HRESULT CallWorker(DWORD command);
  // Waits for the time the worker takes to end and frees its handle.
  void Close();

protected:
  // Worker side. GetRequest waits for a command; CheckRequest only looks,
  // so the same command comes again from the next GetRequest.
  DWORD GetRequest();
  bool CheckRequest(DWORD* command);
  void Reply(HRESULT value);
  // The worker body, run with COM initialised for the multithreaded
  // apartment; its result is the thread's exit code.
  virtual DWORD ThreadProc() { return 0; }

private:
  static DWORD WINAPI ThreadEntry(LPVOID self);

  TAMEvent request_{true};
  TAMEvent reply_{false};
  DWORD command_ = 0;
  HRESULT reply_value_ = S_OK;
  std::atomic<HANDLE> thread_{nullptr};
  TCritSec access_;
};
