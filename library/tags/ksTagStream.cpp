/*
 * Serves all reads and seeks on one file from a few cached blocks. Seek only moves the logical
 * position, while a separate field records where the underlying file really stands, so the file is
 * moved only when the two disagree. Read sends short requests through Block, which loads what is
 * missing, and takes long ones straight from the file.
 */
#include "ksTagStream.h"

#include "SysUtils.h"
#include "ksUtils.h"

#include <algorithm>
#include <cstring>

kxTagStream::kxTagStream(std::string fileName) : fileName_(std::move(fileName)) {
  if (fileName_.empty()) return;
  try {
    file_ = OpenTagStream(fileName_);
    size_ = file_->Seek(0, classlib::TSeekOrigin::soEnd);
    // The size is found by seeking to the end, so the file must return to 0, where the initial
    // filePosition_ says it stands.
    if (size_ < 0 || file_->Seek(0, classlib::TSeekOrigin::soBeginning) != 0) {
      file_.reset();
      size_ = 0;
    }
  } catch (const classlib::EStreamError& e) {
    openError_ = e.what();
  }
}

kxTagStream::~kxTagStream() = default;

void kxTagStream::RaiseOpenError() const {
  if (!Opened() && classlib::FileExists(fileName_)) {
    throw classlib::EFOpenError(openError_.empty() ? "Cannot open file \"" + fileName_ + "\"" : openError_);
  }
}

std::size_t kxTagStream::Write(const void*, std::size_t) { return 0; }

std::int64_t kxTagStream::Seek(std::int64_t offset, classlib::TSeekOrigin origin) {
  if (!Opened()) return -1;
  const std::int64_t base = origin == classlib::TSeekOrigin::soBeginning ? 0
                            : origin == classlib::TSeekOrigin::soCurrent ? position_
                                                                         : size_;
  // From base 100, an offset of -100 lands on 0 and -101 is refused.
  if (offset < -base) return -1;
  position_ = base + offset;
  return position_;
}

const kxTagStream::TBlock* kxTagStream::Block(std::int64_t index) {
  for (const TBlock& block : blocks_) {
    if (block.Index == index) return &block;
  }
  // Slots are replaced in turn, whatever their last use, so a returned pointer holds only until
  // its slot is filled again.
  TBlock& block = blocks_[nextSlot_];
  nextSlot_ = (nextSlot_ + 1) % kBlocks;
  if (!block.Bytes) block.Bytes = std::make_unique_for_overwrite<std::uint8_t[]>(kBlockSize);
  // The slot counts as empty until the load is done; otherwise a failed seek or read could leave
  // the old number on it.
  block.Index = -1;
  const std::int64_t start = index * std::int64_t(kBlockSize);
  if (filePosition_ != start && file_->Seek(start, classlib::TSeekOrigin::soBeginning) != start) {
    filePosition_ = -1;
    return nullptr;
  }
  block.Count = ReadUpTo(*file_, block.Bytes.get(), kBlockSize);
  filePosition_ = start + std::int64_t(block.Count);
  block.Index = index;
  return &block;
}

std::size_t kxTagStream::Read(void* buffer, std::size_t count) {
  if (!Opened() || position_ >= size_) return 0;
  auto* out = static_cast<std::uint8_t*>(buffer);
  count = static_cast<std::size_t>(std::min<std::int64_t>(std::int64_t(count), size_ - position_));
  // This path leaves the cached blocks as they are.
  if (count > kBlockSize) {
    // Long reads go to the file as they are.
    if (filePosition_ != position_ && file_->Seek(position_, classlib::TSeekOrigin::soBeginning) != position_) {
      filePosition_ = -1;
      return 0;
    }
    const std::size_t n = ReadUpTo(*file_, out, count);
    position_ += std::int64_t(n);
    filePosition_ = position_;
    return n;
  }
  std::size_t done = 0;
  while (done < count) {
    const std::int64_t index = position_ / std::int64_t(kBlockSize);
    const TBlock* block = Block(index);
    const auto offset = static_cast<std::size_t>(position_ - index * std::int64_t(kBlockSize));
    // A ten-byte read at 16380 takes 4 bytes from block 0 and 6 from block 1; a failed or short
    // block ends it with fewer.
    if (!block || offset >= block->Count) break;
    const std::size_t n = std::min(count - done, block->Count - offset);
    std::memcpy(out + done, block->Bytes.get() + offset, n);
    done += n;
    position_ += std::int64_t(n);
  }
  return done;
}
