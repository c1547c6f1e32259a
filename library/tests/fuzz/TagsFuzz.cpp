// libFuzzer entry of the tag readers: the input becomes a file that every
// reader reads, whatever its format; their results are queried and must
// stay within the file.
#include "ksAACTag.h"
#include "ksAC3.h"
#include "ksAPETag.h"
#include "ksAVITag.h"
#include "ksFLACTag.h"
#include "ksID3v1Tag.h"
#include "ksID3v2Tag.h"
#include "ksMPCTag.h"
#include "ksMPEGAudioTag.h"
#include "ksMonkey.h"
#include "ksOggTag.h"
#include "ksWAV.h"

#include "SysUtils.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  static const std::string path =
      (std::filesystem::temp_directory_path() /
       ("tags_fuzz_" + std::to_string(reinterpret_cast<std::uintptr_t>(&path)) + ".bin"))
          .string();
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size));
  }
  const std::u16string wide = classlib::AnsiToWide(path);
  const auto length = static_cast<std::int64_t>(size);
  try {
    kxID3v1Tag id3v1(path);
    kxID3v2Tag id3v2(path);
    if (id3v2.Size > length) __builtin_trap();
    kxMPEGAudioTag mpeg(path);
    if (mpeg.Frame.Found && mpeg.DataStart + mpeg.Frame.Position >= length) __builtin_trap();
    kxAVITag avi(path);
    kxWAV wav(wide);
    (void)wav.GetDuration();
    kxOggTag ogg(path);
    (void)ogg.GetDuration();
    (void)ogg.Exists();
    kxFLACTag flac(wide);
    (void)flac.GetDuration();
    if (flac.IsValid() && flac.AudioOffset > length) __builtin_trap();
    kxAPETag ape(wide);
    (void)ape.GetValue("Title");
    kxMonkey monkey(wide);
    (void)monkey.GetRatio();
    kxMPCTag mpc(wide);
    (void)mpc.GetBitRate();
    (void)mpc.GetDuration();
    (void)mpc.GetProfile();
    kxAACTag aac(wide);
    (void)aac.GetDuration();
    (void)aac.GetMPEGVersion();
    (void)aac.GetProfile();
    kxAC3 ac3(wide);
  } catch (const classlib::EStreamError&) {
    // the readers that raise open errors to their callers
  }
  return 0;
}
