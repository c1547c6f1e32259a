// Decoder of raw Deflate streams (RFC 1951, no zlib or gzip wrapper) from
// memory into a caller-supplied buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

enum class TInflateResult : int {
  Success = 0,
  // A bit pattern that is no code, a stored block whose LEN is not the
  // complement of NLEN, a dynamic header with too many codes or a repeat
  // running past the announced lengths, an incomplete code, or a stream that
  // keeps decoding long after its input ran out.
  InvalidData = 1,
  // An over-subscribed set of code lengths, or the reserved block type 3.
  BadLengths = 2,
  OutOfMemory = 3,
};

// One decoding job. Decoded bytes pass through a 32 KiB window and reach the
// output buffer a whole window at a time: a flush that does not fit into the
// space left is dropped, and the bytes decoded since the last flush are lost
// when decoding stops on an error. Bytes never written keep what the caller
// put there. Input past its end reads as zero bytes.
//
// The decoding state lives in the call, so separate jobs may run at once.
class TInflater {
public:
  TInflateResult Inflate(const void* input, void* output, std::size_t inputLength,
                         std::size_t outputCapacity);
  // As Inflate, for an output buffer that holds `fill` in every byte (as the
  // ZIP reader's does): the decoded bytes go straight into it instead of
  // through the window, with the same result and the same bytes left in it.
  TInflateResult InflateOverFill(const void* input, void* output, std::size_t inputLength,
                                 std::size_t outputCapacity, std::uint8_t fill);

  // After Inflate: the next output byte that would have been written, and the
  // space left behind it.
  const std::uint8_t* OutputPosition() const { return outPos_; }
  std::size_t OutputLeft() const { return outLeft_; }

private:
  friend class TInflateJob;

  TInflateResult Decode(const void* input, void* output, std::size_t inputLength, std::size_t outputCapacity,
                        std::optional<std::uint8_t> fill);

  const std::uint8_t* inPos_ = nullptr;
  std::uint8_t* outPos_ = nullptr;
  std::size_t inLeft_ = 0;
  std::size_t outLeft_ = 0;
};
