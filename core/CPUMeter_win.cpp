/*
 * Measures the processor load on a thread of its own. TCPU creates and starts the thread, which
 * owns a TCPUMeter and stores a new percentage after every wait that the stop event does not end;
 * readers take that atomic value and never wait for a query. IsNT picks the source: performance
 * data handed to Load, or a registry statistic that has to be started before its first reading and
 * stopped after the last.
 */
#include "CPUMeter.h"

#include "MultiLog.h"
#include "SystemHelper.h"

#include <winperf.h>

#include <algorithm>
#include <cstddef>
#include <exception>
#include <string>

// The portable walk reads the system's layout.
static_assert(sizeof(PERF_DATA_BLOCK) == perfdata::BlockSize);
static_assert(offsetof(PERF_DATA_BLOCK, HeaderLength) == perfdata::BlockHeaderLength);
static_assert(offsetof(PERF_DATA_BLOCK, NumObjectTypes) == perfdata::BlockNumObjectTypes);
static_assert(offsetof(PERF_DATA_BLOCK, SystemTime) == perfdata::BlockSystemTime);
static_assert(sizeof(PERF_OBJECT_TYPE) == perfdata::ObjectSize);
static_assert(offsetof(PERF_OBJECT_TYPE, DefinitionLength) == perfdata::ObjectDefinitionLength);
static_assert(offsetof(PERF_OBJECT_TYPE, HeaderLength) == perfdata::ObjectHeaderLength);
static_assert(offsetof(PERF_OBJECT_TYPE, ObjectNameTitleIndex) == perfdata::ObjectNameTitleIndex);
static_assert(offsetof(PERF_OBJECT_TYPE, NumCounters) == perfdata::ObjectNumCounters);
static_assert(offsetof(PERF_OBJECT_TYPE, NumInstances) == perfdata::ObjectNumInstances);
static_assert(sizeof(PERF_COUNTER_DEFINITION) == perfdata::CounterSize);
static_assert(offsetof(PERF_COUNTER_DEFINITION, CounterNameTitleIndex) == perfdata::CounterNameTitleIndex);
static_assert(offsetof(PERF_COUNTER_DEFINITION, CounterOffset) == perfdata::CounterOffset);
static_assert(sizeof(PERF_INSTANCE_DEFINITION) == perfdata::InstanceSize);

namespace {
constexpr DWORD InitialBufferSize = 8192;
constexpr DWORD BufferGrowth = 1024;
const char* const CPUUsageValue = "KERNEL\\CPUUsage";

// Opens a key below HKEY_DYN_DATA, reads the statistic's value (which
// starts or stops it) and closes the key.
bool TouchStatistic(const char* key) {
  HKEY handle = nullptr;
  if (RegOpenKeyExA(HKEY_DYN_DATA, key, 0, KEY_READ, &handle) != ERROR_SUCCESS) return false;
  DWORD value = 0, size = sizeof value;
  RegQueryValueExA(handle, CPUUsageValue, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(handle);
  return true;
}
} // namespace

LONG TPerformanceData::Query(std::uint8_t* buffer, DWORD& size) {
  DWORD type = 0;
  const LONG result = RegQueryValueExA(HKEY_PERFORMANCE_DATA, "238", nullptr, &type, buffer, &size);
  // Closing the predefined key lets the system release what the query loaded; the key needs no
  // explicit opening before the next query.
  RegCloseKey(HKEY_PERFORMANCE_DATA);
  return result;
}

TCPUMeter::TCPUMeter(std::unique_ptr<TPerformanceData> data) : IsNT(TSystemHelper().IsWinNT()), data_(std::move(data)) {
  Init();
}

TCPUMeter::~TCPUMeter() { Finalize(); }

void TCPUMeter::Init() {
  try {
    if (IsNT) {
      Buffer.assign(InitialBufferSize, 0);
      Load.InstanceCount = -1;
      return;
    }
    // The statistic is started before its data key is opened. If that key cannot be opened,
    // statistics_ stays null and Usage returns 0.
    if (!TouchStatistic("PerfStats\\StartStat")) Log("TCPUMeter.Init:!Error RegOpenKey");
    RegOpenKeyExA(HKEY_DYN_DATA, "PerfStats\\StatData", 0, KEY_READ, &statistics_);
  } catch (const std::exception&) {
    Log("-TCPUMeter.Init:!Exception");
  }
}

void TCPUMeter::Finalize() {
  try {
    if (IsNT) {
      Buffer.clear();
      return;
    }
    if (statistics_) RegCloseKey(statistics_);
    statistics_ = nullptr;
    TouchStatistic("PerfStats\\StopStat");
  } catch (const std::exception&) {
    Log("-TCPUMeter.Finalize:!Exception");
  }
}

void TCPUMeter::Sample() {
  DWORD size = static_cast<DWORD>(Buffer.size());
  LONG result = data_->Query(Buffer.data(), size);
  // size is set anew before each query, because the failed one may have overwritten it. The first
  // growth takes 8192 to 9216 bytes; a buffer of exactly MaxBufferSize is still tried, and the
  // growth after it gives up, leaving Load as it was.
  while (result == ERROR_MORE_DATA) {
    if (Buffer.size() + BufferGrowth > MaxBufferSize) {
      Log("!TCPUMeter.Sample: the performance data exceed the buffer's limit");
      return;
    }
    Buffer.resize(Buffer.size() + BufferGrowth);
    size = static_cast<DWORD>(Buffer.size());
    result = data_->Query(Buffer.data(), size);
  }
  if (result != ERROR_SUCCESS) {
    Log("!TCPUMeter.Sample: RegQueryValueEx " + std::to_string(result));
    return;
  }
  // Passes on the count of bytes written, so that old contents behind them are not parsed.
  Load.Sample(Buffer.data(), std::min<std::size_t>(size, Buffer.size()));
}

std::int32_t TCPUMeter::Usage() {
  try {
    if (IsNT) {
      Sample();
      return Load.Usage();
    }
    DWORD value = 0, size = sizeof value;
    if (!statistics_ ||
        RegQueryValueExA(statistics_, CPUUsageValue, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size) !=
            ERROR_SUCCESS)
      return 0;
    // Capped while still unsigned, so a value beyond the signed range becomes 100 and not a
    // negative number.
    return static_cast<std::int32_t>(std::min<DWORD>(value, 100));
  } catch (const std::exception&) {
    Log("!TCPUMeter.Usage:Exception");
    return 0;
  }
}

TCPUThread::~TCPUThread() {
  // The stop event comes first, for the thread leaves its loop only when the wait reports it.
  Terminate();
  Close();
}

DWORD TCPUThread::ThreadProc() {
  // Built here so that the meter is created, used and destroyed on the sampling thread. The first
  // figure comes after one full wait; until then Usage stays 0.
  TCPUMeter meter(data_());
  while (!stop_.Wait(300)) Usage = meter.Usage();
  return 0;
}

TCPU::TCPU(HWND, TCPUThread::TDataFactory data) : Thread(std::make_unique<TCPUThread>(std::move(data))) {
  Thread->CreateThread();
}

TCPU::~TCPU() { Thread.reset(); }
