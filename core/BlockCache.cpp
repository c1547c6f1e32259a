/*
 * Answers small reads from blocks of source data held in memory. A miss refills one block with a
 * single source call that starts at the requested offset, so blocks are not aligned and may
 * overlap. A running counter stamps each use and picks the block to replace.
 */
#include "BlockCache.h"

#include <algorithm>
#include <cstring>

void TBlockCache::Rebuild(int blockCount, std::size_t blockSize) {
  blocks_.clear();
  blocks_.resize(static_cast<std::size_t>(std::max(blockCount, 0)));
  for (auto& b : blocks_) b.data.resize(blockSize);
  blockSize_ = blockSize;
  useCounter_ = 0;
}

std::size_t TBlockCache::Read(void* buffer, std::size_t count, std::int64_t offset,
                              const TReader& source) {
  if (count == 0) return 0;
  if (count > blockSize_ || blocks_.empty()) return source(buffer, count, offset);
  ++useCounter_;

  for (auto& b : blocks_) {
    if (b.start <= offset &&
        offset + static_cast<std::int64_t>(count) <= b.start + static_cast<std::int64_t>(b.valid)) {
      std::memcpy(buffer, b.data.data() + (offset - b.start), count);
      b.lastUse = useCounter_;
      return count;
    }
  }

  // min_element keeps the first of equals: empty blocks fill up in order.
  Block& b = *std::min_element(blocks_.begin(), blocks_.end(),
                               [](const Block& x, const Block& y) { return x.lastUse < y.lastUse; });
  b.start = offset;
  // A short read leaves valid below blockSize_, so a later range past the bytes really read misses
  // and asks the source again.
  b.valid = source(b.data.data(), blockSize_, offset);
  b.lastUse = useCounter_;
  const std::size_t n = std::min(count, b.valid);
  if (n > 0) std::memcpy(buffer, b.data.data(), n);
  return n;
}
