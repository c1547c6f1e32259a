// Streams of the class library: an abstract byte stream with memory and file
// implementations. Portable: the file stream has one Windows and one POSIX
// implementation behind the same interface.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace classlib {

// Sets a flag for its own life: the flag gets its old value back on every
// way out of the scope, so scopes may nest.
class TFlagScope {
public:
  explicit TFlagScope(bool& flag) : flag_(flag), old_(std::exchange(flag, true)) {}
  ~TFlagScope() { flag_ = old_; }
  TFlagScope(const TFlagScope&) = delete;
  TFlagScope& operator=(const TFlagScope&) = delete;

private:
  bool& flag_;
  bool old_;
};

// The root of the class library's class tree.
class TObject {
public:
  virtual ~TObject() = default;
  // The name of the object's class without its namespace, e.g. "TPanel".
  std::string ClassName() const;
};

// An object that can own other components: an owner frees what it owns,
// the last inserted first, when it is destroyed.
class TComponent : public TObject {
public:
  TComponent() = default;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;
  ~TComponent() override;

  TComponent* Owner() const { return owner_; }
  std::size_t ComponentCount() const { return components_.size(); }
  TComponent& Components(std::size_t index) const { return *components_.at(index); }

  // Takes ownership of the component and returns it.
  template <class T> T& InsertComponent(std::unique_ptr<T> component) {
    T& c = *component;
    Adopt(std::unique_ptr<TComponent>(std::move(component)));
    return c;
  }
  // Gives up ownership; the caller frees the component.
  std::unique_ptr<TComponent> RemoveComponent(TComponent& component);
  // Frees every owned component, the last inserted first.
  void DestroyComponents();

private:
  void Adopt(std::unique_ptr<TComponent> component);
  TComponent* owner_ = nullptr;
  std::vector<std::unique_ptr<TComponent>> components_;
};

class EStreamError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};
class EReadError : public EStreamError { using EStreamError::EStreamError; };
class EWriteError : public EStreamError { using EStreamError::EStreamError; };
class EFOpenError : public EStreamError { using EStreamError::EStreamError; };
class EFCreateError : public EStreamError { using EStreamError::EStreamError; };

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream {
public:
  virtual ~TStream() = default;
  TStream() = default;
  TStream(const TStream&) = delete;
  TStream& operator=(const TStream&) = delete;

  // Reads up to count bytes; returns the number read (0 at the end).
  virtual std::size_t Read(void* buffer, std::size_t count) = 0;
  // Writes up to count bytes; returns the number written.
  virtual std::size_t Write(const void* buffer, std::size_t count) = 0;
  // Moves the position; returns the new position.
  virtual std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) = 0;
  virtual std::int64_t Size();
  virtual void SetSize(std::int64_t newSize);

  std::int64_t Position() { return Seek(0, TSeekOrigin::soCurrent); }
  void SetPosition(std::int64_t pos) { Seek(pos, TSeekOrigin::soBeginning); }

  // Read or write exactly count bytes or raise EReadError / EWriteError.
  void ReadBuffer(void* buffer, std::size_t count);
  void WriteBuffer(const void* buffer, std::size_t count);
  void WriteString(const std::string& text) { WriteBuffer(text.data(), text.size()); }
  // Copies count bytes from source (all of it from its start when count is 0).
  std::int64_t CopyFrom(TStream& source, std::int64_t count);
};

// Reads up to count bytes, fewer only at the end of the stream.
std::size_t ReadUpTo(TStream& stream, void* buffer, std::size_t count);

class TMemoryStream : public TStream {
public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::string bytes);
  std::size_t Read(void* buffer, std::size_t count) override;
  std::size_t Write(const void* buffer, std::size_t count) override;
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  std::int64_t Size() override { return static_cast<std::int64_t>(data_.size()); }
  void SetSize(std::int64_t newSize) override;
  void Clear() { data_.clear(); pos_ = 0; }

  const std::uint8_t* Memory() const { return data_.data(); }
  std::uint8_t* Memory() { return data_.data(); }
  std::string ToString() const { return std::string(data_.begin(), data_.end()); }
  void LoadFromStream(TStream& source);
  void SaveToStream(TStream& target) const;
  void LoadFromFile(const std::string& fileName);
  void SaveToFile(const std::string& fileName) const;

private:
  std::vector<std::uint8_t> data_;
  std::size_t pos_ = 0;
};

// Open modes and share modes combine as in the class library: one of the
// fmOpen* or fmCreate values, or'ed with one fmShare* value.
enum : std::uint32_t {
  fmOpenRead = 0x0000,
  fmOpenWrite = 0x0001,
  fmOpenReadWrite = 0x0002,
  fmShareExclusive = 0x0010,
  fmShareDenyWrite = 0x0020,
  fmShareDenyRead = 0x0030,
  fmShareDenyNone = 0x0040,
  fmCreate = 0xFF00,
};

class TFileStream : public TStream {
public:
  // Raises EFOpenError (or EFCreateError with fmCreate) when the file cannot
  // be opened.
  TFileStream(const std::string& fileName, std::uint32_t mode);
  ~TFileStream() override;
  std::size_t Read(void* buffer, std::size_t count) override;
  std::size_t Write(const void* buffer, std::size_t count) override;
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  void SetSize(std::int64_t newSize) override;
  const std::string& FileName() const { return fileName_; }
  // Forces written data to the disk.
  bool Flush();

private:
  std::string fileName_;
  struct Handle;
  std::unique_ptr<Handle> handle_;
};

#ifdef _WIN32
// A copy of a data resource (RCDATA) of the running program. Raises
// EStreamError when the program has no resource of that name.
class TResourceStream : public TMemoryStream {
public:
  explicit TResourceStream(const std::string& name);
};
#endif

// Writes data to a temporary file in the folder of fileName and puts it in
// place of fileName only when every byte was written and flushed, so a failed
// or interrupted write never leaves a truncated file. Raises EStreamError
// when it fails; fileName is then as it was. A read-only fileName is not
// replaced.
void WriteFileSafely(const std::string& fileName, const std::string& data);

} // namespace classlib
