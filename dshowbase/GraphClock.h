// The graph's own clock, released last and alone: Wine's system clock can
// otherwise hang its last release for good.
#pragma once

#include <windows.h>
#include <strmif.h>
#include <wrl/client.h>

namespace dshowbase {

// The graph's own clock, held apart from the graph; nil when a filter of the
// graph provides it: Wine's sound renderer never releases the clock inside
// it, so an advise would start a thread that stays for good.
Microsoft::WRL::ComPtr<IReferenceClock> GraphsOwnClock(IFilterGraph* graph);

// Makes the last release of the clock, once nothing else holds it, so that
// it ends (see GraphClock.cpp). Call it after the graph's own release.
void ReleaseClock(Microsoft::WRL::ComPtr<IReferenceClock> clock);

} // namespace dshowbase
