/*
 * Passes one command at a time from a calling thread to a worker. The caller signals request_ and
 * sleeps on reply_, and the worker's Reply clears the one and sets the other. access_ is held
 * through the whole exchange, so starting, calling and closing never overlap.
 */
#include "AMThread.h"

#include <objbase.h>

#include <mutex>

TAMEvent::TAMEvent(bool manualReset)
    : handle_(CreateEventA(nullptr, manualReset ? TRUE : FALSE, FALSE, nullptr)) {}

TAMEvent::~TAMEvent() {
  if (handle_) CloseHandle(handle_);
}

void TAMEvent::Signal() { SetEvent(handle_); }
void TAMEvent::Reset() { ResetEvent(handle_); }
bool TAMEvent::Wait(DWORD milliseconds) {
  return WaitForSingleObject(handle_, milliseconds) == WAIT_OBJECT_0;
}

TAMThread::TAMThread() = default;

TAMThread::~TAMThread() { Close(); }

bool TAMThread::CreateThread() {
  std::lock_guard lock(access_);
  if (ThreadExists()) return false;
  HANDLE h = ::CreateThread(nullptr, 0, &ThreadEntry, this, 0, nullptr);
  if (!h) return false;
  thread_.store(h);
  return true;
}

DWORD WINAPI TAMThread::ThreadEntry(LPVOID self) {
  // Without COINIT_APARTMENTTHREADED the flag alone selects the multithreaded apartment.
  const HRESULT init = CoInitializeEx(nullptr, COINIT_DISABLE_OLE1DDE);
  const DWORD result = static_cast<TAMThread*>(self)->ThreadProc();
  if (SUCCEEDED(init)) CoUninitialize();
  return result;
}

HRESULT TAMThread::CallWorker(DWORD command) {
  std::lock_guard lock(access_);
  const HANDLE thread = thread_.load();
  if (!thread) return E_FAIL;
  command_ = command;
  request_.Signal();
  // The reply, or the end of a worker that will never give it.
  const HANDLE waits[2] = {reply_.Handle(), thread};
  // When both handles are signalled the lower index wins, so a worker that replies and then ends
  // still delivers its value.
  if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) == WAIT_OBJECT_0) return reply_value_;
  // Withdraws the unanswered command, or the next worker would pick it up.
  request_.Reset();
  return E_FAIL;
}

DWORD TAMThread::GetRequest() {
  request_.Wait(INFINITE);
  return command_;
}

bool TAMThread::CheckRequest(DWORD* command) {
  if (!request_.Check()) return false;
  if (command) *command = command_;
  return true;
}

void TAMThread::Reply(HRESULT value) {
  reply_value_ = value;
  // Must precede the reply signal: a released caller may post again at once, and a later reset
  // would wipe out that request.
  request_.Reset();
  reply_.Signal();
}

void TAMThread::Close() {
  // Not while a caller waits on the handle.
  std::lock_guard lock(access_);
  HANDLE h = thread_.exchange(nullptr);
  if (!h) return;
  WaitForSingleObject(h, INFINITE);
  CloseHandle(h);
}
