// The program's own processors in the helper's graphs: added by preference,
// joined by rendering, and playing to the end.
#include "AdvGraphBuilder.h"
#include "AudioProcessor.h"
#include "AudioPropsModel.h"
#include "DShowHlp.h"
#include "GraphLog.h"
#include "KnownFilters.h"
#include "PlaybackTestHost.h"
#include "VideoProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Builds graphs through the helper with the program's own audio and video processors and checks
// that they are added, connected and fed with the right settings. The preferences come first,
// since BuildGraph reads them to choose the filters; TAdvancedGraphBuilder then renders a file
// into that graph, and the tests inspect its pins or let it play. The core is in place before the
// helper and outlives it. Tests end a graph with ClearGraph, so that the next one starts empty.
class Processors : public testing::Test {
protected:
  Processors() : Helper(*(DirectShowHelper = std::make_unique<TDirectShowHelper>())) {
    Host.SetPref("Video.VideoRenderer", "1");
  }
  ~Processors() override { DirectShowHelper.reset(); }

  std::vector<std::string> FilterNames() {
    std::vector<std::string> names;
    for (const auto& f : Helper.Filters()) names.push_back(TDirectShowHelper::GetFilterName(f.Get()));
    return names;
  }
  static bool HasName(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
  }
  // A processor with one side open is in the graph, but no stream passes through it.
  static bool BothSidesConnected(IBaseFilter* filter) {
    return TDirectShowHelper::IsFilterPinConnected(filter, pdInput) &&
           TDirectShowHelper::IsFilterPinConnected(filter, pdOutput);
  }

  TTestCore Host;
  TDirectShowHelper& Helper;
};

std::string ProcessorMedia(const std::string& name) { return testsupport::HostPath(PROCESSOR_FIXTURES_DIR "/" + name); }

} // namespace

// Sets all four preferences in each round, because the host keeps them from one case to the next.
// In the third case the video processor is asked for, but stays out with renderer 5 and fast
// rendering.
TEST_F(Processors, JoinTheGraphByPreference) {
  struct {
    const char *video, *equalizer, *renderer, *fastRender;
    bool videoProcessor, audioProcessor;
  } cases[] = {
      {"1", "0", "1", "0", true, false},
      {"0", "1", "1", "0", false, true},
      {"1", "1", "5", "1", false, true}, // fast rendering with the enhanced renderer
      {"1", "0", "5", "0", true, false},
  };
  for (const auto& c : cases) {
    Host.SetPref("Video.VideoProcessor", c.video);
    Host.SetPref("Sound.Equalizer.Enabled", c.equalizer);
    Host.SetPref("Video.VideoRenderer", c.renderer);
    Host.SetPref("Modules.DirectShow.FastRender", c.fastRender);
    Helper.BuildGraph();
    const auto names = FilterNames();
    EXPECT_EQ(HasName(names, "Video Processor"), c.videoProcessor) << c.video << c.equalizer << c.renderer;
    EXPECT_EQ(HasName(names, "Audio Processor"), c.audioProcessor) << c.video << c.equalizer << c.renderer;
    EXPECT_EQ(Helper.FindVideoProcessor() != nullptr, c.videoProcessor);
    if (ComPtr<IBaseFilter> audio = Helper.FindAudioProcessor()) {
      ComPtr<IAudioProcessor> control;
      ASSERT_HRESULT_SUCCEEDED(audio->QueryInterface(IID_IAudioProcessor, reinterpret_cast<void**>(control.GetAddressOf())));
      // Starts at 0, so a failed call cannot pass for on, which the processor gives as -1.
      std::int32_t enabled = 0;
      control->GetEqualizerEnabled(&enabled);
      EXPECT_EQ(enabled, -1) << "switched on by the helper";
    }
    // Built again, a processor is not added twice.
    Helper.AddProcessors();
    // The same names in the same order, so the second call neither added nor replaced a processor.
    EXPECT_EQ(FilterNames(), names);
    Helper.ClearGraph();
  }
}

TEST_F(Processors, YUY2VideoPassesTheVideoProcessorToAMixingRenderer) {
  Host.SetPref("Video.VideoProcessor", "1");
  Host.SetPref("Video.VideoRenderer", "3");
  // The graph is built before the rendering, so the processor and the renderer are already there
  // for the builder to connect.
  Helper.BuildGraph();
  TAdvancedGraphBuilder builder(Helper);
  ASSERT_TRUE(builder.Render(ProcessorMedia("yuy2.avi")));
  ComPtr<IBaseFilter> processor = Helper.FindVideoProcessor();
  ASSERT_TRUE(processor);
  EXPECT_TRUE(BothSidesConnected(processor.Get()));
  // Straight into the chosen renderer.
  ComPtr<IPin> out = TDirectShowHelper::GetPin(processor.Get(), pdOutput), peer;
  ASSERT_HRESULT_SUCCEEDED(out->ConnectedTo(&peer));
  // Follows the output pin to the pin it is connected to and compares that pin's filter with the
  // renderer, so a converter slipped in between would fail the test.
  EXPECT_EQ(TDirectShowHelper::GetPinFilter(peer.Get()).Get(), Helper.FindVideoRenderer().Get());
  EXPECT_EQ(TDirectShowHelper::GetFilterName(Helper.FindVideoRenderer().Get()), "Video Mixing Renderer 9");
  Helper.ClearGraph();
}

TEST_F(Processors, TheChosenRendererStaysTheOneThatRenders) {
  // The plain renderer takes no YUY2 (the processor gives it RGB32): no
  // other renderer comes in its place.
  Host.SetPref("Video.VideoProcessor", "1");
  for (const std::string& file : {ProcessorMedia("yuy2.avi"), MediaFixture("video.avi")}) {
    Helper.BuildGraph();
    TAdvancedGraphBuilder builder(Helper);
    ASSERT_TRUE(builder.Render(file));
    int renderers = 0;
    for (const auto& f : Helper.Filters()) {
      CLSID clsid = GUID_NULL;
      f->GetClassID(&clsid);
      // Adds 1 for each known renderer with the filter's class. A total of 1 means that no second
      // renderer joined, even unconnected.
      for (const TFilterInf& row : KnownVideoRenderers) renderers += row.CLSID == clsid;
    }
    EXPECT_EQ(renderers, 1) << file;
    EXPECT_EQ(TDirectShowHelper::GetFilterName(Helper.FindVideoRenderer().Get()), "Video Renderer") << file;
    // Being in the graph is not enough: the picture must also reach the chosen renderer.
    EXPECT_TRUE(TDirectShowHelper::IsFilterPinConnected(Helper.FindVideoRenderer().Get(), pdInput)) << file;
    Helper.ClearGraph();
  }
}

TEST_F(Processors, SoundModelsReachTheAudioProcessorInItsUnits) {
  // Stored before the graph and the models are made, so the checks below see what each model
  // passes on by itself.
  Host.SetPref("Sound.Equalizer.Enabled", "1");
  Host.SetPref("Sound.Normalization.Enabled", "1");
  Host.SetPref("Sound.Normalization.MaxAmp", "7");
  Host.SetPref("Sound.Equalizer.Band5", "-25");
  Helper.BuildGraph();
  ComPtr<IAudioProcessor> control;
  ComPtr<IBaseFilter> processor = Helper.FindAudioProcessor();
  ASSERT_TRUE(processor);
  processor->QueryInterface(IID_IAudioProcessor, reinterpret_cast<void**>(control.GetAddressOf()));
  ASSERT_TRUE(control);
  const auto band = [&](int n) {
    // 99 is none of the expected values, so a call that fails and leaves it untouched is noticed.
    float dB = 99;
    control->GetEqualizerBand(n, &dB);
    return dB;
  };
  const auto amplify = [&] {
    float dB = 99;
    control->GetEqualizerAmplify(&dB);
    return dB;
  };
  const auto maxAmp = [&] {
    std::int32_t thousandths = 0;
    control->GetNormalizationMaxAmp(&thousandths);
    return thousandths;
  };

  // The normaliser's maximum goes over in thousandths.
  TDAModel normaliser(Helper);
  // Making the model is enough to pass on the stored value: 7 becomes 7 * 1000.
  EXPECT_EQ(maxAmp(), 7000);
  std::int32_t on = 0;
  control->GetNormalizationEnabled(&on);
  EXPECT_EQ(on, -1);
  normaliser.SetMaxAmp(3);
  EXPECT_EQ(maxAmp(), 3000);
  // The processor gets thousandths, but the preference keeps the model's own unit, 3.
  EXPECT_EQ(PrefsOrNone().ReadInteger("Sound.Normalization.MaxAmp"), 3);
  normaliser.SetEnabled(false);
  control->GetNormalizationEnabled(&on);
  EXPECT_EQ(on, 0);

  // Equalizer values are tenths of a decibel with the sign turned round (the
  // processor keeps them as factors: near is equal).
  TEQModel equalizer(Helper);
  EXPECT_TRUE(equalizer.Enabled);
  equalizer.Apply();
  // The stored -25 becomes +2.5 dB: divided by ten, with the sign turned.
  EXPECT_NEAR(band(5), 2.5f, 1e-4) << "the stored value";
  equalizer.SetBand(3, 60);
  EXPECT_NEAR(band(3), -6.0f, 1e-4);
  // The model gives back its own unit, 60, not the -6 dB it sent.
  EXPECT_EQ(equalizer.GetBand(3), 60);
  equalizer.SetAmplify(-15);
  EXPECT_NEAR(amplify(), 1.5f, 1e-4);
  equalizer.SetBand(12, 5);
  // Band 12 is not one the model keeps: the 5 is dropped and reading it gives 0.
  EXPECT_EQ(equalizer.GetBand(12), 0);
  equalizer.Reset();
  // Reset reaches the processor at once, without another Apply, for the bands and the
  // amplification alike.
  EXPECT_NEAR(band(3), 0.0f, 1e-4);
  EXPECT_NEAR(band(5), 0.0f, 1e-4);
  EXPECT_NEAR(amplify(), 0.0f, 1e-4);
  Helper.ClearGraph();
}

TEST_F(Processors, WithTheEqualizerOnAWavePlaysThroughTheAudioProcessorToItsEnd) {
  Host.SetPref("Sound.Equalizer.Enabled", "1");
  Helper.BuildGraph();
  TAdvancedGraphBuilder builder(Helper);
  ASSERT_TRUE(builder.Render(MediaFixture("tone.wav")));
  ComPtr<IBaseFilter> processor = Helper.FindAudioProcessor();
  ASSERT_TRUE(processor);
  // If a side is open, the message shows the whole graph as text, so the failure tells what was
  // connected instead.
  EXPECT_TRUE(BothSidesConnected(processor.Get())) << TDSGraphLogger().GraphAsText(Helper.Graph.Get());
  ComPtr<IAudioProcessor> control;
  processor->QueryInterface(IID_IAudioProcessor, reinterpret_cast<void**>(control.GetAddressOf()));
  ASSERT_TRUE(control);

  bool complete = false, tapped = false;
  // Set before Run, so the end of the short tone cannot be missed.
  Helper.OnComplete = [&](TDirectShowHelper*) { complete = true; };
  Helper.Run();
  EXPECT_TRUE(PumpUntil([&] {
    std::int32_t* samples = nullptr;
    std::int32_t count = 0;
    // Asks for samples on each turn of the pump until one call gives them. tapped then stays true,
    // so a later call without sound cannot undo it.
    tapped = tapped || control->GetSamples(&samples, &count) == S_OK;
    return complete;
  }));
  EXPECT_TRUE(tapped) << "the tap gave the sound while it played";
  Helper.ClearGraph();
}
