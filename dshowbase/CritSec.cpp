/*
 * Chooses the lock behind TCritSec at compile time; both kinds need one Leave for each Enter on
 * the same thread.
 */
#include "CritSec.h"

#ifdef _WIN32

TCritSec::TCritSec() { InitializeCriticalSection(&section_); }
TCritSec::~TCritSec() { DeleteCriticalSection(&section_); }
void TCritSec::Enter() { EnterCriticalSection(&section_); }
void TCritSec::Leave() { LeaveCriticalSection(&section_); }

#else

TCritSec::TCritSec() = default;
TCritSec::~TCritSec() = default;
void TCritSec::Enter() { section_.lock(); }
void TCritSec::Leave() { section_.unlock(); }

#endif
