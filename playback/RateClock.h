// A graph that accepts a playback rate and keeps none (Wine's) plays at the
// rate on a clock that runs at it: its renderers time their samples by the
// clock, and the graph its position.
#pragma once

#include <windows.h>
#include <strmif.h>

// Sets the rate of the rate clock the graph plays on; false when it plays
// on none.
bool SetGraphClockRate(IFilterGraph* graph, double rate);
// Puts the graph on a clock that runs at rate over the clock it plays by
// (taken now when it has none yet), in any state: the new clock reads the
// old one's time, and holds the old one, whose advises given out still
// come. S_FALSE when the graph has no clock to run over.
HRESULT PutGraphOnRateClock(IFilterGraph* graph, double rate);
// A rate clock, which makes the last release of the clock it runs over
// itself.
bool IsRateClock(IReferenceClock* clock);
