/*
 * Reads lines byte by byte through a wrapped stream, and serves reads of another stream from a
 * block cache. The cached stream keeps its own position and moves the source's just when the cache
 * asks for data.
 */
#include "Streams.h"

#include <algorithm>

using classlib::TSeekOrigin;

bool TTextStream::Eof() { return Position() == Size(); }

std::string TTextStream::ReadLine() {
  std::string line;
  // An empty result may be a blank line or the end of the stream; Eof tells them apart.
  char c;
  while (Read(&c, 1) == 1 && c != '\n')
    if (c != '\r') line += c;
  return line;
}

TCachedStream::TCachedStream(classlib::TStream& source, int blockSize, int blockCount)
    : source_(source), cache_(blockCount, static_cast<std::size_t>(std::max(blockSize, 0))),
      size_(source.Size()) {}

void TCachedStream::SetCacheSize(int blockCount, int blockSize) {
  cache_.Rebuild(blockCount, static_cast<std::size_t>(std::max(blockSize, 0)));
}

std::size_t TCachedStream::ReadSource(void* buffer, std::size_t count, std::int64_t offset) {
  source_.Seek(offset, TSeekOrigin::soBeginning);
  return classlib::ReadUpTo(source_, buffer, count);
}

std::size_t TCachedStream::Read(void* buffer, std::size_t count) {
  // A source that grew since creation is seen only up to its size then.
  if (position_ >= size_) return 0;
  count = std::min(count, static_cast<std::size_t>(size_ - position_));
  const std::size_t n = cache_.Read(buffer, count, position_,
                                    [this](void* b, std::size_t c, std::int64_t o) {
                                      return ReadSource(b, c, o);
                                    });
  // A short read advances by what was delivered.
  position_ += static_cast<std::int64_t>(n);
  return n;
}

std::int64_t TCachedStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  std::int64_t base = 0;
  if (origin == TSeekOrigin::soCurrent) base = position_;
  if (origin == TSeekOrigin::soEnd) base = size_;
  // With size 100, -10 from the end gives 90.
  position_ = std::clamp(base + offset, std::int64_t{0}, size_);
  return position_;
}
