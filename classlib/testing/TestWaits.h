// How long the tests wait for what they cannot see happen at once. A wait
// ends as soon as what it waits for holds: its bound is reached only when
// something is wrong, so it is generous, and a busy machine makes a run
// slower, never red.
#pragma once

namespace testwaits {
// A step that takes well under a second on a quiet machine: a window
// shows, moves or answers, a thread or a program starts, a click or a key
// is taken, a graph of a test file changes state or plays a few seconds.
// Measured at a load of 40 on 8 cores, the rendering of a film that takes
// 0.6 s on a quiet machine took 21 s; the program itself lets an opening
// take 30 s. The tests let such a step take as long.
inline constexpr int StepMs = 30000;
// A program of the test's own, from its start to its end: a start alone
// takes over a second on a quiet machine when no Wine server runs.
inline constexpr int ProgramRunMs = 2 * StepMs;
} // namespace testwaits
