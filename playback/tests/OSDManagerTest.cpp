// The OSD painter's markup in real GDI bitmaps, and the OSD manager: the
// information text's countdown, the subtitle lines, the choice between the
// main window's panels and the frames, and its pictures drawn into the
// frames of a real graph with the video processor.
#include "OSDManager.h"

#include "DShowHlp.h"
#include "PlaybackTestHost.h"
#include "ProcessorGraph.h"
#include "SubVoice.h"
#include "Subtitles.h"
#include "TestWaits.h"
#include "VideoProcessor.h"
#include "YUY2Passes.h"

#include <gtest/gtest.h>

#include <set>

using namespace classlib;

namespace {

// Checks how OSD text becomes pixels and where it goes. The painter and the manager's bitmaps are
// compared with widths and colours measured through GDI, so no font metrics are written down. The
// manager gets its surroundings through an environment of callbacks, with fake panels that record
// its calls. A text goes to a panel, or, with "OSD.WithVideo" on and the video processor in
// Helper.Graph, into the processor's list of pictures, which it draws into the frames. The voice
// clip player is tested last, with a helper of its own.
TFont TestFont(TColor colour, TFontStyles style = 0) {
  TFont font;
  font.Name = "Tahoma";
  font.Height = -11;
  font.Color = colour;
  font.Style = style;
  return font;
}

// The width of a text in a style, as GDI measures it.
int Width(const std::string& text, TFontStyles style) {
  // Needed only for its canvas; the text is measured, not drawn.
  TBitmap bitmap(10, 10);
  bitmap.Canvas().Font = TestFont(clBlack, style);
  return bitmap.Canvas().TextWidth(text);
}

// The distinct colours of a picture, so count gives 0 or 1 however many pixels have the colour.
// The cast is there because Canvas() is not const; pixels are only read.
std::set<TColor> Colours(const TBitmap& bitmap) {
  std::set<TColor> colours;
  for (int y = 0; y < bitmap.Height(); ++y)
    for (int x = 0; x < bitmap.Width(); ++x) colours.insert(const_cast<TBitmap&>(bitmap).Canvas().Pixel(x, y));
  return colours;
}

TEST(OSDPainter, DrawsStyleRunsOnTheKeyColour) {
  TOSDPainter painter;
  EXPECT_EQ(painter.WorkBitmap.Height(), 200);
  auto picture = painter.Paint("a<b>b</B>c", TestFont(clYellow));
  // The tags work in either case and take no room: the width is a plain "a", a bold "b" and a
  // plain "c".
  EXPECT_EQ(picture->Width(), Width("a", 0) + Width("b", fsBold) + Width("c", 0));
  EXPECT_EQ(picture->Height(), painter.WorkBitmap.Canvas().TextHeight("a<b>b</B>c"));
  EXPECT_EQ(Colours(*picture).count(OSDKeyColor), 1u);
  EXPECT_EQ(Colours(*picture).count(clYellow), 1u);
  EXPECT_EQ(painter.Style, 0);

  // Other tags are text; a bold font is drawn upright without "<B>".
  EXPECT_EQ(painter.Paint("<S>x</S>", TestFont(clYellow))->Width(), Width("<S>x</S>", 0));
  // The width equals that of the plain style, so the font's own bold is ignored and only the
  // markup switches it on.
  EXPECT_EQ(painter.Paint("wwww", TestFont(clYellow, fsBold))->Width(), Width("wwww", 0));
  EXPECT_EQ(painter.Paint("<B>wwww", TestFont(clYellow))->Width(), Width("wwww", fsBold));
  // That "<B>" was never closed: the next call starts bold.
  EXPECT_EQ(painter.Style, osdBold);
  EXPECT_EQ(painter.Paint("wwww", TestFont(clYellow))->Width(), Width("wwww", fsBold));
  // Closes the bold left open above, as Style is kept between calls.
  painter.Paint("</b>", TestFont(clYellow));
  EXPECT_EQ(painter.Paint("", TestFont(clYellow))->Width(), 0);
  // A line wider than the screen is cut to the work bitmap.
  EXPECT_EQ(painter.Paint(std::string(1000, 'W'), TestFont(clYellow))->Width(), painter.WorkBitmap.Width());
}

// Records what the manager asks of the panels, in order, and shows nothing. The information layer
// gets an aqua font and the others yellow, so the colour in a picture tells whose font was used.
class TFakePanels : public IOSDPanels {
public:
  void ShowPanelText(TOSDLayerId layer, const std::string& text) override {
    shown.emplace_back(layer, text);
  }
  void HidePanel(TOSDLayerId layer) override { hidden.push_back(layer); }
  TFont PanelFont(TOSDLayerId layer) override {
    return TestFont(layer == TOSDLayerId::Info ? clAqua : clYellow);
  }
  TOSDPlace InfoPlace() override { return TOSDPlace::Centre; }
  void ShowSubtitlesLoaded(bool loaded) override { this->loaded.push_back(loaded); }

  std::vector<std::pair<TOSDLayerId, std::string>> shown;
  std::vector<TOSDLayerId> hidden;
  std::vector<bool> loaded;
};

class OSDManager : public ::testing::Test {
protected:
  // The fixture creates the helper for each test, so COM has to be ready on this thread before the
  // first one.
  static void SetUpTestSuite() { CoInitializeEx(nullptr, COINIT_MULTITHREADED); }
  OSDManager() : Helper(*(DirectShowHelper = std::make_unique<TDirectShowHelper>())) {
    Host.SetPref("OSD.Info.Show", "1");
    Host.SetPref("OSD.Info.Duration", "3");
    TSubtitleEnvironment env;
    env.Models = &Models;
    env.Prefs = [] { return PrefsOrNone(); };
    Subs = std::make_unique<TSubtitlesModel>(env);
    TOSDEnvironment osd;
    osd.Panels = &Panels;
    // Asked at call time, so a test can take the subtitles away and give them back by changing
    // withSubtitles.
    osd.Subtitles = [this] { return withSubtitles ? Subs.get() : nullptr; };
    osd.Helper = [this] { return &Helper; };
    osd.HasPlayer = [] { return false; };
    Manager = std::make_unique<TOSDManager>(osd);
    // Set by hand, as no graph is built here. 64 x 48 is also the frame size of yuy2.avi, which
    // the frame tests rely on.
    Helper.VideoWidth = 64;
    Helper.VideoHeight = 48;
  }
  ~OSDManager() override {
    // The manager goes first, since its callbacks use the subtitles, the panels and the helper.
    // The graph a test lent to the helper is let go before the helper itself.
    Manager.reset();
    Helper.Graph.Reset();
    DirectShowHelper.reset();
  }

  TTestCore Host;
  TDirectShowHelper& Helper;
  TModelManager Models;
  std::unique_ptr<TSubtitlesModel> Subs;
  TFakePanels Panels;
  std::unique_ptr<TOSDManager> Manager;
  bool withSubtitles = true;
  testsupport::TTempDir dir{"osd_manager"};
};

TEST_F(OSDManager, TheInformationTextCountsDownInTicks) {
  Manager->ShowInfo("Seek: 0:01:05");
  ASSERT_EQ(Panels.shown.size(), 1u);
  EXPECT_EQ(Panels.shown[0], std::make_pair(TOSDLayerId::Info, std::string("Seek: 0:01:05")));
  // A duration of 3 lasts 30 ticks. After 20 ticks the same text starts the count again, so it
  // survives 29 more and goes with the 30th; without the restart it would have gone after 10.
  for (int i = 0; i < 20; ++i) Manager->Tick();
  Manager->ShowInfo("Seek: 0:01:05"); // an equal text starts the countdown again
  for (int i = 0; i < 29; ++i) Manager->Tick();
  EXPECT_EQ(Manager->Text(TOSDLayerId::Info), "Seek: 0:01:05");
  EXPECT_EQ(Panels.shown.size(), 1u) << "an equal text is not given again";
  Manager->Tick();
  EXPECT_EQ(Manager->Text(TOSDLayerId::Info), "");
  EXPECT_EQ(Panels.shown.back(), std::make_pair(TOSDLayerId::Info, std::string()));

  Host.SetPref("OSD.Info.Duration", "0");
  Manager->ShowInfo("gone at once");
  EXPECT_EQ(Manager->Text(TOSDLayerId::Info), "");
  Host.SetPref("OSD.Info.Duration", "3");
  Host.SetPref("OSD.Info.Show", "0");
  Manager->ShowInfo("not shown");
  EXPECT_EQ(Manager->Text(TOSDLayerId::Info), "");
  // Still the first text and its clearing: neither a duration of 0 nor "OSD.Info.Show" off lets a
  // text reach the panel.
  EXPECT_EQ(Panels.shown.size(), 2u);
}

TEST_F(OSDManager, TicksFollowTheSubtitleSlots) {
  // Without a subtitles model a tick reports nothing; with one whose slots are empty it reports
  // false.
  withSubtitles = false;
  Manager->Tick();
  EXPECT_TRUE(Panels.loaded.empty());
  withSubtitles = true;
  Manager->Tick();
  EXPECT_EQ(Panels.loaded, std::vector<bool>{false});
  EXPECT_TRUE(Panels.shown.empty());

  // The line starts at zero because nothing plays here: the ticks find it at position 0.
  testsupport::WriteFile(dir / "a.srt", "1\n00:00:00,000 --> 00:00:01,000\nAt zero\n\n");
  Subs->Slot1->LoadFromFile(dir / "a.srt");
  Manager->Tick();
  Manager->Tick();
  EXPECT_EQ(Panels.loaded.back(), true);
  ASSERT_EQ(Panels.shown.size(), 1u) << "the same line is given once";
  // Slot1 feeds the layer Subtitle2, and the text arrives with its line end.
  EXPECT_EQ(Panels.shown[0], std::make_pair(TOSDLayerId::Subtitle2, std::string("At zero\r\n")));
  // Switching the slot off clears its panel at the next tick, though the file stays loaded.
  Models.SetInt("App.Subs.Enabled1", 0);
  Manager->Tick();
  EXPECT_EQ(Panels.shown.back(), std::make_pair(TOSDLayerId::Subtitle2, std::string()));
}

TEST_F(OSDManager, TextBitmapsStackOutlinedLinesNoTallerThanTheVideo) {
  auto one = Manager->TextToBitmap("One");
  ASSERT_FALSE(one->Empty());
  EXPECT_EQ(one->Width(), 64);
  // The height of one line, used as the unit for the checks below.
  const int line = one->Height();
  const std::set<TColor> colours = Colours(*one);
  EXPECT_EQ(colours.count(OSDKeyColor), 1u);
  EXPECT_EQ(colours.count(clBlack), 1u) << "the outline";
  EXPECT_EQ(colours.count(clAqua), 1u) << "the information panel's font colour";
  EXPECT_EQ(Manager->TextToBitmap("One\r\nTwo")->Height(), 2 * line) << "the CR is trimmed away";
  std::string bars;
  for (int i = 0; i < 100000; ++i) bars += "x|\n";
  // Integer division keeps whole lines only: with a line of 13 pixels, 48 / 13 is 3 and the bitmap
  // is 39 high. The huge input also shows that the height does not grow with the text.
  EXPECT_EQ(Manager->TextToBitmap(bars)->Height(), 48 / line * line);
  // With no video width there is nothing to fit the text to, and the bitmap comes back empty.
  Helper.VideoWidth = 0;
  EXPECT_TRUE(Manager->TextToBitmap("One")->Empty());
}

// A message wider than the video wraps and shortens its path, so nothing of
// it is cut at the frame's edges.
TEST_F(OSDManager, TextWiderThanTheVideoFitsBetweenItsEdges) {
  Helper.VideoWidth = 160;
  Helper.VideoHeight = 120;
  const int line = Manager->TextToBitmap("One")->Height();
  auto bitmap = Manager->TextToBitmap(
      "Nothing that can be played was found in \"C:\\Users\\someone\\Desktop\\2e1\\media\\plain_list.m3u\".");
  ASSERT_FALSE(bitmap->Empty());
  EXPECT_GE(bitmap->Height(), 3 * line);
  // Looks down the three outermost columns on each side. A letter or outline pixel there would
  // mean that the text touches the edge.
  for (int y = 0; y < bitmap->Height(); ++y)
    for (int x : {0, 1, 2, bitmap->Width() - 3, bitmap->Width() - 2, bitmap->Width() - 1})
      ASSERT_EQ(bitmap->Canvas().Pixel(x, y), OSDKeyColor) << x << ", " << y;
}

TEST_F(OSDManager, WithVideoTheTextsAreDrawnIntoTheFrames) {
  Host.SetPref("OSD.WithVideo", "1");
  // Without the video processor in the graph the panels show the texts.
  Manager->SetInfoText("Panel");
  ASSERT_EQ(Panels.shown.size(), 1u);

  ComPtr<IBaseFilter> processor = TVideoProcessor::Create();
  processor_test::TestGraph g(MEDIATYPE_Video);
  ComPtr<IBaseFilter> splitter = g.AddFile("yuy2.avi", CLSID_AviSplitter);
  g.graph->AddFilter(processor.Get(), L"Video Processor");
  ASSERT_EQ(S_OK, g.Connect(splitter.Get(), processor.Get()));
  ASSERT_EQ(S_OK, g.Finish(processor.Get()));
  g.WithoutClock();
  // From here the manager can find the processor through the helper, so the texts below go into
  // the frames; "Panel" above came too early for that.
  Helper.Graph = g.graph;

  Subs->Slot0->VPos = 0; // the bottom
  Manager->ShowInfo("Top");
  Manager->SetSubtitleText1("Low");
  // The repeat must do nothing: Subtitle1 appears once in the hidden list below, and once in the
  // processor's items.
  Manager->SetSubtitleText1("Low");
  EXPECT_EQ(Panels.shown.size(), 1u) << "no panel shows";
  EXPECT_EQ(Panels.hidden, (std::vector<TOSDLayerId>{TOSDLayerId::Info, TOSDLayerId::Subtitle1}));
  TVideoSettings* settings = Helper.GetVideoProcessorSettings();
  ASSERT_NE(settings, nullptr);
  ASSERT_EQ(Manager->VideoSettings, settings);
  // These pointers belong to the manager's current pictures, so they are used only until the texts
  // change.
  const TYVImage* info = Manager->Image(TOSDLayerId::Info);
  const TYVImage* low = Manager->Image(TOSDLayerId::Subtitle1);
  ASSERT_TRUE(info && low);
  ASSERT_EQ(settings->OSD->Items.size(), 2u);
  EXPECT_EQ(settings->OSD->Items[0].Image.get(), info);
  EXPECT_EQ(settings->OSD->Items[0].X, 1);
  EXPECT_EQ(settings->OSD->Items[0].Y, 0);
  EXPECT_EQ(settings->OSD->Items[1].Image.get(), low);
  EXPECT_EQ(settings->OSD->Items[1].Y, 48 - low->Height) << "position 0: the line's bottom at the frame's bottom";

  ASSERT_TRUE(g.RunToEnd());
  const std::vector<processor_test::Bytes> frames = g.collector.Samples();
  const processor_test::Bytes raw = processor_test::ReadFixture("yuy2.yuv");
  // YUY2 takes two bytes a pixel, so a frame is 6144 bytes.
  constexpr std::size_t FrameBytes = 64 * 48 * 2;
  ASSERT_EQ(frames.size(), raw.size() / FrameBytes);
  for (std::size_t f = 0; f < frames.size(); ++f) {
    // The expected frame is the untouched source frame with the same two pictures drawn at the
    // same places, so each byte outside them must come through the graph unchanged.
    processor_test::Bytes want(raw.begin() + f * FrameBytes, raw.begin() + (f + 1) * FrameBytes);
    info->Draw(1, 0, want.data(), 64, 48);
    low->Draw(1, 48 - low->Height, want.data(), 64, 48);
    ASSERT_EQ(frames[f], want) << "frame " << f;
    // Without this, pictures that draw nothing would pass the comparison above.
    ASSERT_NE(frames[f], processor_test::Bytes(raw.begin() + f * FrameBytes, raw.begin() + (f + 1) * FrameBytes));
  }
  // The outline is dark, the letters bright.
  int dark = 0, bright = 0;
  // In YUY2 the brightness is in the even bytes, hence the step of 2. Zero bytes are not counted
  // as dark.
  for (std::size_t i = 0; i < low->Pixels.size(); i += 2) {
    dark += low->Pixels[i] > 0 && low->Pixels[i] < 40;
    bright += low->Pixels[i] > 150;
  }
  EXPECT_GT(dark, 10);
  EXPECT_GT(bright, 5);

  // An empty line leaves the list; with "OSD.WithVideo" off the next change
  // goes to a panel.
  Manager->SetSubtitleText1("");
  // The information text's picture stays.
  EXPECT_EQ(settings->OSD->Items.size(), 1u);
  Host.SetPref("OSD.WithVideo", "0");
  Manager->SetInfoText("Back");
  EXPECT_EQ(Panels.shown.back(), std::make_pair(TOSDLayerId::Info, std::string("Back")));
  // Lets go of the helper's reference before the test graph goes out of scope.
  Helper.Graph.Reset();
}

TEST_F(OSDManager, AGraphLeftBehindDrawsItsPicturesAfterTheManagerLetThemGo) {
  Host.SetPref("OSD.WithVideo", "1");
  ComPtr<IBaseFilter> processor = TVideoProcessor::Create();
  processor_test::TestGraph g(MEDIATYPE_Video);
  ComPtr<IBaseFilter> splitter = g.AddFile("yuy2.avi", CLSID_AviSplitter);
  g.graph->AddFilter(processor.Get(), L"Video Processor");
  ASSERT_EQ(S_OK, g.Connect(splitter.Get(), processor.Get()));
  Helper.Graph = g.graph;
  Manager->SetInfoText("Left behind");
  TVideoSettings* settings = Helper.GetVideoProcessorSettings();
  ASSERT_NE(settings, nullptr);
  ASSERT_EQ(settings->OSD->Items.size(), 1u);
  // A uniform grey YUY2 frame, so whatever Draw changes stands out. The list is drawn directly,
  // without running the graph.
  processor_test::Bytes drawn(64 * 48 * 2, 0x80);
  settings->OSD->Draw(drawn.data(), 64, 48);
  ASSERT_NE(drawn, processor_test::Bytes(64 * 48 * 2, 0x80));

  // The helper gives the graph up (its state change never completed): the
  // processor streams on while the manager replaces its text and is freed
  // at shutdown.
  Helper.Graph.Reset();
  // The helper has no graph now, so the new text must not reach the old processor's list.
  Manager->SetInfoText("Next");
  Manager.reset();
  processor_test::Bytes next(64 * 48 * 2, 0x80);
  // The settings are still valid because g and processor hold the filter. The manager is gone, so
  // the list's own Image pointers have to keep the pixels alive; the result must match the first
  // drawing byte for byte.
  settings->OSD->Draw(next.data(), 64, 48);
  EXPECT_EQ(next, drawn);
}

// The voice clips' own graph: a clip renders through a DirectSound
// renderer and plays when its line becomes current, once.
TEST(SubVoicePlayer, PlaysEachLinesClipOnce) {
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  TTestCore host;
  testsupport::TTempDir dir("sub_voice");
  std::filesystem::copy_file(testsupport::HostPath(MEDIA_FIXTURES_DIR "/tone.mp3"), dir / "0001.mp3");
  TDirectShowHelper helper;
  TSubVoicePlayer voice(helper, dir.Path() + "\\");
  ASSERT_TRUE(voice.Graph && voice.Control);
  // Lists the filters as bare addresses, without holding references. They serve to compare
  // identity: the same addresses in the same order mean that nothing was rendered anew.
  const auto filters = [&] {
    std::vector<IBaseFilter*> list;
    ComPtr<IEnumFilters> e;
    voice.Graph->EnumFilters(&e);
    for (ComPtr<IBaseFilter> f; e->Next(1, f.ReleaseAndGetAddressOf(), nullptr) == S_OK;) list.push_back(f.Get());
    return list;
  };
  voice.SetLine(1);
  const std::vector<IBaseFilter*> first = filters();
  EXPECT_TRUE(std::any_of(first.begin(), first.end(), [](IBaseFilter* f) {
    return TDirectShowHelper::GetFilterName(f) == "Default DirectSound Device";
  }));
  OAFilterState state = State_Stopped;
  // Starting may complete later, so GetState waits up to StepMs for the change before it reports
  // the state.
  voice.Control->GetState(testwaits::StepMs, &state);
  EXPECT_EQ(state, State_Running);
  voice.SetLine(1);
  EXPECT_EQ(filters(), first) << "the same line does not play again";
  voice.SetLine(2); // no clip: nothing happens
  EXPECT_EQ(filters(), first);
  EXPECT_EQ(voice.LastLine, 2);
  voice.SetLine(1);
  const std::vector<IBaseFilter*> again = filters();
  // Only the number is compared, since the new filters may have other addresses. Filters left from
  // the first playing would make it larger.
  EXPECT_EQ(again.size(), first.size()) << "the old filters were removed before the clip was rendered again";
  voice.Control->GetState(testwaits::StepMs, &state);
  EXPECT_EQ(state, State_Running);
}

} // namespace
