// The processor load from the system's performance data: the walk of a
// data block (the processor object, value "238") to the idle-time counter
// of each processor instance, and the load between two samples. Portable:
// the block is bytes in the layout of the 64-bit system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace perfdata {
// Name indices of the processor object and of its "% Processor Time"
// counter, which counts idle time in 100-ns units.
constexpr std::uint32_t ProcessorObject = 238;
constexpr std::uint32_t ProcessorTimeCounter = 6;

// Where the fields lie (byte offsets within each structure).
constexpr std::size_t BlockSize = 88; // the data block's header
constexpr std::size_t BlockHeaderLength = 24, BlockNumObjectTypes = 28, BlockSystemTime = 36;
constexpr std::size_t ObjectSize = 64;
constexpr std::size_t ObjectTotalByteLength = 0, ObjectDefinitionLength = 4, ObjectHeaderLength = 8,
                      ObjectNameTitleIndex = 12, ObjectNumCounters = 32, ObjectNumInstances = 40;
constexpr std::size_t CounterSize = 40;
constexpr std::size_t CounterByteLength = 0, CounterNameTitleIndex = 4, CounterOffset = 36;
constexpr std::size_t InstanceSize = 24;
constexpr std::size_t InstanceByteLength = 0;
constexpr std::size_t CounterBlockByteLength = 0;
} // namespace perfdata

enum class TPerfWalk { Found, NoObject, NoCounter, Damaged };

struct TProcessorTimes {
  std::int32_t Instances = 0;          // the object's own number of instances
  std::vector<std::int64_t> Counters;  // idle time of each instance read, in order
  std::int64_t SystemTime = 0;         // the block's time, 100-ns units since 1601
};

// Reads the counters of the first `instances` instances (-1: as many as the
// object has). Every offset and length taken from the block is checked
// against its size and its object's extent: Damaged when one points outside.
TPerfWalk WalkProcessorTimes(const std::uint8_t* block, std::size_t size, int instances, TProcessorTimes& out);

// A calendar time as a count of 100-ns units since 1601-01-01; 0 when the
// date is not valid.
std::int64_t CalendarToFileTime(int year, int month, int day, int hour, int minute, int second, int milliseconds);

// The load of the first processor between the last two samples.
class TProcessorLoad {
public:
  // Takes one sample's block. False when it holds no reading (logged): the
  // last reading stays.
  bool Sample(const std::uint8_t* block, std::size_t size);
  // (1 - idle / elapsed) x 100 of the first instance, rounded, within
  // 0 ... 100; 0 when the two sample times are equal or there is no
  // instance.
  std::int32_t Usage() const;

  int InstanceCount = -1; // taken from the first sample
  std::vector<std::int64_t> Current, Previous;
  std::int64_t SampleTime = 0, PreviousSampleTime = 0;
};
