// The sampler over the system's performance data (which under Wine has no
// processor object) and over blocks of the test's own.
#include "CPUMeter.h"

#include "LogCapture.h"
#include "MessagePump.h"
#include "PerfBlock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace {
using namespace std::chrono_literals;

struct TQueries {
  std::atomic<int> Count{0}, AfterStop{0};
  std::atomic<bool> Stopping{false};
};

// Answers with processor blocks 300 ms apart whose first processor idles a
// quarter of the time; asks for more room until the buffer holds `needed`.
class TFakeData : public TPerformanceData {
public:
  explicit TFakeData(TQueries& queries, DWORD needed = 0) : queries_(queries), needed_(needed) {}
  LONG Query(std::uint8_t* buffer, DWORD& size) override {
    ++queries_.Count;
    if (queries_.Stopping) ++queries_.AfterStop;
    const auto block = MakeProcessorBlock({idle_, 0}, elapsed_);
    const DWORD wanted = std::max<DWORD>(needed_, static_cast<DWORD>(block.size()));
    if (size < wanted) {
      size = wanted;
      return ERROR_MORE_DATA;
    }
    std::copy(block.begin(), block.end(), buffer);
    size = static_cast<DWORD>(block.size());
    elapsed_ += 300;
    idle_ += 750000;
    return ERROR_SUCCESS;
  }
private:
  TQueries& queries_;
  DWORD needed_;
  std::int64_t idle_ = 0;
  int elapsed_ = 0;
};

} // namespace

TEST(CPUMeter, TheSystemHasNoProcessorObjectUnderWine) {
  TLogCapture log;
  TCPUMeter meter;
  EXPECT_TRUE(meter.IsNT);
  EXPECT_EQ(meter.Usage(), 0);
  EXPECT_EQ(meter.Usage(), 0);
  const auto lines = log.Messages();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "!Unable to locate the \"Processor\" performance object"),
            lines.end());
}

TEST(CPUMeter, TheBufferGrowsByStepsUpToItsLimit) {
  TQueries queries;
  auto grows = std::make_unique<TFakeData>(queries, 10000);
  TCPUMeter meter(std::move(grows));
  EXPECT_EQ(meter.Buffer.size(), 8192u);
  meter.Usage();
  EXPECT_EQ(meter.Buffer.size(), 10240u);
  EXPECT_EQ(meter.Load.InstanceCount, 2);
  EXPECT_EQ(meter.Usage(), 75);

  TLogCapture log;
  TQueries endless;
  TCPUMeter capped(std::make_unique<TFakeData>(endless, 0xFFFFFFFF));
  EXPECT_EQ(capped.Usage(), 0);
  EXPECT_LE(capped.Buffer.size(), TCPUMeter::MaxBufferSize);
  EXPECT_EQ(endless.Count, static_cast<int>((TCPUMeter::MaxBufferSize - 8192) / 1024 + 1));
  const auto lines = log.Messages();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "!TCPUMeter.Sample: the performance data exceed the buffer's limit"),
            lines.end());
}

TEST(CPUMeter, TheThreadSamplesUntilFreed) {
  TQueries queries;
  auto cpu = std::make_unique<TCPU>(nullptr, [&queries] { return std::make_unique<TFakeData>(queries); });
  EXPECT_EQ(cpu->GetUsage(), 0);
  ASSERT_TRUE(PumpUntil([&] { return cpu->GetUsage() == 75; }, 10s));

  // Freed while it sleeps: the sleep ends at once, no further sample starts.
  queries.Stopping = true;
  const auto start = std::chrono::steady_clock::now();
  cpu.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
  EXPECT_LE(queries.AfterStop, 1); // one may have been under way
}
