// The MD5 message digest: a running context, as a newly made object all
// zero; Init loads the standard starting words.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class TMD5 {
public:
  using TDigest = std::array<std::uint8_t, 16>;

  void Init();
  void Update(const void* data, std::size_t count);
  void UpdateStr(std::string_view text);
  // Pads, appends the bit count, writes the digest and zeroes the context.
  void Final(TDigest& digest);
  void DigestBuffer(const void* data, std::size_t count, TDigest& digest);
  // 32 upper-case hexadecimal digits.
  static std::string DigestToStr(const TDigest& digest);

  std::array<std::uint32_t, 4> State{};
  std::array<std::uint32_t, 2> Count{}; // bits hashed, low word first
  std::array<std::uint8_t, 64> Buffer{};

private:
  void Transform(const std::uint8_t* block);
};
