// One open file shared by every reader a format needs: opened once, its size
// asked once, and its bytes read in blocks that stay for the next reader, so
// the readers' many small reads and seeks cost no system calls.
#pragma once

#include "Classes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class kxTagStream final : public classlib::TStream {
public:
  static constexpr std::size_t kBlockSize = 16384;
  static constexpr std::size_t kBlocks = 4;

  // Opens for reading, other readers allowed and writers shut out; never
  // raises: Opened() tells whether it worked.
  explicit kxTagStream(std::string fileName);
  ~kxTagStream() override;

  bool Opened() const { return file_ != nullptr; }
  const std::string& FileName() const { return fileName_; }
  // Raises the open error (classlib::EFOpenError) when the file exists but
  // could not be opened; does nothing otherwise.
  void RaiseOpenError() const;

  std::size_t Read(void* buffer, std::size_t count) override;
  std::size_t Write(const void* buffer, std::size_t count) override;
  // As a file: any position from 0 on, also past the end; -1 and no move
  // for a position before the start or without an open file.
  std::int64_t Seek(std::int64_t offset, classlib::TSeekOrigin origin) override;
  std::int64_t Size() override { return size_; }

private:
  struct TBlock {
    std::int64_t Index = -1;  // block number in the file, -1 while empty
    std::size_t Count = 0;    // bytes held, fewer than a block only at the end
    std::unique_ptr<std::uint8_t[]> Bytes;
  };
  const TBlock* Block(std::int64_t index);

  std::string fileName_;
  std::string openError_;
  std::unique_ptr<classlib::TStream> file_;
  std::int64_t size_ = 0;
  std::int64_t position_ = 0;
  std::int64_t filePosition_ = 0;  // where the open file stands, -1 unknown
  std::array<TBlock, kBlocks> blocks_;
  std::size_t nextSlot_ = 0;
};
