// The system's probes under Wine: a known source filter behind the async
// reader, the media detector, and the gathering that falls back to them.
#include "BaseFilter.h"
#include "CachedFile.h"
#include "CoreServices.h"
#include "LanguageManager.h"
#include "MediaInfo.h"
#include "MediaInfoProbes.h"
#include "TagTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <objbase.h>

#include <algorithm>
#include <atomic>
#include <thread>

using tagtest::Fixture;

namespace {

std::string MadeFile(const std::string& name) { return testsupport::HostPath(MEDIAINFO_FIXTURES_DIR) + "/" + name; }

class Probes : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    services.Text = [](std::string_view key) { return std::string(key == "Info.Comment" ? "Remark" : "?"); };
    services.Probes = CreateDirectShowProbes("", false);
  }
  void TearDown() override { CoUninitialize(); }

  static std::uint16_t ControlWord() {
    std::uint16_t word = 0;
    __asm__ __volatile__("fnstcw %0" : "=m"(word));
    return word;
  }
  static void SetControlWord(std::uint16_t word) { __asm__ __volatile__("fldcw %0" : : "m"(word)); }

  TMediaInfoServices services;
};

bool Has(const TFileInfo& info, const std::string& comment) {
  return std::find(info.Comments.begin(), info.Comments.end(), comment) != info.Comments.end();
}

} // namespace

// The Wave Parser takes the file through the async reader; its output pin
// tells the format. Without renderers the graph has no duration.
TEST_F(Probes, FastInfoThroughTheWaveParser) {
  TMediaInfo info(Fixture("canonical.wav"), services);
  info.Info.FileFormat = "WAV";
  const std::uint16_t before = 0x027F;
  SetControlWord(before);
  EXPECT_TRUE(services.Probes->UseFastInfo(info));
  EXPECT_EQ(ControlWord(), before);
  SetControlWord(0x037F);
  ASSERT_EQ(info.Info.Audio.size(), 1u);
  const TAudioStream& a = info.Info.Audio[0];
  EXPECT_EQ(a.FormatTag, 1);
  EXPECT_EQ(a.Channels, 2);
  EXPECT_EQ(a.SampleRate, 44100);
  EXPECT_EQ(a.BitRate, 1411);
  EXPECT_EQ(info.Info.Comments, std::vector<std::string>{"Remark: Used FastInfo"});
}

TEST_F(Probes, FastInfoFailsWithoutAKnownFormatOrSource) {
  for (const char* key : {"Unknown", "XM"}) {
    TMediaInfo info(Fixture("canonical.wav"), services);
    info.Info.FileFormat = key;
    SetControlWord(0x027F);
    EXPECT_FALSE(services.Probes->UseFastInfo(info)) << key;
    EXPECT_EQ(ControlWord(), 0x027F);
    EXPECT_TRUE(info.Info.Audio.empty() && info.Info.Video.empty() && info.Info.Comments.empty()) << key;
  }
  SetControlWord(0x037F);
}

TEST_F(Probes, MediaDetectorCountsAsSuccessEvenForAMissingFile) {
  TMediaInfo info(MadeFile("missing.mkv"), services);
  EXPECT_TRUE(services.Probes->UseMediaDet(info));
  EXPECT_EQ(info.Info.Comments, std::vector<std::string>{"Remark: Used MediaDet"});
  EXPECT_TRUE(info.Info.Video.empty() && info.Info.Audio.empty() && info.Info.Unknown.empty());
  // Gathered, the missing file is not probed and reads the same.
  EXPECT_TRUE(services.Probes->HasMediaDet());
  TMediaInfo gathered(MadeFile("missing.mkv"), services);
  gathered.RetreiveInfo();
  EXPECT_EQ(gathered.Info.Comments, std::vector<std::string>{"Remark: Used MediaDet"});
}

// Matroska has no reader and no known source in Wine: names from the file
// name, then the media detector's streams.
TEST_F(Probes, GatheringFallsBackToTheMediaDetector) {
  TMediaInfo info(MadeFile("Some Artist - Some Song.mkv"), services);
  info.RetreiveInfo();
  const TFileInfo& f = info.Info;
  EXPECT_EQ(f.FileFormat, "MKV");
  EXPECT_EQ(f.Artist, "Some Artist");
  EXPECT_EQ(f.Title, "Some Song");
  EXPECT_TRUE(Has(f, "Remark: Used MediaDet"));
  EXPECT_FALSE(Has(f, "Remark: Not identified"));
  ASSERT_EQ(f.Video.size(), 1u);
  ASSERT_EQ(f.Audio.size(), 1u);
  EXPECT_NEAR(double(f.Video[0].Duration) / 1e7, 1.0, 0.1);
  EXPECT_NEAR(double(f.Duration) / 1e7, 1.0, 0.1);
  EXPECT_NEAR(f.Video[0].FrameRate, 25, 0.5);
}

// An AVI file while its own reader is missing: the AVI Splitter behind the
// async reader describes both streams.
TEST_F(Probes, AVIThroughTheSplitter) {
  TMediaInfo info(MadeFile("clip.avi"), services);
  info.RetreiveInfo();
  const TFileInfo& f = info.Info;
  EXPECT_EQ(f.FileFormat, "AVI");
  EXPECT_EQ(f.Title, "clip");
  EXPECT_TRUE(Has(f, "Remark: Used FastInfo"));
  ASSERT_EQ(f.Video.size(), 1u);
  EXPECT_EQ(f.Video[0].Width, 32);
  EXPECT_EQ(f.Video[0].Height, 24);
  EXPECT_NEAR(f.Video[0].FrameRate, 10, 0.01);
  ASSERT_EQ(f.Audio.size(), 1u);
  EXPECT_EQ(f.Audio[0].SampleRate, 22050);
  EXPECT_EQ(f.Audio[0].Channels, 1);
}

// An H.264 film with AAC sound of 2 s: the media detector reports the sound
// as its decoder's PCM (far more than the file holds), so the video's rate
// cannot be told from the file's figures. It is unknown, never below 0.
TEST_F(Probes, AVideoBitRateTheFiguresDoNotAllowIsUnknown) {
  services.Text = [](std::string_view key) { return std::string(key == "Info.KBitPerSec" ? "kbit/s" : "?"); };
  TMediaInfo info(MadeFile("film.mp4"), services);
  info.RetreiveInfo();
  const TFileInfo& f = info.Info;
  ASSERT_EQ(f.Video.size(), 1u);
  ASSERT_EQ(f.Audio.size(), 1u);
  EXPECT_GT(std::int64_t(f.Audio[0].BitRate) * 1000 / 8 * (f.Duration / 10'000'000), f.FileSize)
      << "the sound claims more than the file";
  EXPECT_EQ(info.ReplaceTAGs("%VideoBitRate%"), "N/A");
  EXPECT_EQ(f.Video[0].BitRate, 0);
  EXPECT_NE(info.GetInfoText().find("?: N/A\r\n"), std::string::npos) << info.GetInfoText();
}

namespace {

// A source of the test's own that fails on the probe's error path: it
// reads no file itself, and its pins cannot be listed.
class TPinlessSource : public dshowbase::CBaseFilter {
public:
  explicit TPinlessSource(std::atomic<int>& enumCalls)
      : CBaseFilter(nullptr, &lock_, GUID_NULL), enumCalls_(enumCalls) {}
  HRESULT STDMETHODCALLTYPE EnumPins(IEnumPins** pins) override {
    ++enumCalls_;
    *pins = nullptr;
    return VFW_E_NOT_FOUND;
  }
  int GetPinCount() override { return 0; }
  dshowbase::CBasePin* GetPin(int) override { return nullptr; }

private:
  dshowbase::CCritSec lock_;
  std::atomic<int>& enumCalls_;
};

class TPinlessSourceFactory : public IClassFactory {
public:
  explicit TPinlessSourceFactory(std::atomic<int>& enumCalls) : enumCalls_(enumCalls) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (iid != IID_IUnknown && iid != IID_IClassFactory) {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    *out = static_cast<IClassFactory*>(this);
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    auto* filter = new TPinlessSource(enumCalls_);
    const HRESULT hr = filter->NonDelegatingQueryInterface(iid, out);
    if (FAILED(hr)) delete filter;
    return hr;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

private:
  std::atomic<int>& enumCalls_;
};

// The first known source of MP3 files, not installed here.
constexpr CLSID kFirstMP3Source = {0xABE7B1D9, 0x4B3E, 0x4ACD, {0xA0, 0xD1, 0x92, 0x61, 0x1D, 0x3A, 0x44, 0x92}};

} // namespace

// The probe runs on the opening's thread, while the program may change or
// free its language texts: on its error path (a source whose pins cannot be
// listed) it reads none. A read of the empty table would leave the key in it.
TEST_F(Probes, AFailingSourceReadsNoLanguageText) {
  TCoreServices core;
  core.LanguageManager = std::make_unique<TLanguageManager>();
  Core = &core;
  std::atomic<int> enumCalls = 0;
  bool understood = true;
  TMediaInfo info(Fixture("cbr128.mp3"), services);
  info.Info.FileFormat = "MP3";
  std::thread([&] {
    // A class registered here is seen by this apartment only.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    TPinlessSourceFactory factory(enumCalls);
    DWORD cookie = 0;
    if (SUCCEEDED(CoRegisterClassObject(kFirstMP3Source, &factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                                        &cookie))) {
      understood = services.Probes->UseFastInfo(info);
      CoRevokeClassObject(cookie);
    }
    CoUninitialize();
  }).join();
  Core = nullptr;
  EXPECT_GT(enumCalls, 0) << "the probe did not reach the source's pins";
  EXPECT_FALSE(understood);
  EXPECT_EQ(core.LanguageManager->Lines(), std::vector<std::string>{});
}
