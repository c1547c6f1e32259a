// Little- and big-endian integers read from byte buffers.
#pragma once

#include <cstdint>

namespace classlib {

inline std::uint16_t GetLE16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[1] << 8 | p[0]); }
inline std::uint32_t GetLE32(const std::uint8_t* p) {
  // Each byte is widened to unsigned before its shift; p[3] promoted to a signed int and shifted
  // by 24 could reach the sign bit.
  return std::uint32_t(p[3]) << 24 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
}
// Reads three bytes, so 01 02 03 gives 0x010203.
inline std::uint32_t GetBE24(const std::uint8_t* p) {
  return std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
}
inline std::uint32_t GetBE32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

} // namespace classlib
