// A call that may never return (a graph's state change inside a filter that
// hangs) run on a thread of its own, so that the caller waits for it only
// up to a deadline.
#pragma once

#include <windows.h>

#include <functional>

struct TTimedCallResult {
  HRESULT Result = E_PENDING;
  bool TimedOut = false;
};

// Runs call on a new thread with its own COM initialisation and waits for
// it up to timeoutMs. Messages sent to the caller's windows meanwhile are
// handled (renderers show and hide their windows, which belong to the
// caller's thread); posted messages wait. On a timeout the thread is left
// to itself: call must own (hold references to) everything it touches.
TTimedCallResult CallWithDeadline(std::function<HRESULT()> call, DWORD timeoutMs);
