// Windows file sharing and the system code page, which exist only there.
#include "SysUtils.h"
#include "TagTestSupport.h"
#include "ksAC3.h"
#include "ksAPETag.h"
#include "ksFLACTag.h"
#include "ksFile.h"
#include "ksID3v2Tag.h"
#include "ksMonkey.h"
#include "ksOggTag.h"

#include <gtest/gtest.h>

#include <windows.h>

using namespace tagtest;

namespace {

// Owns a Windows handle and closes it at the end of its scope. Copying is disabled, since two
// owners would close the same handle twice.
struct THandle {
  HANDLE h;
  // Not explicit, because OpenWith returns a braced handle that converts through this constructor.
  THandle(HANDLE handle) : h(handle) {}
  THandle(const THandle&) = delete;
  THandle& operator=(const THandle&) = delete;
  ~THandle() {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
};

// Opens an existing file and never creates one. On failure the result holds INVALID_HANDLE_VALUE,
// so callers compare with that and not with null.
THandle OpenWith(const std::string& path, DWORD access, DWORD share) {
  return {CreateFileA(path.c_str(), access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)};
}

} // namespace

TEST(FileSharing, ReadersShutWritersOutAndLetReadersIn) {
  TTempFile file(ReadBytes(Fixture("stereo.ogg")), ".ogg");
  kxFile reader(file.Path());
  ASSERT_TRUE(reader.Opened);
  THandle otherReader = OpenWith(file.Path(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
  EXPECT_NE(otherReader.h, INVALID_HANDLE_VALUE);
  // The handles opened here share both reading and writing, so only the sharing mode of kxFile can
  // be what refuses the writer.
  THandle writer = OpenWith(file.Path(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
  EXPECT_EQ(writer.h, INVALID_HANDLE_VALUE);
  // The error code has to be read before another Windows call replaces it.
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
}

TEST(FileSharing, AFileBeingWrittenCannotBeRead) {
  TTempFile ogg(ReadBytes(Fixture("stereo.ogg")), ".ogg");
  TTempFile flac(ReadBytes(Fixture("tags.flac")), ".flac");
  TTempFile ac3(ReadBytes(Fixture("stereo48.ac3")), ".ac3");
  TTempFile mp3(ReadBytes(Fixture("id3v23.mp3")), ".mp3");
  const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
  // The array keeps the four files open for writing until the test ends. The writers would let
  // others in, but a reader that does not share writing cannot open a file that already has a
  // writer.
  const THandle writers[] = {OpenWith(ogg.Path(), GENERIC_WRITE, share), OpenWith(flac.Path(), GENERIC_WRITE, share),
                             OpenWith(ac3.Path(), GENERIC_WRITE, share), OpenWith(mp3.Path(), GENERIC_WRITE, share)};
  for (const THandle& writer : writers) ASSERT_NE(writer.h, INVALID_HANDLE_VALUE);
  kxFile file(mp3.Path());
  EXPECT_FALSE(file.Opened);
  EXPECT_NE(file.LastError, 0);
  // These three readers swallow the open error and look as if the file had no tag or stream.
  EXPECT_EQ(kxID3v2Tag(mp3.Path()).Title, "");
  EXPECT_FALSE(kxAPETag(mp3.WidePath()).Exists);
  EXPECT_FALSE(kxMonkey(mp3.WidePath()).Valid);
  // These readers hand the open error to their caller.
  EXPECT_THROW(kxOggTag{ogg.Path()}, classlib::EFOpenError);
  EXPECT_THROW(kxFLACTag{flac.WidePath()}, classlib::EFOpenError);
  EXPECT_THROW(kxAC3{ac3.WidePath()}, classlib::EFOpenError);
}

TEST(SystemCodePage, TextsLackingInTheCodePageBecomeQuestionMarks) {
  // The conversion uses the system code page, so on another one the bytes below would differ; the
  // test stops here instead of reporting misleading failures.
  ASSERT_EQ(GetACP(), 1252u) << "the expectations below are for Windows-1252";
  // Windows-1252 has both characters, the euro sign as byte 0x80. The two in the next line are
  // missing there, and each becomes one question mark.
  EXPECT_EQ(classlib::WideToAnsi(u"Caf\u00E9 \u20AC"), "Caf\xE9 \x80");
  EXPECT_EQ(classlib::WideToAnsi(u"\u0416\u4E2D"), "??");
}
