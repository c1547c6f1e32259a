// The walk of performance data blocks built here, and the load between two
// samples.
#include "ProcessorLoad.h"

#include "PerfBlock.h"

#include <gtest/gtest.h>

#include <functional>

using namespace perfdata;

namespace {
// Copies the bytes because a field may lie at an offset not aligned for a 32-bit read. The offset
// is not checked: at + 4 must not exceed the size of the block.
std::uint32_t Get32(const std::vector<std::uint8_t>& b, std::size_t at) {
  std::uint32_t v;
  std::memcpy(&v, &b[at], 4);
  return v;
}
void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) { std::memcpy(&b[at], &v, 4); }

// Where the processor object of MakeProcessorBlock starts.
std::size_t ProcessorObjectAt(const std::vector<std::uint8_t>& b) { return BlockSize + Get32(b, BlockSize); }
} // namespace

TEST(ProcessorLoad, WalksToTheIdleTimeOfEveryInstance) {
  const auto block = MakeProcessorBlock({1000, 5000});
  TProcessorTimes times;
  // A count of -1 takes as many instances as the object has; a count of 0 or more, as below, asks
  // for that many.
  ASSERT_EQ(WalkProcessorTimes(block.data(), block.size(), -1, times), TPerfWalk::Found);
  EXPECT_EQ(times.Instances, 2);
  EXPECT_EQ(times.Counters, (std::vector<std::int64_t>{1000, 5000}));
  EXPECT_EQ(times.SystemTime, CalendarToFileTime(2021, 3, 4, 5, 6, 7, 89));
  // A later sample reads as many instances as the first had.
  ASSERT_EQ(WalkProcessorTimes(block.data(), block.size(), 1, times), TPerfWalk::Found);
  // Asked for one instance of a block with two, the walk succeeds and returns the first only.
  EXPECT_EQ(times.Counters, std::vector<std::int64_t>{1000});
}

TEST(ProcessorLoad, FileTimes) {
  EXPECT_EQ(CalendarToFileTime(1601, 1, 1, 0, 0, 0, 0), 0);
  // File times count units of 100 ns from 1601. The 134774 days up to 1970, at 864000000000 units
  // each, give this number.
  EXPECT_EQ(CalendarToFileTime(1970, 1, 1, 0, 0, 0, 0), 116444736000000000);
  // One day is 864000000000 units, and the 789 ms add 7890000. The 29th also has to be accepted,
  // 2000 being a leap year.
  EXPECT_EQ(CalendarToFileTime(2000, 2, 29, 12, 34, 56, 789) - CalendarToFileTime(2000, 2, 28, 12, 34, 56, 0),
            864007890000);
  // An invalid month and a date before 1601 both give 0, the same value as the very start of 1601,
  // so 0 alone does not tell failure from that date.
  EXPECT_EQ(CalendarToFileTime(2021, 13, 1, 0, 0, 0, 0), 0);
  EXPECT_EQ(CalendarToFileTime(1600, 12, 31, 0, 0, 0, 0), 0);
}

TEST(ProcessorLoad, TheFirstInstanceGivesTheLoad) {
  TProcessorLoad load;
  auto first = MakeProcessorBlock({1000, 5000});
  ASSERT_TRUE(load.Sample(first.data(), first.size()));
  EXPECT_EQ(load.InstanceCount, 2);
  // After the first sample Previous is already sized to the instance count and filled with zeros.
  EXPECT_EQ(load.Previous, (std::vector<std::int64_t>{0, 0}));
  // One second later: the first processor idled 0.3 s, the second all of it.
  auto second = MakeProcessorBlock({1000 + 3000000, 5000 + 10000000}, 1000);
  ASSERT_TRUE(load.Sample(second.data(), second.size()));
  EXPECT_EQ(load.SampleTime - load.PreviousSampleTime, 10000000);
  // The first processor was idle for 3000000 of 10000000 units, 30 percent, so the load is 70. The
  // second, fully idle, has no part in it; an average would give 35.
  EXPECT_EQ(load.Usage(), 70);

  // Rounded to the nearest; kept within 0 ... 100; 0 without elapsed time.
  const struct {
    // An idle time of 3051000 leaves 69.49 percent, rounded to 69, and 2949000 leaves 70.51,
    // rounded to 71. Idle time above the elapsed time would give -20 and negative idle time 150,
    // hence the limits. Zero elapsed time must not be divided by.
    std::int64_t idle, elapsed;
    int usage;
  } cases[] = {{2995000, 10000000, 70}, {3005000, 10000000, 70}, {3051000, 10000000, 69}, {2949000, 10000000, 71},
               {12000000, 10000000, 0}, {-5000000, 10000000, 100}, {5, 0, 0}};
  for (const auto& c : cases) {
    TProcessorLoad l;
    l.Current = {c.idle};
    l.Previous = {0};
    l.SampleTime = 1000 + c.elapsed;
    l.PreviousSampleTime = 1000;
    EXPECT_EQ(l.Usage(), c.usage) << c.idle << " of " << c.elapsed;
  }
  EXPECT_EQ(TProcessorLoad().Usage(), 0);
}

TEST(ProcessorLoad, MissingObjectOrCounter) {
  TProcessorTimes times;
  // The counter is the right one but sits in an object with another title index, so the object
  // decides first.
  auto noObject = MakePerfBlock({{2, {ProcessorTimeCounter}, {{1}}}});
  EXPECT_EQ(WalkProcessorTimes(noObject.data(), noObject.size(), -1, times), TPerfWalk::NoObject);
  auto empty = MakePerfBlock({}); // what Wine answers
  EXPECT_EQ(WalkProcessorTimes(empty.data(), empty.size(), -1, times), TPerfWalk::NoObject);
  // Here the object matches and neither of its two counters does, which is reported apart from a
  // missing object.
  auto noCounter = MakePerfBlock({{ProcessorObject, {142, 10}, {{1, 2}}}});
  EXPECT_EQ(WalkProcessorTimes(noCounter.data(), noCounter.size(), -1, times), TPerfWalk::NoCounter);

  TProcessorLoad load;
  EXPECT_FALSE(load.Sample(empty.data(), empty.size()));
  // A failed first sample leaves the count at -1, so no number of instances has been fixed for
  // later samples.
  EXPECT_EQ(load.InstanceCount, -1);
  EXPECT_EQ(load.Usage(), 0);
}

TEST(ProcessorLoad, OffsetsAndLengthsPastTheEndKeepTheLastReading) {
  using TDamage = std::function<void(std::vector<std::uint8_t>&)>;
  // Each entry spoils one thing in a valid block. The entry with fewer instances is well formed in
  // itself and counts as damaged only because two instances are asked for.
  const struct {
    const char* what;
    TDamage damage;
  } damages[] = {
      {"cut in the header", [](auto& b) { b.resize(BlockSize - 1); }},
      {"first object past the end", [](auto& b) { Put32(b, BlockHeaderLength, static_cast<std::uint32_t>(b.size())); }},
      {"header length wraps", [](auto& b) { Put32(b, BlockHeaderLength, 0xFFFFFFF0u); }},
      {"walks past the last object",
       [](auto& b) {
         // Claims three objects and renames the processor object, so the walk finds no match and
         // goes on past the last real one.
         Put32(b, BlockNumObjectTypes, 3);
         Put32(b, ProcessorObjectAt(b) + ObjectNameTitleIndex, 3);
       }},
      {"object longer than the block", [](auto& b) { Put32(b, ProcessorObjectAt(b) + ObjectTotalByteLength, 1u << 20); }},
      {"counter past the object", [](auto& b) { Put32(b, ProcessorObjectAt(b) + ObjectSize + CounterByteLength, 4000); }},
      {"fewer instances than the first sample", [](auto& b) { b = MakeProcessorBlock({1000 + 9000000}, 2000); }},
      {"instance length past the end",
       [](auto& b) {
         // The first instance begins where the object's definitions end, at the object's start
         // plus its definition length.
         const std::size_t o = ProcessorObjectAt(b);
         Put32(b, o + Get32(b, o + ObjectDefinitionLength) + InstanceByteLength, 0xFFFFFFFFu);
       }},
      {"counter offset past the counter block",
       [](auto& b) { Put32(b, ProcessorObjectAt(b) + ObjectSize + CounterSize + CounterOffset, 1000); }},
      {"block cut in the last counter", [](auto& b) { b.resize(b.size() - 4); }},
  };
  for (const auto& d : damages) {
    TProcessorLoad load;
    auto first = MakeProcessorBlock({1000, 5000});
    ASSERT_TRUE(load.Sample(first.data(), first.size()));
    auto second = MakeProcessorBlock({1000 + 3000000, 5000}, 1000);
    ASSERT_TRUE(load.Sample(second.data(), second.size()));
    // Undamaged, this block would change the load: idle time grows by 6000000 in 10000000 units,
    // giving 40. A usage still at 70 therefore shows that the failed sample changed nothing that
    // counts.
    auto damaged = MakeProcessorBlock({1000 + 9000000, 5000}, 2000);
    d.damage(damaged);
    TProcessorTimes times;
    EXPECT_EQ(WalkProcessorTimes(damaged.data(), damaged.size(), 2, times), TPerfWalk::Damaged) << d.what;
    EXPECT_FALSE(load.Sample(damaged.data(), damaged.size())) << d.what;
    EXPECT_EQ(load.Usage(), 70) << d.what;
  }
}
