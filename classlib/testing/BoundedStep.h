// A step of a test or benchmark that may never return (a call into Wine's
// DirectShow, a wait on another program), run on a thread of its own and
// waited for, with this thread's messages dispatched, for at most a bound.
#pragma once

#include "MessagePump.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

// Runs step; throws std::runtime_error naming what when it has not ended
// within limit. The step is then left running: it must hold (by value)
// everything it touches.
inline void RunBounded(const std::string& what, std::function<void()> step, std::chrono::milliseconds limit) {
  auto done = std::make_shared<std::atomic<bool>>(false);
  std::thread worker([step = std::move(step), done] {
    step();
    *done = true;
  });
  if (!PumpUntil([&] { return done->load(); }, limit)) {
    worker.detach();
    throw std::runtime_error(what + " did not end within " +
                             std::to_string(std::chrono::duration_cast<std::chrono::seconds>(limit).count()) + " s");
  }
  worker.join();
}
