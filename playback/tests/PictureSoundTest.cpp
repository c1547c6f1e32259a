// Picture, colours, screenshots, tracks, volume, mixer and output device on
// real Wine graphs.
#include "AdvGraphBuilder.h"
#include "AudioPropsModel.h"
#include "DShowHlp.h"
#include "GraphLog.h"
#include "GraphRender.h"
#include "PlaybackTestHost.h"
#include "SoundGlobal.h"
#include "SoundOut.h"
#include "StreamSelectSplitter.h"
#include "TestWaits.h"
#include "VideoProcessor.h"
#include "VideoPropsModel.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <uuids.h>

#include <cstring>

using testing::ElementsAre;

// Runs the picture and sound code against real DirectShow graphs under Wine and checks what comes
// out: saved frames, renderer volumes, OSD lines, alerts and log text. The fixture sets up a test
// core with preferences and language lines, then publishes one helper through the global
// DirectShowHelper. A typical test renders a file with that helper, acts on it or on a model built
// over it, and reads the result back from the graph or from Host. Preferences that steer rendering
// or a model's starting state have to be set before that step.
std::string MediaFixture(const std::string& name) { return testsupport::HostPath(MEDIA_FIXTURES_DIR "/" + name); }

namespace {

std::string ProcessorMedia(const std::string& name) { return testsupport::HostPath(PROCESSOR_FIXTURES_DIR "/" + name); }

// A core whose main volume bar is a number, with a model registry.
class TSoundCore : public TCoreServices {
public:
  // The core keeps only a reference to the alert list, so the list must outlive it. The model
  // registry is made here because the audio model's App.AudioProps values are read and written
  // through it.
  explicit TSoundCore(std::vector<std::string>& alerts) : alerts_(alerts) { ModelManager = std::make_unique<TModelManager>(); }
  int GetVolume() override { return Volume; }
  void Alert(const std::string& text) override { alerts_.push_back(text); }
  // A plain field that tests write to move the main volume. Writing it notifies nobody, so a new
  // value reaches the renderers only when volumes are next applied.
  int Volume = 50;

private:
  std::vector<std::string>& alerts_;
};

// Member order matters: Host is declared before Helper, so the core exists by the time Helper's
// initialiser creates the TDirectShowHelper. Helper is just a reference; the global pointer owns
// the object.
class PictureSound : public testing::Test {
protected:
  PictureSound() : Helper(*(DirectShowHelper = std::make_unique<TDirectShowHelper>())) {
    Host.SetPref("Video.VideoRenderer", "1");
    for (const char* line : {"OSD.Brightness=Brightness", "OSD.Contrast=Contrast", "OSD.Saturation=Saturation",
                             "OSD.Volume=Volume", "OSD.NoVideoInterface=No video interface", "Error.NoProps=No pages",
                             "OSD.AudioStream=Stream", "OSD.AudioStream.Of=of"})
      Host.core.LanguageManager->SetLine(line);
  }
  // This body runs before the members are destroyed, so the helper goes while Host is still alive.
  // Without the reset the global would keep it past the end of its core.
  ~PictureSound() override { DirectShowHelper.reset(); }

  void Render(const std::string& file) { RenderInto(Helper, file); }
  // The leading :: is required: inside the class the plain name finds this member, which takes no
  // argument, and the call would not compile.
  void PauseAndWait() { ::PauseAndWait(Helper); }
  // Reads the volume from the n-th renderer itself, in hundredths of a decibel from -10000
  // (silence) to 0 (full). A missing renderer or interface gives 1, which lies outside that range
  // and so cannot pass for a real volume.
  long RendererVolume(int n) {
    ComPtr<IBaseFilter> renderer = Helper.GetAudioRenderer(n);
    ComPtr<IBasicAudio> audio;
    if (!renderer || FAILED(renderer->QueryInterface(IID_IBasicAudio, reinterpret_cast<void**>(audio.GetAddressOf()))))
      return 1;
    long volume = 1;
    audio->get_Volume(&volume);
    return volume;
  }

  TTestCoreOf<TSoundCore> Host;
  TDirectShowHelper& Helper;
};

// Copies four bytes, so the offset need not be aligned; the value comes out right for
// little-endian file fields on a little-endian machine. Nothing checks the bounds: at + 4 must not
// exceed the size of s.
std::uint32_t Read32(const std::string& s, std::size_t at) {
  std::uint32_t v = 0;
  std::memcpy(&v, s.data() + at, 4);
  return v;
}

} // namespace

TEST_F(PictureSound, PausedFrameIsSavedAsABitmap) {
  Render(MediaFixture("colour.avi"));
  ASSERT_EQ(Helper.VideoWidth, 64);
  ASSERT_EQ(Helper.VideoHeight, 48);
  PauseAndWait();
  testsupport::TTempDir dir("screenshot");
  Helper.ScreenShot(MediaFixture("colour.avi"), 0, dir / "shot.bmp");
  const std::string file = testsupport::ReadFile(dir / "shot.bmp");
  // A 14-byte file header, a 40-byte info header and four bytes for each of 64 x 48 pixels: 54 +
  // 12288 = 12342. It is an ASSERT because the reads below rely on that length.
  ASSERT_EQ(file.size(), 14u + 40 + 64 * 48 * 4) << Host.LogText();
  EXPECT_EQ(file.substr(0, 2), "BM");
  EXPECT_EQ(Read32(file, 2), file.size());
  EXPECT_EQ(Read32(file, 10), 54u);
  // The bit count is a 16-bit field at offset 14 of the info header, so the mask drops the half of
  // the next field that Read32 picks up with it.
  EXPECT_EQ(Read32(file, 14 + 14) & 0xFFFF, 32u) << "bits per pixel";
  // Pixels are stored blue, green, red and a fourth byte, so CC 66 33 reads as 0x3366CC. The mask
  // leaves the fourth byte out of the comparison.
  for (std::size_t at = 54; at < file.size(); at += 4)
    ASSERT_EQ(Read32(file, at) & 0xFFFFFF, 0x3366CCu) << "pixel at " << at;
  OAFilterState state = State_Running;
  Helper.MediaControl->GetState(testwaits::StepMs, &state);
  EXPECT_EQ(state, State_Paused) << "a paused graph stays paused";
  Helper.ClearGraph();
}

TEST_F(PictureSound, FastScreenShotOfASoundFileWritesNothing) {
  Host.SetPref("FrontEnd.FastScreenShots", "1");
  testsupport::TTempDir dir("fastshot");
  // No graph is rendered first, so the helper has only the file name and the preference to go by.
  Helper.ScreenShot(MediaFixture("tone.wav"), 0, dir / "shot.bmp");
  EXPECT_EQ(testsupport::ReadFile(dir / "shot.bmp"), "");
}

TEST_F(PictureSound, ColoursGoThroughTheVideoProcessor) {
  Host.SetPref("Video.VideoProcessor", "1");
  Host.SetPref("Video.VideoRenderer", "3");
  Render(ProcessorMedia("yuy2.avi"));
  ASSERT_EQ(Helper.GetColorInterface(), "VideoProc");
  // Percentages become processor settings as (value - 50) * 2 after clamping to 100 at most: 150
  // becomes 100 and gives 100, 50 gives 0, and 30 gives -40.
  Helper.SetVideoColors(150, 50, 30);
  TVideoSettings* settings = Helper.GetVideoProcessorSettings();
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(settings->Brightness, 100);
  EXPECT_EQ(settings->Contrast, 0);
  EXPECT_EQ(settings->Saturation, -40);
  EXPECT_EQ(settings->TablesDirty, 1);
  Helper.ChangeVideoColors(0, -1, 0);
  int b, c, s;
  Helper.GetVideoColors(b, c, s);
  EXPECT_EQ(std::vector<int>({b, c, s}), std::vector<int>({100, 49, 30}));
  // Only values that changed are announced. Contrast stays at 50 in the first call, so its one
  // line comes from the relative step of -1, which also leaves the other two silent.
  EXPECT_THAT(Host.OSD(), ElementsAre("Brightness 100%", "Saturation 30%", "Contrast 49%"));
  Helper.ClearGraph();
}

TEST_F(PictureSound, WithoutAColourInterfaceTheValuesStayNeutral) {
  Render(MediaFixture("colour.avi"));
  EXPECT_EQ(Helper.GetColorInterface(), "");
  // The request for 80 must not be remembered: with nothing to apply it to, reading the colours
  // back still gives 50.
  Helper.SetVideoColors(80, 50, 50);
  int b, c, s;
  Helper.GetVideoColors(b, c, s);
  EXPECT_EQ(std::vector<int>({b, c, s}), std::vector<int>({50, 50, 50}));
  EXPECT_THAT(Host.OSD(), testing::Each(std::string("No video interface")));
  Helper.ClearGraph();
}

TEST_F(PictureSound, AFilterWithoutPagesIsReported) {
  ComPtr<IBaseFilter> filter = TDirectShowHelper::CreateFilterByCLSID(CLSID_AsyncReader);
  ASSERT_TRUE(filter);
  Helper.ShowFilterProperties(nullptr, filter.Get());
  EXPECT_THAT(Host.Alerts, ElementsAre("No pages"));
}

TEST_F(PictureSound, TrackVolumesReachEveryRenderer) {
  Render(MediaFixture("twotrack.avi"));
  ASSERT_EQ(Helper.AudioRendererCount(), 2);
  EXPECT_FALSE(Helper.HasAudioStreamSelector());
  {
    TAudioPropsModel model(Helper);
    EXPECT_FALSE(model.SelectorMode);
    EXPECT_EQ(model.LastStream, 1);
    // The expected volumes fit -4000 plus 40 for each percent of main times track: 50 % of 100 %
    // gives -2000. A track that is off gets -10000, not the bottom of that scale.
    EXPECT_EQ(RendererVolume(0), -2000) << "main volume 50, track 100";
    EXPECT_EQ(RendererVolume(1), -10000) << "switched off";
    Host.core.Volume = 100;
    // Writing the registry value is enough for the model to act, with no ApplyVolumes call. The
    // main volume of 100 set just before takes effect with it: 1 % gives -4000 + 40 = -3960.
    Host.core.ModelManager->SetInt("App.AudioProps.Volume0", 1);
    EXPECT_EQ(RendererVolume(0), -3960);
    Host.SetPref("FrontEnd.Mute", "1");
    model.ApplyVolumes();
    EXPECT_EQ(RendererVolume(0), -10000);
    Host.SetPref("FrontEnd.Mute", "0");
    // Track 0 is silenced by being switched off, while track 1 still has its own volume of 100 and
    // so plays at 0, full volume.
    model.NextStream();
    EXPECT_EQ(RendererVolume(0), -10000);
    EXPECT_EQ(RendererVolume(1), 0);
    EXPECT_EQ(Host.OSD().back(), "Stream 2 of 2");
  }
  EXPECT_EQ(Host.core.ModelManager->GetModel("App.AudioProps.Volume0"), nullptr) << "gone with the model";
  // Tracks are numbered from 0 here, so "1" means the second one. The new model picks it up as it
  // is constructed, so the preference must come first.
  Host.SetPref("Sound.DefaultStream", "1");
  Host.core.Volume = 50;
  TAudioPropsModel model(Helper);
  EXPECT_EQ(RendererVolume(0), -10000);
  EXPECT_EQ(RendererVolume(1), -2000) << "the default stream plays";
  EXPECT_EQ(Host.core.ModelManager->GetInt("App.AudioProps.Enabled1"), 1);
  Helper.ClearGraph();
}

TEST_F(PictureSound, ASplitterThatSelectsStreamsPlaysOneTrackAtATime) {
  Helper.BuildGraph();
  TStreamSelectSplitter* splitter = nullptr;
  ComPtr<IBaseFilter> filter = TStreamSelectSplitter::Create(&splitter);
  ASSERT_HRESULT_SUCCEEDED(Helper.AddFilter(filter.Get(), "Splitter"));
  {
    TFPUControlWord fpu;
    ASSERT_HRESULT_SUCCEEDED(Helper.Graph->Render(TDirectShowHelper::GetFreePin(filter.Get(), pdOutput).Get()));
  }
  ASSERT_EQ(Helper.AudioRendererCount(), 1);
  EXPECT_TRUE(Helper.HasAudioStreamSelector());
  EXPECT_EQ(Helper.AudioStreamCount, 3);
  EXPECT_EQ(Helper.AudioStreamIndexes, (std::vector<std::int32_t>{1, 2, 3})) << "the video stream is not counted";
  EXPECT_EQ(Helper.GetCurrentAudioStream(), 1);
  // The track's decoder is the filter that makes its PCM, not the splitter.
  ComPtr<IBaseFilter> decoder = Helper.FindAudioDecoder(0);
  ASSERT_TRUE(decoder);
  EXPECT_NE(TDirectShowHelper::GetFilterName(decoder.Get()), "Splitter");
  EXPECT_TRUE(TDirectShowHelper::IsFilterPinConnected(decoder.Get(), pdInput));

  Helper.Run();
  {
    TAudioPropsModel model(Helper);
    EXPECT_TRUE(model.SelectorMode);
    // With a stream selector this is 3 for three tracks, although Streams[3] is not present; with
    // two separate renderers it is 1. Do not take it for the same kind of index in both modes.
    EXPECT_EQ(model.LastStream, 3);
    EXPECT_TRUE(model.Streams[0].Selected);
    EXPECT_FALSE(model.Streams[3].Present);
    EXPECT_EQ(RendererVolume(0), -2000) << "main volume 50, track 100";
    // The model's block ends before anything waits for the switch, so the request has to outlive
    // the model. The pumping wait below lets it finish.
    model.NextStream();
    EXPECT_EQ(Host.OSD().back(), "Stream 2 of 3");
    EXPECT_TRUE(model.Streams[1].Selected);
  }
  // Stream index 2 was switched on with the graph stopped, and the graph
  // runs again. (Its filters stay paused: the splitter delivers nothing, so
  // Wine's renderer never completes the pause that running starts with.)
  const auto graphState = [&] {
    OAFilterState state = State_Stopped;
    // A timeout of 0 returns at once, even in the middle of a state change, so the polling loop is
    // never held up here.
    Helper.MediaControl->GetState(0, &state);
    return state;
  };
  ASSERT_TRUE(PumpUntil([&] { return !splitter->EnableCalls().empty() && graphState() == State_Running; }))
      << splitter->EnableCalls().size() << " enabled, graph state " << graphState();
  const auto calls = splitter->EnableCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].Index, 2);
  EXPECT_EQ(calls[0].Flags, DWORD(AMSTREAMSELECTENABLE_ENABLE));
  EXPECT_EQ(calls[0].State, State_Stopped);
  EXPECT_EQ(Helper.GetCurrentAudioStream(), 2);
  // Numbers outside the tracks change nothing.
  Helper.SelectAudioStream(0);
  Helper.SelectAudioStream(4);
  EXPECT_EQ(splitter->EnableCalls().size(), 1u);
  Helper.ClearGraph();
  EXPECT_EQ(Helper.AudioStreamCount, 0) << "the next graph starts afresh";
}

TEST_F(PictureSound, VolumeIsShownClampedAndMarkedWhileMuted) {
  TSoundGlobal sound;
  // Out-of-range values are clamped before they are shown: 130 becomes 100 and -5 becomes 0.
  // Muting does not stop the volume from being changed or stored; it only adds the "(X)".
  sound.SetVolume(130);
  sound.SetVolume(-5);
  sound.Muted = true;
  sound.SetVolume(40);
  EXPECT_THAT(Host.OSD(), ElementsAre("Volume: 100%", "Volume: 0%", "Volume: 40% (X)"));
  EXPECT_EQ(Host.core.Prefs->ReadInteger("Sound.Volume"), 40);
  EXPECT_FALSE(sound.Mixer.Saved()) << "the mixer is left alone unless asked";
}

TEST_F(PictureSound, MixerVolumeIsSetAndRestored) {
  TMixerVolumes probe;
  const auto master = probe.Read(TMixerVolumes::TTarget::Master);
  const auto wave = probe.Read(TMixerVolumes::TTarget::Wave);
  ASSERT_FALSE(master.empty()) << "the null device's speakers line";
  {
    Host.SetPref("Sound.VolumeMaster", "1");
    Host.SetPref("Sound.VolumeWave", "1");
    // The block matters: the old mixer levels are written back when this object is destroyed, so
    // the comparisons with master and wave must come after the closing brace.
    TSoundGlobal sound;
    sound.SetVolume(50);
    // Half of the mixer's 16-bit range, rounded down: 65535 * 50 / 100 = 32767. The separate probe
    // reads the device, not what the sound object remembers.
    EXPECT_THAT(probe.Read(TMixerVolumes::TTarget::Master), testing::Each(32767u));
    // Wine's wave-out source keeps its value whatever is written.
  }
  EXPECT_EQ(probe.Read(TMixerVolumes::TTarget::Master), master) << "written back at the end";
  EXPECT_EQ(probe.Read(TMixerVolumes::TTarget::Wave), wave);
}

TEST_F(PictureSound, OutputDeviceReplacesTheRenderer) {
  Render(MediaFixture("tone.wav"));
  TSoundOut out;
  std::vector<std::string> devices;
  // Spelled in lower case on purpose: the device is listed as "Default WaveOut Device" and must be
  // found regardless of case. The new filter's name keeps the preference's spelling.
  Host.SetPref("Sound.OutDevice", "default waveout device");
  out.ListOutDevices(devices);
  EXPECT_THAT(devices, testing::Contains("Default WaveOut Device"));
  EXPECT_EQ(out.Chosen, CLSID_AudioRender);
  // Holding this reference keeps the old filter alive, so its address cannot be reused by the new
  // one and comparing the pointers is conclusive.
  ComPtr<IBaseFilter> before = Helper.GetAudioRenderer(0);
  out.ApplyOutDevice(Helper);
  ASSERT_EQ(Helper.AudioRendererCount(), 1);
  // Wine's waveOut device reports the DirectSound renderer's class: the
  // filter itself tells that it was replaced.
  ComPtr<IBaseFilter> renderer = Helper.GetAudioRenderer(0);
  EXPECT_NE(renderer.Get(), before.Get());
  EXPECT_EQ(TDirectShowHelper::GetFilterName(renderer.Get()), "Forced: [default waveout device]");
  EXPECT_TRUE(TDirectShowHelper::IsFilterPinConnected(renderer.Get(), pdInput));

  // A device that no longer exists leaves the graph alone.
  Host.SetPref("Sound.OutDevice", "Gone");
  out.ApplyOutDevice(Helper);
  EXPECT_EQ(Helper.GetAudioRenderer(0).Get(), renderer.Get());
  Helper.ClearGraph();
}

// A chosen DirectSound device is held beside the default one while the
// helper lives, for the same reason: Wine frees a device whose last user
// lets go while another thread takes it up.
TEST_F(PictureSound, AChosenSoundDeviceIsHeldLikeTheDefault) {
  Render(MediaFixture("tone.wav"));
  TSoundOut out;
  std::vector<std::string> devices;
  out.ListOutDevices(devices);
  // rfind with position 0 can match only at the start of the name, so this is a prefix test.
  const auto chosen = std::find_if(devices.begin(), devices.end(),
                                   [](const std::string& name) { return name.rfind("DirectSound: ", 0) == 0; });
  ASSERT_NE(chosen, devices.end()) << "Wine lists its sound device by name";
  Host.SetPref("Sound.OutDevice", *chosen);
  // Starts as GUID_NULL so that the check after the call proves the id was filled in. The default
  // device is held under GUID_NULL, and the two could not be told apart otherwise.
  GUID id = GUID_NULL;
  ASSERT_TRUE(out.CreateOutDevice(&id));
  ASSERT_NE(id, GUID_NULL);
  out.ApplyOutDevice(Helper);
  EXPECT_THAT(Helper.HeldSoundDevices(), testing::ElementsAre(GUID_NULL, id));
  Helper.ClearGraph();
}

TEST_F(PictureSound, GraphIsLoggedWithItsConnections) {
  Render(MediaFixture("video.avi"));
  const std::string text = TDSGraphLogger().GraphAsText(Helper.Graph.Get());
  EXPECT_EQ(text.rfind("+TDSGraphLogger.GraphAsText\r\n", 0), 0u);
  EXPECT_THAT(text, testing::HasSubstr("[FLT:] Video Renderer\r\nCLSID:{70E102B0-5556-11CE-97C0-00AA0055595A}\r\nFN:"));
  EXPECT_THAT(text, testing::HasSubstr("[out]Stream 00 <-c-> "));
  // This is MEDIATYPE_Video written out as a GUID.
  EXPECT_THAT(text, testing::HasSubstr("MT:{73646976-0000-0010-8000-00AA00389B71}:"));
  EXPECT_THAT(text, testing::EndsWith("-TDSGraphLogger.GraphAsText\r\n"));
  Helper.ClearGraph();
}

TEST_F(PictureSound, FilterCommanderReadsTheRegistration) {
  TFilterCommander commander;
  commander.ReadFilter(CLSID_AviSplitter);
  EXPECT_EQ(commander.FriendlyName, "AVI Splitter");
  EXPECT_EQ(commander.Merit, 0x600000u);
  EXPECT_THAT(commander.FileName, testing::EndsWith(".dll")) << "quartz or the splitters' module";
  const CLSID unknown = {0x12345678, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
  // The same object is used again, so this also shows that the name, file and merit of the
  // previous filter do not linger when a class is not registered.
  commander.ReadFilter(unknown);
  EXPECT_EQ(commander.FriendlyName, "?");
  EXPECT_EQ(commander.FileName, "?");
  EXPECT_EQ(commander.Merit, 0u);
  char self[MAX_PATH] = {};
  // The test program's own file serves as the sample with a known company name; a path that does
  // not exist gives "?".
  GetModuleFileNameA(nullptr, self, sizeof self);
  EXPECT_EQ(TFilterCommander::GetCompanyName(self), "Tarvel Fixture Works");
  EXPECT_EQ(TFilterCommander::GetCompanyName("C:\\no\\such.dll"), "?");
}

// The click is the program's sox-made WAV past its first 48 bytes, played
// through DirectSound.
TEST_F(PictureSound, ClickComesFromTheResourceAndPlays) {
  const std::string wav = testsupport::ReadFile(testsupport::HostPath(CLICK_WAV));
  ASSERT_GT(wav.size(), 48u + 1000u);
  TSoundGlobal sound;
  sound.LoadClick();
  // Samples are 16 bits wide, hence the division by 2 here and the multiplication in the byte
  // comparison. The size check above keeps the unsigned subtraction from wrapping.
  ASSERT_EQ(sound.ClickSamples.size(), (wav.size() - 48) / 2);
  EXPECT_EQ(std::memcmp(sound.ClickSamples.data(), wav.data() + 48, sound.ClickSamples.size() * 2), 0);
  Host.SetPref("Modules.WinLIRC.Sound.Volume", "100");
  // PlayClick is expected to return only after the sound has played, so the elapsed time stands in
  // for hearing it. The limit of 45 ms leaves 5 ms of slack.
  const auto start = std::chrono::steady_clock::now();
  sound.PlayClick();
  EXPECT_TRUE(sound.SoundAvailable);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(45)) << "played for its 50 ms";
}
