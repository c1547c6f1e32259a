/*
 * Finds the idle-time counters of the processor instances in a block of performance data and turns
 * two successive samples into a load percentage. The walk goes from the block header over the
 * object types to the processor object, through its counter definitions to the offset of the
 * value, and then over the instances, with bounds checked before each read. Sample keeps the last
 * two readings and their times, and Usage compares them, so it needs two successful samples to
 * describe an interval between them.
 */
#include "ProcessorLoad.h"

#include "ByteOrder.h"
#include "MultiLog.h"

#include <algorithm>
#include <cmath>

using namespace perfdata;

namespace {
// A bounded view of the block: every read is checked against its limit.
class TReader {
public:
  TReader(const std::uint8_t* block, std::size_t size) : block_(block), size_(size) {}
  // A field of `width` bytes at `at` lies below `limit` (and the block's end).
  bool Fits(std::size_t at, std::size_t width, std::size_t limit) const {
    // The width is compared with the room left instead of being added to `at`, which could wrap.
    // With `at` 90, width 8 and limit 96, 6 bytes are left and the field does not fit.
    return at <= std::min(limit, size_) && width <= std::min(limit, size_) - at;
  }
  // The readers do no check of their own; Fits must have covered the field first.
  std::uint32_t U32(std::size_t at) const { return classlib::GetLE32(block_ + at); }
  std::uint16_t U16(std::size_t at) const { return classlib::GetLE16(block_ + at); }
  std::int64_t I64(std::size_t at) const {
    // The low half comes first in memory. It is joined unsigned and converted last, so that
    // shifting into the top bit is well defined.
    return static_cast<std::int64_t>(std::uint64_t(U32(at + 4)) << 32 | U32(at));
  }
  std::size_t Size() const { return size_; }

private:
  const std::uint8_t* block_;
  std::size_t size_;
};

// `base` + `length`, or SIZE_MAX when that would overflow.
std::size_t Add(std::size_t base, std::uint32_t length) {
  // The saturated value lies beyond the end of a real block, so the next Fits fails instead of
  // accepting a wrapped, small offset.
  return length > SIZE_MAX - base ? SIZE_MAX : base + length;
}
} // namespace

std::int64_t CalendarToFileTime(int year, int month, int day, int hour, int minute, int second, int milliseconds) {
  // The lowest year keeps the divisions below on positive numbers, and the highest keeps the
  // result within a signed 64-bit count.
  if (year < 1601 || year > 30827 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 ||
      minute < 0 || minute > 59 || second < 0 || second > 59 || milliseconds < 0 || milliseconds > 999)
    return 0;
  // Days since 1970-01-01 of the civil date (proleptic Gregorian calendar).
  const int y = year - (month <= 2 ? 1 : 0);
  const int era = y / 400;
  const int yoe = y - era * 400;
  // Day of the year counted from March 1: that day gives 0, and January 1 gives (153 * 10 + 2) / 5
  // = 306.
  const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era is 400 years or 146097 days. For 1970-01-01 the era is 4 and doe is 135080, so 584388 +
  // 135080 - 719468 = 0.
  const std::int64_t days = std::int64_t(era) * 146097 + doe - 719468;
  constexpr std::int64_t daysFrom1601To1970 = 134774;
  const std::int64_t seconds = (days + daysFrom1601To1970) * 86400 + hour * 3600 + minute * 60 + second;
  return seconds * 10000000 + std::int64_t(milliseconds) * 10000;
}

TPerfWalk WalkProcessorTimes(const std::uint8_t* block, std::size_t size, int instances, TProcessorTimes& out) {
  const TReader r(block, size);
  if (!block || !r.Fits(0, BlockSize, SIZE_MAX)) return TPerfWalk::Damaged;

  // The object types, each following the previous one at its total length.
  std::size_t object = r.U32(BlockHeaderLength);
  const std::uint32_t objectTypes = r.U32(BlockNumObjectTypes);
  std::size_t objectEnd = 0;
  bool found = false;
  for (std::uint32_t i = 0; i < objectTypes; ++i) {
    if (!r.Fits(object, ObjectSize, SIZE_MAX)) return TPerfWalk::Damaged;
    const std::uint32_t total = r.U32(object + ObjectTotalByteLength);
    // Every step moves on by at least its header, so the walk ends however
    // large the counts are.
    if (total < ObjectSize) return TPerfWalk::Damaged;
    objectEnd = Add(object, total);
    // This also makes objectEnd a valid limit for the checks further down, which keep the reads
    // inside the processor object.
    if (objectEnd > size) return TPerfWalk::Damaged;
    if (r.U32(object + ObjectNameTitleIndex) == ProcessorObject) {
      found = true;
      break;
    }
    object = objectEnd;
  }
  if (!found) return TPerfWalk::NoObject;

  // Its counter definitions, each following the previous one at its length.
  std::size_t counter = Add(object, r.U32(object + ObjectHeaderLength));
  const std::uint32_t counters = r.U32(object + ObjectNumCounters);
  std::uint32_t offset = 0;
  found = false;
  for (std::uint32_t i = 0; i < counters; ++i) {
    if (!r.Fits(counter, CounterSize, objectEnd)) return TPerfWalk::Damaged;
    if (r.U32(counter + CounterNameTitleIndex) == ProcessorTimeCounter) {
      // The offset counts from the start of an instance's counter block, not from the object, so
      // it serves for each instance alike.
      offset = r.U32(counter + CounterOffset);
      found = true;
      break;
    }
    const std::uint32_t length = r.U32(counter + CounterByteLength);
    if (length < CounterSize) return TPerfWalk::Damaged;
    counter = Add(counter, length);
  }
  if (!found) return TPerfWalk::NoCounter;

  // The instances: each is followed by its counter block, and the next
  // instance follows that block.
  out.Instances = static_cast<std::int32_t>(r.U32(object + ObjectNumInstances));
  // A negative count in the object is taken as no instances. The result is then Found with an
  // empty list.
  const int count = instances < 0 ? std::max(out.Instances, 0) : instances;
  out.Counters.clear();
  // The definition length leads past the object header and its counter definitions to the first
  // instance.
  std::size_t instance = Add(object, r.U32(object + ObjectDefinitionLength));
  for (int i = 0; i < count; ++i) {
    if (!r.Fits(instance, InstanceSize, objectEnd)) return TPerfWalk::Damaged;
    const std::uint32_t instanceLength = r.U32(instance + InstanceByteLength);
    if (instanceLength < InstanceSize) return TPerfWalk::Damaged;
    const std::size_t counterBlock = Add(instance, instanceLength);
    if (!r.Fits(counterBlock, 4, objectEnd)) return TPerfWalk::Damaged;
    // For an instance at 1000 of length 40 and an offset of 8, the counter block starts at 1040
    // and the value at 1048.
    const std::size_t value = Add(counterBlock, offset);
    if (!r.Fits(value, 8, objectEnd)) return TPerfWalk::Damaged;
    // Values are added as they are found, so after a Damaged result the list may hold part of
    // them; callers should use `out` on Found alone.
    out.Counters.push_back(r.I64(value));
    const std::uint32_t blockLength = r.U32(counterBlock + CounterBlockByteLength);
    if (blockLength < 4) return TPerfWalk::Damaged;
    instance = Add(counterBlock, blockLength);
  }

  const std::size_t t = BlockSystemTime;
  // The time is stored as 16-bit words. The one at t + 4 is the day of the week, which the
  // conversion does not need.
  out.SystemTime = CalendarToFileTime(r.U16(t), r.U16(t + 2), r.U16(t + 6), r.U16(t + 8), r.U16(t + 10),
                                      r.U16(t + 12), r.U16(t + 14));
  return TPerfWalk::Found;
}

bool TProcessorLoad::Sample(const std::uint8_t* block, std::size_t size) {
  TProcessorTimes times;
  // The walk fills a local, so a failed sample returns before the kept readings or times change.
  switch (WalkProcessorTimes(block, size, InstanceCount, times)) {
  case TPerfWalk::NoObject: Log("!Unable to locate the \"Processor\" performance object"); return false;
  case TPerfWalk::NoCounter: Log("!Unable to locate the \"% of CPU usage\" performance counter"); return false;
  case TPerfWalk::Damaged: Log("!TCPUMeter.Sample: damaged performance data"); return false;
  case TPerfWalk::Found: break;
  }
  if (InstanceCount < 0) {
    // The first successful sample fixes the number of instances for later ones. The zeros put into
    // Current become Previous below, which gives both lists the same length.
    InstanceCount = static_cast<int>(times.Counters.size());
    Current.assign(InstanceCount, 0);
  }
  Previous = Current;
  Current = times.Counters;
  PreviousSampleTime = SampleTime;
  SampleTime = times.SystemTime;
  return true;
}

std::int32_t TProcessorLoad::Usage() const {
  const std::int64_t t = SampleTime - PreviousSampleTime;
  if (t == 0 || Current.empty() || Previous.empty()) return 0;
  // The counter counts idle time: with 10,000,000 units elapsed and 2,500,000 of them idle the
  // load is 75. The clamp takes care of an idle difference that is negative or larger than the
  // elapsed time.
  const double d = static_cast<double>(Current[0]) - static_cast<double>(Previous[0]);
  const double load = (1.0 - d / static_cast<double>(t)) * 100.0;
  return static_cast<std::int32_t>(std::lround(std::clamp(load, 0.0, 100.0)));
}
