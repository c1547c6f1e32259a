// A file opened for reading while it stays shared for reading and writing
// with everybody; one implementation per platform. On a failure the
// system's last error tells why.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class TSharedReadFile {
public:
  explicit TSharedReadFile(const std::string& fileName);
  ~TSharedReadFile();
  TSharedReadFile(const TSharedReadFile&) = delete;
  TSharedReadFile& operator=(const TSharedReadFile&) = delete;

  bool IsOpen() const;
  // True when the position came out as asked.
  bool Seek(std::int64_t offset);
  bool Read(void* buffer, std::size_t count, std::size_t& done);
  bool Size(std::int64_t& size);

private:
  std::intptr_t handle_;
  std::int64_t position_ = 0;
};
