// Lumaveil in real graphs: an uncompressed AVI made by ffmpeg, Wine's AVI
// splitter, the filter, a sample grabber and a null renderer.
#include "DVDenoiserConfig.h"
#include "Guids.h"
#include "LumaveilTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace lumaveil_test;
using namespace DENOISER;

namespace {

class Graphs : public ::testing::Test {
protected:
  static void SetUpTestSuite() { CoInitializeEx(nullptr, COINIT_MULTITHREADED); }
  // Saved settings outlive a filter object, so they are deleted before each test as well as after
  // it; a run that ended midway then cannot influence the next one.
  void SetUp() override {
    RegisterModule();
    DeleteSettings();
  }
  void TearDown() override { DeleteSettings(); }

  // A filter whose settings are saved, so that they survive the reload
  // at every pause.
  ComPtr<IBaseFilter> Lumaveil(double interval, double transparency, const std::wstring& text,
                               int position = PositionCentre) {
    ComPtr<IBaseFilter> filter = CreateLumaveil();
    ComPtr<IModuleConfig> config = ConfigOf(filter.Get());
    ModuleConfig::ScopedVariant pending;
    pending.vt = VT_I4;
    pending.lVal = 1;
    config->SetValue(&ParamSavePending, &pending);
    SetNumber(config.Get(), ParamInterval, interval);
    SetNumber(config.Get(), ParamTransparency, transparency);
    SetText(config.Get(), ParamText, text);
    // The variant is used a second time and is still VT_I4, so writing lVal is enough to pass the
    // position.
    pending.lVal = position;
    config->SetValue(&ParamPosition, &pending);
    EXPECT_EQ(S_OK, config->CommitChanges(nullptr));
    return filter;
  }

  static std::vector<std::vector<BYTE>> Frames(const char* file, IBaseFilter* filter,
                                               const GUID& subtype) {
    // A null filter gives the reference run: the same file and subtype without Lumaveil in the
    // path. The frames are returned as a copy, because the collector goes away with the graph when
    // this function ends.
    FilterGraph graph(std::string(FIXTURES) + file, filter, subtype);
    EXPECT_TRUE(graph.connected);
    EXPECT_TRUE(graph.Run());
    return graph.collector.frames;
  }
};

int MaxDifference(const std::vector<BYTE>& a, const std::vector<BYTE>& b) {
  int most = 0;
  // The comparison covers the length that both buffers share; an empty buffer gives 0.
  for (size_t i = 0; i < a.size() && i < b.size(); ++i)
    most = std::max(most, std::abs(int(a[i]) - int(b[i])));
  return most;
}

} // namespace

TEST_F(Graphs, EveryNthFrameOfAnRgb24FileCarriesTheText) {
  auto reference = Frames("/rgb24.avi", nullptr, MEDIASUBTYPE_RGB24);
  // 25 frames a second, one overlay every 0.2 seconds: samples 5 and 10.
  auto filtered = Frames("/rgb24.avi", Lumaveil(0.2, 0, L"Lumaveil").Get(), MEDIASUBTYPE_RGB24);
  ASSERT_EQ(12u, reference.size());
  ASSERT_EQ(reference.size(), filtered.size());
  // Sample 0 is a multiple of 5 as well, but it must stay untouched: with a nonzero interval the
  // schedule does not begin at the first sample.
  for (size_t i = 0; i < filtered.size(); ++i) {
    ASSERT_EQ(reference[i].size(), filtered[i].size());
    if (i == 5 || i == 10)
      EXPECT_NE(reference[i], filtered[i]) << "frame " << i;
    else
      EXPECT_EQ(reference[i], filtered[i]) << "frame " << i;
  }
}

TEST_F(Graphs, Yuy2FileKeepsItsPicturesWithinRounding) {
  auto reference = Frames("/yuy2.avi", nullptr, MEDIASUBTYPE_YUY2);
  auto filtered = Frames("/yuy2.avi", Lumaveil(0, 100, L"").Get(), MEDIASUBTYPE_YUY2);
  ASSERT_EQ(12u, reference.size());
  ASSERT_EQ(reference.size(), filtered.size());
  for (size_t i = 0; i < filtered.size(); ++i)
    EXPECT_LE(MaxDifference(reference[i], filtered[i]), 3) << "frame " << i;
}

TEST_F(Graphs, TopLeftTextLandsAtTheTopOfABottomUpPicture) {
  auto reference = Frames("/rgb24.avi", nullptr, MEDIASUBTYPE_RGB24);
  auto filtered =
      Frames("/rgb24.avi", Lumaveil(0, 0, L"Lumaveil", PositionTopLeft).Get(), MEDIASUBTYPE_RGB24);
  ASSERT_FALSE(filtered.empty());
  // Rows are stored bottom row first: the picture's first row is the
  // buffer's last.
  int lowestRow = 120, leftmost = 160;
  // A row takes 160 * 3 = 480 bytes without padding, so byte 43200 is row 90, column 0, and byte
  // 43205 is row 90, column 1.
  for (size_t i = 0; i < reference[0].size(); ++i) {
    if (reference[0][i] != filtered[0][i]) {
      lowestRow = std::min(lowestRow, int(i / (160 * 3)));
      leftmost = std::min(leftmost, int(i % (160 * 3)) / 3);
    }
  }
  // Buffer rows 90 to 119 are the top 30 rows of the picture. If no byte differed, lowestRow would
  // stay 120 and pass; it is leftmost, still 160, that would then fail the test.
  EXPECT_GE(lowestRow, 90);
  EXPECT_EQ(0, leftmost);
}

TEST_F(Graphs, SeekingPassesThroughTheFilter) {
  FilterGraph graph(std::string(FIXTURES) + "/rgb24.avi", Lumaveil(60, 75, L"").Get(),
                    MEDIASUBTYPE_RGB24);
  ASSERT_TRUE(graph.connected);
  ComPtr<IMediaSeeking> seeking;
  ASSERT_EQ(S_OK, graph.graph.As(&seeking));
  LONGLONG duration = 0;
  ASSERT_EQ(S_OK, seeking->GetDuration(&duration));
  // Twelve frames of 400000 units of 100 ns make 4800000, which is 0.48 s.
  EXPECT_EQ(12 * 400000, duration);
}
