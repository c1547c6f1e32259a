// Performance data blocks built by the tests, in the system's 64-bit layout.
#pragma once

#include "ProcessorLoad.h"

#include <cstdint>
#include <cstring>
#include <vector>

struct TPerfObjectSpec {
  std::uint32_t NameIndex = perfdata::ProcessorObject;
  std::vector<std::uint32_t> Counters;            // name indices; counter k at offset 8 + 8 k of a counter block
  std::vector<std::vector<std::int64_t>> Instances; // the counters' values of each instance
};

// 2021-03-04 05:06:07.089 plus the milliseconds given.
inline std::vector<std::uint8_t> MakePerfBlock(const std::vector<TPerfObjectSpec>& objects, int milliseconds = 0) {
  using namespace perfdata;
  std::vector<std::uint8_t> b(BlockSize, 0);
  auto put32 = [&b](std::size_t at, std::uint32_t v) { std::memcpy(&b[at], &v, 4); };
  auto put16 = [&b](std::size_t at, std::uint16_t v) { std::memcpy(&b[at], &v, 2); };
  std::memcpy(&b[0], "P\0E\0R\0F\0", 8);
  put32(8, 1);
  put32(BlockHeaderLength, BlockSize);
  put32(BlockNumObjectTypes, static_cast<std::uint32_t>(objects.size()));
  const int ms = 89 + milliseconds;
  const std::uint16_t time[8] = {2021, 3, 4, 4, 5, static_cast<std::uint16_t>(6 + ms / 60000),
                                 static_cast<std::uint16_t>(7 + ms / 1000 % 60), static_cast<std::uint16_t>(ms % 1000)};
  for (int i = 0; i < 8; ++i) put16(BlockSystemTime + 2 * i, time[i]);
  for (const TPerfObjectSpec& o : objects) {
    const std::size_t object = b.size();
    const std::size_t definition = ObjectSize + CounterSize * o.Counters.size();
    const std::size_t counterBlock = 8 + 8 * o.Counters.size();
    b.resize(object + definition + o.Instances.size() * (InstanceSize + 8 + counterBlock), 0);
    put32(object + ObjectTotalByteLength, static_cast<std::uint32_t>(b.size() - object));
    put32(object + ObjectDefinitionLength, static_cast<std::uint32_t>(definition));
    put32(object + ObjectHeaderLength, ObjectSize);
    put32(object + ObjectNameTitleIndex, o.NameIndex);
    put32(object + ObjectNumCounters, static_cast<std::uint32_t>(o.Counters.size()));
    put32(object + ObjectNumInstances, static_cast<std::uint32_t>(o.Instances.size()));
    for (std::size_t k = 0; k < o.Counters.size(); ++k) {
      const std::size_t c = object + ObjectSize + CounterSize * k;
      put32(c + CounterByteLength, CounterSize);
      put32(c + CounterNameTitleIndex, o.Counters[k]);
      put32(c + CounterOffset, static_cast<std::uint32_t>(8 + 8 * k));
    }
    std::size_t at = object + definition;
    for (const auto& values : o.Instances) {
      put32(at + InstanceByteLength, InstanceSize + 8); // a short name follows
      const std::size_t block = at + InstanceSize + 8;
      put32(block + CounterBlockByteLength, static_cast<std::uint32_t>(counterBlock));
      for (std::size_t k = 0; k < values.size() && k < o.Counters.size(); ++k)
        std::memcpy(&b[block + 8 + 8 * k], &values[k], 8);
      at = block + counterBlock;
    }
  }
  return b;
}

// A processor object with the processor-time counter second, behind a
// counter of its own, and the given idle times of its instances, after an
// object of another kind.
inline std::vector<std::uint8_t> MakeProcessorBlock(const std::vector<std::int64_t>& idle, int milliseconds = 0) {
  TPerfObjectSpec other{2, {10}, {{7}}};
  TPerfObjectSpec processor{perfdata::ProcessorObject, {142, perfdata::ProcessorTimeCounter}, {}};
  for (std::int64_t v : idle) processor.Instances.push_back({-1, v});
  return MakePerfBlock({other, processor}, milliseconds);
}
