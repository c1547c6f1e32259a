// Named read-only streams from a folder or a ZIP archive.
#pragma once

#include <memory>
#include <string>

#include "Classes.h"
#include "PKZIP.h"

class TStreamPack {
public:
  virtual ~TStreamPack() = default;
  // The content of the member of that name, owned by the caller; nil when
  // the pack has none. Names that climb out of the pack ("..") or name a
  // drive or a root are never found.
  virtual std::unique_ptr<classlib::TStream> GetStream(const std::string& name);
};

// Members are the files of a folder.
class TDirStrPack : public TStreamPack {
public:
  explicit TDirStrPack(std::string folder) : folder_(std::move(folder)) {}
  // The file opened read-only, sharing deny-none; nil when it cannot be opened.
  std::unique_ptr<classlib::TStream> GetStream(const std::string& name) override;

private:
  std::string folder_;
};

// Members are read from a ZIP archive on every call. The archive stream stays
// the caller's and must outlive the pack.
class TZIPStrPack : public TStreamPack {
public:
  explicit TZIPStrPack(classlib::TStream& archive);
  // A memory stream at position 0 holding the member whose name equals name
  // without regard to ASCII case (the last one when several do); "/" separates
  // folders. Never nil: a missing member gives an empty stream.
  std::unique_ptr<classlib::TStream> GetStream(const std::string& name) override;

private:
  TPKZIP zip_;
};
