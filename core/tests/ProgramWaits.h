// How long the tests wait for a step that the program bounds itself: the
// program's own bound (Bounds.h), then a step of the test's (TestWaits.h)
// for what comes before and after it: the program's start, its window, the
// log line that shows the outcome.
#pragma once

#include "Bounds.h"
#include "TestWaits.h"

namespace testwaits {
// An opening of a file, whether it opens or is given up.
inline constexpr int OpeningMs = static_cast<int>(bounds::OpeningMs) + StepMs;
// A state change of a graph, whether it completes or is given up.
inline constexpr int StateChangeMs = static_cast<int>(bounds::StateChangeMs) + StepMs;
// A start that hands its command line over to a running copy, up to its
// end.
inline constexpr int HandOverMs = static_cast<int>(bounds::HandOverClaimMs + bounds::HandOverAnswerMs) + StepMs;
} // namespace testwaits
