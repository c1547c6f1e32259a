// Stream wrappers: a pass-through decorator, a line reader on top of it,
// and a block-cached read-only stream. None is locked: one thread each.
#pragma once

#include "BlockCache.h"
#include "Classes.h"

#include <cstdint>
#include <string>

// Passes reads, writes and seeks to the inner stream, which it does not own.
class TStreamDecorator : public classlib::TStream {
public:
  explicit TStreamDecorator(classlib::TStream& inner) : Inner(inner) {}
  std::size_t Read(void* buffer, std::size_t count) override { return Inner.Read(buffer, count); }
  std::size_t Write(const void* buffer, std::size_t count) override {
    return Inner.Write(buffer, count);
  }
  std::int64_t Seek(std::int64_t offset, classlib::TSeekOrigin origin) override {
    return Inner.Seek(offset, origin);
  }

  classlib::TStream& Inner;
};

class TTextStream : public TStreamDecorator {
public:
  using TStreamDecorator::TStreamDecorator;
  // The position is at the size.
  bool Eof();
  // Reads up to a line feed or the end; CR and LF are dropped, so a lone CR
  // stays inside the line.
  std::string ReadLine();
};

// A read-only stream over a source (not owned) through a small cache of
// blocks. The source's size is taken once, at creation.
class TCachedStream : public classlib::TStream {
public:
  TCachedStream(classlib::TStream& source, int blockSize, int blockCount);
  void SetCacheSize(int blockCount, int blockSize);

  std::size_t Read(void* buffer, std::size_t count) override;
  // Writes nothing.
  std::size_t Write(const void*, std::size_t) override { return 0; }
  // The result is clamped to 0 ... size.
  std::int64_t Seek(std::int64_t offset, classlib::TSeekOrigin origin) override;
  std::int64_t Size() override { return size_; }

private:
  std::size_t ReadSource(void* buffer, std::size_t count, std::int64_t offset);

  classlib::TStream& source_;
  TBlockCache cache_;
  std::int64_t position_ = 0;
  std::int64_t size_;
};
