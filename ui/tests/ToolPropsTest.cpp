// The sound, video and subtitles windows and the information and chooser
// dialogs in-process on real Wine graphs: what a user's move of a control
// does to the graph, the models and the preferences.
#include "AdvGraphBuilder.h"
#include "AudioProps.h"
#include "FileModels.h"
#include "FilterChooser.h"
#include "GraphRender.h"
#include "Info.h"
#include "PlaybackTestHost.h"
#include "SubtitlesWnd.h"
#include "ToolRules.h"
#include "VideoProcessor.h"
#include "VideoProps.h"

#include <gtest/gtest.h>

#include <commctrl.h>

using namespace classlib;

namespace {

const CLSID CLSID_NullRendererFilter = {0xC1F400A4, 0x3F08, 0x11D3, {0x9F, 0x0B, 0x00, 0x60, 0x08, 0x03, 0x9E, 0x37}};

std::string ProcessorMedia(const std::string& name) { return testsupport::HostPath(PROCESSOR_FIXTURES_DIR "/" + name); }

// A core whose main volume bar stands at 100, with a model registry.
class TPropsCore : public TCoreServices {
public:
  // The core keeps a reference to the caller's alert list, so that list has to outlive it. The
  // fixture's Manager() dereferences ModelManager directly, which is why it is filled in here.
  explicit TPropsCore(std::vector<std::string>& alerts) : alerts_(alerts) { ModelManager = std::make_unique<TModelManager>(); }
  int GetVolume() override { return 100; }
  void Alert(const std::string& text) override { alerts_.push_back(text); }

private:
  std::vector<std::string>& alerts_;
};

// What a track bar does when the user drags it to a position.
void UserMoves(TTrackBar& bar, int position) {
  // TBM_SETPOS moves the thumb without telling the parent, so the scroll message that a drag would
  // cause has to follow. The position is set first, so a handler that asks the bar itself already
  // finds the new value.
  SendMessageA(bar.Handle(), TBM_SETPOS, TRUE, position);
  // The bar's handle in lParam lets the parent tell several bars apart. MAKEWPARAM keeps 16 bits
  // of the position: -60 travels as 65476 and is negative again only when read as a signed word.
  SendMessageA(GetParent(bar.Handle()), bar.Orientation() == trVertical ? WM_VSCROLL : WM_HSCROLL,
               MAKEWPARAM(TB_THUMBPOSITION, position), reinterpret_cast<LPARAM>(bar.Handle()));
}

class ToolProps : public testing::Test {
protected:
  // Host is declared before Helper, so the core stands when the helper is created. The
  // DirectShowHelper pointer takes ownership within the initializer; Helper merely refers to the
  // same object and is valid until the destructor resets that pointer.
  ToolProps() : Helper(*(DirectShowHelper = std::make_unique<TDirectShowHelper>())) {
    Host.SetPref("Video.VideoRenderer", "1");
    for (const char* line : {"Video.Zoom=Zoom", "Command.400=Sound settings", "Audio.Channel=Channel",
                             "Command.352=Subtitles settings", "Command.350=Load"})
      Host.core.LanguageManager->SetLine(line);
  }
  // The models go first, while the helper that CreateAudio was given still exists. After the reset
  // Helper refers to a destroyed object, so nothing may use it from there on.
  ~ToolProps() override {
    Models.Free();
    DirectShowHelper.reset();
  }
  void Render(const std::string& file) { RenderInto(Helper, file); }
  void PauseAndWait() { ::PauseAndWait(Helper); }
  TModelManager& Manager() { return *Host.core.ModelManager; }

  TTestCoreOf<TPropsCore> Host;
  TDirectShowHelper& Helper;
  TFileModels Models;
};

} // namespace

TEST_F(ToolProps, ChannelVolumeReachesTheRenderer) {
  Render(MediaFixture("tone.wav"));
  Models.CreateAudio(Helper);
  TfrAudioProps window(Manager(), [this] { return &Models; });
  window.Show();
  EXPECT_TRUE(window.tb[0].Enabled());
  EXPECT_FALSE(window.tb[1].Enabled()) << "one renderer: one channel";
  UserMoves(window.tb[0], 30); // the slider shows 100 - volume
  EXPECT_EQ(Manager().GetInt("App.AudioProps.Volume0"), 70);
  ComPtr<IBasicAudio> audio;
  ASSERT_EQ(S_OK, Helper.GetAudioRenderer(0)->QueryInterface(IID_IBasicAudio, reinterpret_cast<void**>(audio.GetAddressOf())));
  long volume = 0;
  audio->get_Volume(&volume);
  // IBasicAudio counts in hundredths of a decibel, with 0 as full volume, so a channel volume of
  // 70 under a main volume of 100 arrives as -12 dB.
  EXPECT_EQ(volume, -1200);
  Helper.ClearGraph();
}

TEST_F(ToolProps, TheFirstBandMoveIsStoredAndResetZeroesEverything) {
  Host.SetPref("Sound.Equalizer.Enabled", "1");
  Host.SetPref("Sound.Normalization.MaxAmp", "4");
  Render(MediaFixture("tone.wav"));
  Models.CreateAudio(Helper);
  ASSERT_TRUE(Models.EQ->Enabled);
  TfrAudioProps window(Manager(), [this] { return &Models; });
  window.Show();
  SendMessageA(window.Handle(), WM_ACTIVATE, WA_ACTIVE, 0);
  EXPECT_TRUE(window.tbEq[3].Enabled());
  // The slider mirrors the stored amplification around 10: its position is 10 - MaxAmp, so a
  // stored 4 shows as 6. The move to -10 below stores 10 - (-10) = 20.
  EXPECT_EQ(window.tbDynAmp.Position(), 6);
  UserMoves(window.tbEq[3], -60);
  EXPECT_EQ(Host.core.Prefs->ReadInteger("Sound.Equalizer.Band3"), -60) << "the first move after the start counts";
  UserMoves(window.tbAmplify, 30);
  UserMoves(window.tbDynAmp, -10);
  EXPECT_EQ(Host.core.Prefs->ReadInteger("Sound.Equalizer.Amplify"), 30);
  EXPECT_EQ(Host.core.Prefs->ReadInteger("Sound.Normalization.MaxAmp"), 20);

  // SendMessage returns after the click has been handled, so the preferences can be read at once.
  // All ten bands must read 0 although only band 3 was moved.
  SendMessageA(window.btEqReset.Handle(), BM_CLICK, 0, 0);
  for (int b = 0; b < 10; ++b) EXPECT_EQ(Host.core.Prefs->ReadInteger("Sound.Equalizer.Band" + std::to_string(b)), 0);
  EXPECT_EQ(Host.core.Prefs->ReadInteger("Sound.Equalizer.Amplify"), 0);
  EXPECT_EQ(Host.core.Prefs->ReadInteger("Sound.Normalization.MaxAmp"), 10);
  Helper.ClearGraph();
}

// No equalizer preference is set here, so the test relies on the equalizer being off by default.
// Normalization and its amplification slider are disabled along with the bands.
TEST_F(ToolProps, EqualizerOffDisablesItsControls) {
  Render(MediaFixture("tone.wav"));
  Models.CreateAudio(Helper);
  TfrAudioProps window(Manager(), [this] { return &Models; });
  window.Show();
  SendMessageA(window.Handle(), WM_ACTIVATE, WA_ACTIVE, 0);
  for (const TTrackBar& band : window.tbEq) EXPECT_FALSE(band.Enabled());
  EXPECT_FALSE(window.tbAmplify.Enabled());
  EXPECT_FALSE(window.btEqReset.Enabled());
  EXPECT_FALSE(window.cbNormalization.Enabled());
  EXPECT_FALSE(window.tbDynAmp.Enabled());
  Helper.ClearGraph();
}

TEST_F(ToolProps, ZoomSliderRewritesTheCaptionAndTheOSD) {
  Render(MediaFixture("video.avi"));
  Models.CreateVideo(Manager());
  TVideoPropsHost host;
  host.Helper = [this] { return &Helper; };
  host.VideoModel = [this] { return Models.Video.get(); };
  TfrVideoProps window(Manager(), host);
  window.Show();
  UserMoves(window.tbZx, 120);
  EXPECT_EQ(Manager().GetInt("App.VideoProps.ZoomY"), 120) << "a fixed aspect keeps both zooms equal";
  EXPECT_EQ(window.gbZoom.Caption(), " Zoom: 120% x 120% ");
  const auto osd = Host.OSD();
  ASSERT_FALSE(osd.empty());
  EXPECT_EQ(osd.back(), "120% x 120%");
  Helper.ClearGraph();
}

TEST_F(ToolProps, AspectRadiosFollowTheModelAndACustomRatioIsParsed) {
  Models.CreateVideo(Manager());
  TVideoPropsHost host;
  host.VideoModel = [this] { return Models.Video.get(); };
  TfrVideoProps window(Manager(), host);
  // The ratio picks the radio button: 0 and 0 mean the first, 16:9 the third, and a ratio without
  // a button of its own, such as 47:20, the fourth. With -1 and -1 no aspect is fixed: the box is
  // cleared, no button is checked and the first one is disabled.
  struct Case {
    int w, h;
    bool fixed, rb1, rb2, rb3, rb4;
  } cases[] = {{16, 9, true, false, false, true, false},
               {47, 20, true, false, false, false, true},
               {0, 0, true, true, false, false, false},
               {-1, -1, false, false, false, false, false}};
  for (const Case& c : cases) {
    Models.Video->AspectW = c.w;
    Models.Video->AspectH = c.h;
    window.LoadValues();
    EXPECT_EQ(window.cbAR.Checked(), c.fixed) << c.w;
    EXPECT_EQ(window.rb1.Enabled(), c.fixed) << c.w;
    EXPECT_EQ(window.rb1.Checked(), c.rb1) << c.w;
    EXPECT_EQ(window.rb2.Checked(), c.rb2) << c.w;
    EXPECT_EQ(window.rb3.Checked(), c.rb3) << c.w;
    EXPECT_EQ(window.rb4.Checked(), c.rb4) << c.w;
  }
  // The user picks the custom ratio "16:0": a height that is no positive
  // number keeps 1.
  window.cbAR.SetChecked(true);
  // The last row left the box cleared, hence it is checked again above. The caption must be set
  // before AspectClick, which takes the ratio from it.
  window.rb4.SetCaption("16:0");
  window.rb4.SetChecked(true);
  window.AspectClick();
  EXPECT_EQ(Models.Video->AspectW, 16);
  EXPECT_EQ(Models.Video->AspectH, 1);
}

// The own video processor turns the picture while the flip box is checked.
TEST_F(ToolProps, FlipTurnsTheGrabbedFrame) {
  Host.SetPref("Video.VideoProcessor", "1");
  Host.SetPref("Video.VideoRenderer", "3");
  Render(ProcessorMedia("yuy2.avi"));
  TVideoPropsHost host;
  host.Helper = [this] { return &Helper; };
  TfrVideoProps window(Manager(), host);
  window.LoadValues();
  ASSERT_TRUE(window.cbVFlip.Enabled()) << Helper.GetColorInterface();
  TVideoSettings* settings = Helper.GetVideoProcessorSettings();
  ASSERT_NE(settings, nullptr);
  window.cbVFlip.SetChecked(true);
  window.FlipClick();
  EXPECT_EQ(settings->Flip, 1);
  // Slider positions are not kernel numbers: 3 gives 0 and 0 gives 1, while 7 stays 7, just as
  // KernelForPosition maps them.
  for (int position : {3, 0, 7}) {
    window.tbEffect.SetPosition(position);
    window.EffectChange();
    EXPECT_EQ(settings->Kernel, position == 3 ? 0 : position == 0 ? 1 : 7);
  }
  Helper.ClearGraph();
}

TEST_F(ToolProps, SubtitleSlotsShowTheirFileAndTheTypedShift) {
  // Both title models exist before the window, the shift models do not. A slot without a shift
  // model has its field disabled; the first slot's field becomes usable when Shift0 is registered
  // below, which the window has to notice while it is open.
  Manager().Register("App.Subs.Title0", std::make_unique<TStringModel>(""));
  Manager().Register("App.Subs.Title1", std::make_unique<TStringModel>(""));
  TSubtitlesHost host;
  host.HasVideo = [] { return false; };
  host.DecimalSeparator = [] { return ','; };
  TfrSubtitles window(Manager(), host);
  window.Show();
  EXPECT_EQ(window.gbSubs[0].Caption(), "       1: ");
  EXPECT_EQ(window.gbSubs[1].Caption(), "       2: ");
  EXPECT_FALSE(window.bbReset[0].Enabled());
  EXPECT_FALSE(window.edShift[1].Enabled());
  EXPECT_FALSE(window.pnPrv[0].Enabled());

  Manager().SetString("App.Subs.Title0", "film.srt");
  Manager().Register("App.Subs.Shift0", std::make_unique<TSInt32Model>(0));
  EXPECT_EQ(window.gbSubs[0].Caption(), "       1: film.srt");
  EXPECT_TRUE(window.edShift[0].Enabled());
  struct Case {
    int tenths;
    const char* text;
  } shown[] = {{-25, "-2,5"}, {0, "+0,0"}, {30, "+3,0"}};
  for (const Case& c : shown) {
    Manager().SetInt("App.Subs.Shift0", c.tenths);
    EXPECT_EQ(window.edShift[0].Text(), c.text);
  }
  // From here on the typed text drives the model. 1,25 is 12.5 tenths and gives 12; 1e12 is
  // accepted as a number and limited to 3000; abc is no number and leaves the last value standing.
  window.edShift[0].SetText("1,25");
  EXPECT_EQ(Manager().GetInt("App.Subs.Shift0"), 12);
  window.edShift[0].SetText("1e12");
  EXPECT_EQ(Manager().GetInt("App.Subs.Shift0"), 3000);
  window.edShift[0].SetText("abc");
  EXPECT_EQ(Manager().GetInt("App.Subs.Shift0"), 3000);

  SendMessageA(window.Handle(), WM_ACTIVATE, WA_ACTIVE, 0);
  EXPECT_FALSE(window.btLoad[0].Enabled()) << "media without video";
  EXPECT_EQ(window.Caption(), "Subtitles settings");
}

TEST_F(ToolProps, InformationRowsAndTheirCopy) {
  TfrInfo info;
  info.SetInfo("Codec: DivX: 5\r\nSize: 12 MB\r\nTitle");
  ASSERT_EQ(info.sgInfo.RowCount(), 3);
  EXPECT_EQ(info.sgInfo.Cells(0, 0), "Codec");
  EXPECT_EQ(info.sgInfo.Cells(1, 0), "DivX: 5");
  EXPECT_EQ(info.sgInfo.Cells(0, 2), "Title");
  EXPECT_EQ(info.sgInfo.Cells(1, 2), "");
  info.sgInfo.SetRow(1);
  EXPECT_EQ(info.CopyText(), "12 MB\r\n");
  // The grid keeps one row for an empty text, although SplitInfo returns none.
  info.SetInfo("");
  EXPECT_EQ(info.sgInfo.RowCount(), 1);
}

// Wine's legacy category: the null renderer is offered, the platform's own
// video renderer is not; every close takes the selected row.
TEST_F(ToolProps, ChooserListsTheRegisteredFiltersButThePlatformsOwn) {
  CoInitialize(nullptr);
  TfrFilter chooser;
  chooser.Prepare();
  const auto& items = chooser.lbFilters.Items();
  auto has = [&](const std::string& part) {
    return std::any_of(items.begin(), items.end(), [&](const std::string& i) { return i.find(part) != std::string::npos; });
  };
  EXPECT_TRUE(has("{C1F400A4-3F08-11D3-9F0B-006008039E37}")) << "Null Renderer";
  EXPECT_FALSE(has("{70E102B0-5556-11CE-97C0-00AA0055595A}")) << "Video Renderer";
  EXPECT_TRUE(std::is_sorted(items.begin(), items.end(),
                             [](const std::string& a, const std::string& b) { return CompareText(a, b) < 0; }));
  // A class id in braces takes 38 characters: 32 hex digits, 4 hyphens and 2 braces. The name in
  // front varies in length, so the id is cut from the end.
  for (const std::string& item : items) EXPECT_TRUE(tools::IsGuidText(item.substr(item.size() - 38))) << item;

  ASSERT_TRUE(has("{C1F400A4-3F08-11D3-9F0B-006008039E37}"));
  const int row = chooser.lbFilters.IndexOf(*std::find_if(items.begin(), items.end(), [](const std::string& i) {
    return i.find("{C1F400A4-3F08-11D3-9F0B-006008039E37}") != std::string::npos;
  }));
  chooser.lbFilters.SetItemIndex(row);
  // ShowModal does not return until the dialog closes, so the message is posted beforehand and
  // waits in the queue for the modal loop.
  PostMessageA(chooser.Handle(), WM_CLOSE, 0, 0);
  EXPECT_EQ(chooser.ShowModal(), mrCancel);
  EXPECT_EQ(chooser.ChosenClsid(), CLSID_NullRendererFilter) << "taken on Cancel too";

  chooser.Prepare();
  // With no row selected, OK yields the all-zero GUID; the null renderer chosen in the first round
  // must not linger.
  chooser.lbFilters.SetItemIndex(-1);
  PostMessageA(chooser.btOK.Handle(), BM_CLICK, 0, 0);
  EXPECT_EQ(chooser.ShowModal(), mrOk);
  EXPECT_EQ(chooser.ChosenClsid(), GUID{});
  CoUninitialize();
}
