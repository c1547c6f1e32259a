// The reader against ffmpeg: each of the four formats reads to the same
// times and texts as ffmpeg's SubRip rendering of it.
#include "SubtitleStream.h"
#include "SysUtils.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

TSubtitleStream Load(const std::string& name) {
  TSubtitleStream subs;
  subs.LoadFromFile(testsupport::HostPath(SUBTITLE_FIXTURES_DIR "/" + name));
  return subs;
}

TEST(SubtitleFfmpeg, EveryFormatReadsAsFfmpegReadsIt) {
  const std::pair<const char*, const char*> files[] = {
      {"film.srt", "SubRip"}, {"film.ass", "SSA"}, {"film.sub", "SubV10(MicroDVD)"}, {"viewer.sub", "SubV20"}};
  for (const auto& [name, format] : files) {
    SCOPED_TRACE(name);
    const TSubtitleStream ours = Load(name);
    const TSubtitleStream ffmpeg = Load(std::string(name) + ".ref.srt");
    EXPECT_EQ(ours.FormatName, format);
    ASSERT_EQ(ours.Cues.size(), 3u);
    ASSERT_EQ(ffmpeg.Cues.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(ours.Cues[i].Start, ffmpeg.Cues[i].Start) << i;
      EXPECT_EQ(ours.Cues[i].Stop, ffmpeg.Cues[i].Stop) << i;
      EXPECT_EQ(classlib::Trim(ours.Cues[i].Text), classlib::Trim(ffmpeg.Cues[i].Text)) << i;
    }
  }
  EXPECT_EQ(Load("film.sub").Cues[2].Start, 93076LL * 400000);
}

} // namespace
