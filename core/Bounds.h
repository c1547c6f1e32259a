// How long the program lets a step of its own take before it gives the
// step up, in ms: one place for the program and for the tests, which wait
// for such a step at least as long.
#pragma once

namespace bounds {
// Opening a file: its media information, its renderings and its first
// state change together.
inline constexpr unsigned OpeningMs = 30000;
// One state change of a graph: run, pause or stop.
inline constexpr unsigned StateChangeMs = 5000;
// A start that hands its command line over: the wait for the running
// copy's window to show...
inline constexpr unsigned HandOverClaimMs = 5000;
// ...and for that copy's answer, as long as the system does not count it
// hung.
inline constexpr unsigned HandOverAnswerMs = 60000;
} // namespace bounds
