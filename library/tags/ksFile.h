// The small file wrapper through which the older tag readers read: a file
// opened at construction, read in bytes, never raising. Every failure shows as
// a false result, a zero position or size, and a non-zero LastError.
#pragma once

#include "Classes.h"

#include <cstdint>
#include <memory>
#include <string>

class kxTagStream;

class kxCustomFile {
public:
  kxCustomFile(std::string fileName, std::uint32_t openMode)
      : FileName(std::move(fileName)), OpenMode(openMode) {}
  virtual ~kxCustomFile() = default;
  kxCustomFile(const kxCustomFile&) = delete;
  kxCustomFile& operator=(const kxCustomFile&) = delete;

  virtual void Open() = 0;
  virtual void Close() = 0;
  virtual bool Eof() = 0;

  std::string FileName;
  std::uint32_t OpenMode;
  bool Opened = false;
  int LastError = 0;

protected:
  // Stores the result code of an operation; true for success.
  bool CheckIO(int resultCode) {
    LastError = resultCode;
    return resultCode == 0;
  }
};

class kxFile final : public kxCustomFile {
public:
  // Result codes in LastError.
  enum : int { ioOpenFailed = 2, ioSeekFailed = 25, ioReadFailed = 30 };

  // Opens for reading with writing by others denied (the readers' mode).
  explicit kxFile(std::string fileName,
                  std::uint32_t openMode = classlib::fmOpenRead | classlib::fmShareDenyWrite);
  // Reads through a file another reader opened, from its start.
  explicit kxFile(kxTagStream& shared);
  ~kxFile() override;

  void Open() override;
  void Close() override;
  bool Eof() override;

  bool Read(void* buffer, std::int64_t count);
  bool Seek(std::int64_t position);
  std::int64_t Position();
  std::int64_t Size();

  std::int64_t LastCount = 0;

private:
  classlib::TStream& Stream();

  kxTagStream* shared_ = nullptr;
  std::unique_ptr<classlib::TFileStream> stream_;
  std::int64_t size_ = 0;
};
