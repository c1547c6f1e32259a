// libFuzzer entry of the performance-data walk: the input is one block,
// sampled twice as the meter would.
#include "ProcessorLoad.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TProcessorLoad load;
  load.Sample(data, size);
  load.Sample(data, size);
  (void)load.Usage();
  return 0;
}
