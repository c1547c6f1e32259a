// File access of the cached file, one implementation per platform. Both
// open the file for the call only, sharing it for reading and writing, and
// log their failures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

std::size_t CachedFileReadAt(const std::string& fileName, void* buffer, std::size_t count,
                             std::int64_t offset);
std::int64_t CachedFileSize(const std::string& fileName);
