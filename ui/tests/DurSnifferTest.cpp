// The duration sniffer's hand-over between the main thread and its worker.
#include "DurSniffer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

// Polls every 5 ms and gives up after 20 seconds, so a request that is never answered shows as a
// failed assertion.
bool WaitDone(const TDurationSniffer& sniffer) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!sniffer.Done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

TEST(DurationSniffer, AnswersOneRequestAtATimeOnItsOwnThread) {
  // The counters are atomic because the callbacks may run on the worker. The thread id is a plain
  // variable, read only after Done has reported the answer.
  std::atomic<int> probes{0}, starts{0}, ends{0};
  std::thread::id worker;
  {
    TDurationSniffer sniffer(
        [&](const std::string& name) -> std::int64_t {
          ++probes;
          worker = std::this_thread::get_id();
          if (name == "bad") throw std::runtime_error("unreadable");
          return static_cast<std::int64_t>(name.size()) * 10;
        },
        [&] { ++starts; }, [&] { ++ends; });
    EXPECT_FALSE(sniffer.Done());
    for (const std::string name : {"a.wav", "long-name.wav", "bad"}) {
      sniffer.Request(name);
      ASSERT_TRUE(WaitDone(sniffer)) << name;
      EXPECT_EQ(sniffer.FileName(), name);
      // "a.wav" has five characters and gives 50. The exception thrown for "bad" must arrive as -1
      // and not end the worker.
      EXPECT_EQ(sniffer.Duration(), name == "bad" ? -1 : static_cast<std::int64_t>(name.size()) * 10);
    }
    EXPECT_NE(worker, std::this_thread::get_id());
  }
  // Counted after the sniffer's destruction, when the end callback must have run. Three requests
  // still mean one start and one end.
  EXPECT_EQ(probes, 3);
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(ends, 1);
}

TEST(DurationSniffer, EndsPromptlyWithoutARequest) {
  const auto start = std::chrono::steady_clock::now();
  { TDurationSniffer sniffer([](const std::string&) -> std::int64_t { return 0; }); }
  // The destructor has to end a worker that was never given work.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

} // namespace
