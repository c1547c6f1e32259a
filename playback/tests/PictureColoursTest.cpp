// Brightness and contrast on the picture of the kinds of file users have,
// with the renderer an XP-like prefix gives by default (the plain Video
// Renderer), measured on the paused frame.
#include "DShowHlp.h"
#include "GraphRender.h"
#include "PlaybackTestHost.h"
#include "PushSource.h"
#include "VideoProcessor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <qedit.h>

#include <cmath>

using testing::Contains;
using testing::Each;
using testing::Not;

namespace {

const CLSID SampleGrabberFilter = {0xC1F400A0, 0x3F08, 0x11D3, {0x9F, 0x0B, 0x00, 0x60, 0x08, 0x03, 0x9E, 0x37}};

std::string Bars(const std::string& name) { return testsupport::HostPath(PROCESSOR_FIXTURES_DIR "/" + name); }

// The grey levels (BT.601 luma) of a frame's pixels.
std::vector<double> Greys(const std::vector<BYTE>& image) {
  const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(image.data());
  std::vector<double> greys;
  if (header->biBitCount != 32)
    return greys;
  const BYTE* pixel = image.data() + header->biSize;
  for (LONG i = 0; i < header->biWidth * std::abs(header->biHeight); ++i, pixel += 4)
    greys.push_back(0.114 * pixel[0] + 0.587 * pixel[1] + 0.299 * pixel[2]);
  return greys;
}

double Mean(const std::vector<double>& v) {
  double sum = 0;
  for (double x : v) sum += x;
  return v.empty() ? 0 : sum / v.size();
}

double Spread(const std::vector<double>& v) {
  const double mean = Mean(v);
  double sum = 0;
  for (double x : v) sum += (x - mean) * (x - mean);
  return v.empty() ? 0 : std::sqrt(sum / v.size());
}

class PictureColours : public testing::Test {
protected:
  PictureColours() : Helper(*(DirectShowHelper = std::make_unique<TDirectShowHelper>())) {
    Host.SetPref("Video.VideoProcessor", "1");
    for (const char* line : {"OSD.Brightness=Brightness", "OSD.Contrast=Contrast", "OSD.Saturation=Saturation",
                             "OSD.NoVideoInterface=No video interface"})
      Host.core.LanguageManager->SetLine(line);
  }
  ~PictureColours() override { DirectShowHelper.reset(); }

  // The file rendered and paused at its first frame, with the colours set
  // first; the frame the renderer shows.
  std::vector<BYTE> Frame(const std::string& file, int brightness, int contrast) {
    RenderInto(Helper, file);
    ComPtr<IBaseFilter> processor = Helper.FindVideoProcessor();
    EXPECT_TRUE(processor && TDirectShowHelper::IsFilterPinConnected(processor.Get(), pdInput) &&
                TDirectShowHelper::IsFilterPinConnected(processor.Get(), pdOutput))
        << file << " " << Host.LogText();
    EXPECT_EQ(TDirectShowHelper::GetFilterName(Helper.FindVideoRenderer().Get()), "Video Renderer");
    EXPECT_EQ(Helper.GetColorInterface(), "VideoProc") << file;
    Helper.SetVideoColors(brightness, contrast, 50);
    PauseAndWait(Helper);
    ComPtr<IBasicVideo> video;
    Helper.Graph.As(&video);
    std::vector<BYTE> image(4 << 20);
    long size = static_cast<long>(image.size());
    EXPECT_EQ(S_OK, video->GetCurrentImage(&size, reinterpret_cast<long*>(image.data()))) << file;
    Helper.ClearGraph();
    return image;
  }

  TTestCore Host;
  TDirectShowHelper& Helper;
};

} // namespace

TEST_F(PictureColours, BrightnessAndContrastChangeThePictureOfEachKindOfFile) {
  for (const char* name : {"bars-mpeg4.avi", "bars-h264.mp4", "bars-raw.avi"}) {
    const std::string file = Bars(name);
    const std::vector<double> neutral = Greys(Frame(file, 50, 50));
    const std::vector<double> darker = Greys(Frame(file, 25, 50));
    const std::vector<double> stronger = Greys(Frame(file, 50, 100));
    ASSERT_EQ(neutral.size(), 160u * 120) << name;
    ASSERT_EQ(darker.size(), neutral.size()) << name;
    ASSERT_EQ(stronger.size(), neutral.size()) << name;
    // Brightness 25 takes 50 from the luma: some 58 grey levels where
    // nothing clips.
    EXPECT_LT(Mean(darker), Mean(neutral) - 25) << name;
    // Contrast 100 doubles the luma's distance from 128 (the bars' ends
    // clip: 71 grey levels apart on average become 91).
    EXPECT_GT(Spread(stronger), 1.15 * Spread(neutral)) << name;
  }
  EXPECT_THAT(Host.OSD(), Contains("Brightness 25%"));
  EXPECT_THAT(Host.OSD(), Contains("Contrast 100%"));
  EXPECT_THAT(Host.OSD(), Not(Contains("No video interface")));
}

// The processor takes upstream's YUY2, but downstream takes neither of its
// output types: it stays out of the graph, and the colour commands say that
// nothing can change the picture.
TEST_F(PictureColours, WhereTheProcessorCannotJoinTheCommandsSaySo) {
  Helper.BuildGraph();
  ComPtr<IBaseFilter> processor = Helper.FindVideoProcessor();
  ASSERT_TRUE(processor);
  dshowbase::CMediaType yuy2(&MEDIATYPE_Video);
  yuy2.SetSubtype(&MEDIASUBTYPE_YUY2);
  yuy2.SetFormatType(&FORMAT_VideoInfo);
  auto* info = reinterpret_cast<VIDEOINFOHEADER*>(yuy2.AllocFormatBuffer(sizeof(VIDEOINFOHEADER)));
  info->bmiHeader = {sizeof(BITMAPINFOHEADER), 64, 48, 1, 16, MAKEFOURCC('Y', 'U', 'Y', '2'), 64 * 48 * 2, 0, 0, 0, 0};
  processor_test::TPushSource* source = nullptr;
  ComPtr<IBaseFilter> sourceFilter = processor_test::TPushSource::Create(yuy2, &source);
  ComPtr<IBaseFilter> grabber = TDirectShowHelper::CreateFilterByCLSID(SampleGrabberFilter);
  ComPtr<ISampleGrabber> grabbing;
  ASSERT_TRUE(grabber && SUCCEEDED(grabber.As(&grabbing)));
  AM_MEDIA_TYPE rgb24{};
  rgb24.majortype = MEDIATYPE_Video;
  rgb24.subtype = MEDIASUBTYPE_RGB24;
  grabbing->SetMediaType(&rgb24);
  Helper.Graph->AddFilter(sourceFilter.Get(), L"Source");
  Helper.Graph->AddFilter(grabber.Get(), L"Grabber");
  ComPtr<IPin> sourceOut = TDirectShowHelper::GetPin(sourceFilter.Get(), pdOutput);
  ComPtr<IPin> processorIn = TDirectShowHelper::GetPin(processor.Get(), pdInput);
  ASSERT_EQ(S_OK, Helper.Graph->ConnectDirect(sourceOut.Get(), processorIn.Get(), nullptr));
  EXPECT_TRUE(FAILED(Helper.Graph->ConnectDirect(TDirectShowHelper::GetPin(processor.Get(), pdOutput).Get(),
                                                 TDirectShowHelper::GetPin(grabber.Get(), pdInput).Get(), nullptr)));
  EXPECT_EQ(Helper.GetColorInterface(), "") << "connected on one side only";
  // As rendering leaves it: the attempt undone.
  Helper.Graph->Disconnect(sourceOut.Get());
  Helper.Graph->Disconnect(processorIn.Get());
  EXPECT_EQ(Helper.GetColorInterface(), "");
  Helper.SetVideoColors(25, 50, 50);
  EXPECT_THAT(Host.OSD(), Not(Contains("Brightness 25%")));
  EXPECT_THAT(Host.OSD(), Each(std::string("No video interface")));
  EXPECT_THAT(Host.OSD(), Not(testing::IsEmpty()));
  Helper.ClearGraph();
}
