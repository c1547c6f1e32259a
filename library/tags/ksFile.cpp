/*
 * Gives the tag readers checked reads and seeks over a file, either through a stream it opens and
 * owns or through a kxTagStream that another reader opened. Both constructors call Open, which
 * sets Opened and stores the size once; after that Stream picks the source. Outcomes of opening,
 * reading and seeking go through CheckIO.
 */
#include "ksFile.h"

#include "SysUtils.h"
#include "ksTagStream.h"

kxFile::kxFile(std::string fileName, std::uint32_t openMode) : kxCustomFile(std::move(fileName), openMode) {
  Open();
}

// The shared stream is borrowed by pointer and must outlive this object; Close leaves it open.
kxFile::kxFile(kxTagStream& shared)
    : kxCustomFile(shared.FileName(), classlib::fmOpenRead | classlib::fmShareDenyWrite), shared_(&shared) {
  Open();
}

kxFile::~kxFile() { Close(); }

classlib::TStream& kxFile::Stream() {
  if (shared_) return *shared_;
  return *stream_;
}

void kxFile::Open() {
  if (shared_) {
    if (shared_->Opened()) {
      size_ = shared_->Size();
      // An earlier reader may have left the shared stream anywhere, so it is rewound to the start.
      Opened = CheckIO(shared_->Seek(0, classlib::TSeekOrigin::soBeginning) == 0 ? 0 : ioOpenFailed);
    } else if (!FileName.empty() && classlib::FileExists(FileName)) {
      Opened = CheckIO(ioOpenFailed);
    }
    return;
  }
  // A missing file is not reported through CheckIO; Opened just stays unset.
  if (FileName.empty() || !classlib::FileExists(FileName)) return;
  try {
    stream_ = std::make_unique<classlib::TFileStream>(FileName, OpenMode);
    size_ = stream_->Size();
    Opened = CheckIO(size_ >= 0 ? 0 : ioOpenFailed);
  } catch (const classlib::EStreamError&) {
    Opened = CheckIO(ioOpenFailed);
  }
  if (!Opened) stream_.reset();
}

void kxFile::Close() {
  stream_.reset();
  Opened = false;
}

bool kxFile::Eof() { return Opened && Position() >= size_; }

// Reaching the end of the file is no error: the result reports success and LastCount holds the
// bytes obtained, which may be fewer than count.
bool kxFile::Read(void* buffer, std::int64_t count) {
  LastCount = 0;
  if (!Opened) return false;
  if (count < 0) return CheckIO(ioReadFailed);
  LastCount = static_cast<std::int64_t>(classlib::ReadUpTo(Stream(), buffer, static_cast<std::size_t>(count)));
  return CheckIO(0);
}

bool kxFile::Seek(std::int64_t position) {
  if (!Opened) return false;
  if (position < 0) return CheckIO(ioSeekFailed);
  return CheckIO(Stream().Seek(position, classlib::TSeekOrigin::soBeginning) == position ? 0 : ioSeekFailed);
}

std::int64_t kxFile::Position() {
  if (!Opened) return 0;
  const std::int64_t pos = Stream().Seek(0, classlib::TSeekOrigin::soCurrent);
  CheckIO(pos >= 0 ? 0 : ioSeekFailed);
  return pos >= 0 ? pos : 0;
}

std::int64_t kxFile::Size() { return Opened ? size_ : 0; }
