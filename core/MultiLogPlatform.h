// What the debug log needs of the operating system.
#pragma once

#include <cstdint>
#include <string>

namespace multilog {
std::string ExecutableFolder();
// Opens an existing file for writing and empties it; false when it is missing
// or cannot be opened.
bool TruncateExistingFile(const std::string& path);
// Appends to an existing file, sharing it with every other reader and writer.
bool AppendToExistingFile(const std::string& path, const std::string& data);
// Ticks per second of the high-resolution counter, 0 when there is none.
std::int64_t CounterFrequency();
std::int64_t CounterNow();
std::uint32_t LastSystemError();
std::string SystemErrorText(std::uint32_t code);
// Process-wide number of allocated heap blocks and their bytes.
void HeapTotals(std::int32_t& blocks, std::int32_t& bytes);
// The system-information lines between "+SysInfo" and "-SysInfo".
void LogSystemLines(std::int64_t counterFrequency);
std::uint32_t MeasureCPUSpeed();
} // namespace multilog
