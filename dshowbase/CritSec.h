// The critical section of the built-in filters, also the lock of the cached
// file. Recursive, as a Win32 critical section; lock()/unlock() make it
// usable with std::lock_guard.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else
#include <mutex>
#endif

class TCritSec {
public:
  TCritSec();
  ~TCritSec();
  TCritSec(const TCritSec&) = delete;
  TCritSec& operator=(const TCritSec&) = delete;

  void Enter();
  void Leave();
  void lock() { Enter(); }
  void unlock() { Leave(); }

private:
#ifdef _WIN32
  CRITICAL_SECTION section_;
#else
  std::recursive_mutex section_;
#endif
};
