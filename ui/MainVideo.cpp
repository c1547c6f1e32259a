// The main window's video area: the renderer's picture placed in the video
// panel, the aspect and zoom texts, the information text and the OSD
// panels' fonts and places over the video.
#include "MainUnit.h"

#include "CoreServices.h"
#include "DShowHlp.h"
#include "FileModels.h"
#include "KnownFilters.h"
#include "MainRules.h"
#include "Player.h"
#include "Subtitles.h"
#include "SysUtils.h"
#include "SystemHelper.h"

#include <ctime>

using namespace classlib;

namespace {
TDirectShowHelper* Helper() { return DirectShowHelper.get(); }

void ShowOSD(const std::string& text) {
  if (Core) Core->ShowOSDText(text);
}

// The panel laid along the video panel: full width, at its top or, for the
// bottom alignments, with its height at its bottom.
void AlignToVideo(TOSDPanel& panel, const TWinControl& video) {
  if (panel.Align == 1 || panel.Align == 4 || panel.Align == 5)
    panel.SetBounds(video.Left(), video.Height() - panel.Height() - 1, video.Width(), panel.Height());
  else
    panel.SetBounds(video.Left(), video.Top() + 1, video.Width(), video.Height());
}
} // namespace

void TfrMain::HideLogo() {
  VideoPanelCtl.ShowPicture = false;
  VideoPanelCtl.Invalidate();
}

TVideoPropsModel* TfrMain::FileVideoModel() const {
  TFileModels* models = PlayerHost ? PlayerHost->GetFileModels() : nullptr;
  return models ? models->Video.get() : nullptr;
}

void TfrMain::MapVideoWindow() {
  TDirectShowHelper* helper = Helper();
  TVideoPropsModel* model = FileVideoModel();
  // A resize while a state change holds the graph is mapped once it is back.
  if (helper && helper->ChangingState()) helper->OnGraphBack = [this](TDirectShowHelper*) { MapVideoWindow(); };
  if (helper && helper->Graph && helper->HasVideo && helper->VideoWindow && model) {
    const TVideoRect r = model->GetVideoRect(VideoPanelCtl.Width(), VideoPanelCtl.Height());
    if (r.Right != 0 && r.Bottom != 0) {
      helper->VideoWindow->SetWindowPosition(r.Left, r.Top, r.Width(), r.Height());
      if (helper->IsFilterConnected(KnownVideoRenderers[vrEVR].CLSID)) {
        VideoPanelCtl.InnerPanel.SetBounds(r.Left, r.Top, r.Width(), r.Height());
        helper->SetVideoPosition(
            RECT{0, 0, VideoPanelCtl.InnerPanel.ClientWidth(), VideoPanelCtl.InnerPanel.ClientHeight()});
      } else {
        VideoPanelCtl.InnerPanel.SetBounds(0, 0, 0, 0);
      }
      VideoRect = TRect{r.Left, r.Top, r.Right, r.Bottom};
    }
  }
  ArrangeOSDPanels();
  if (PrefsOrNone().ReadBool("OSD.ShowSize") && helper && helper->HasVideo)
    ShowOSD(std::to_string(VideoPanelCtl.Width()) + "x" + std::to_string(VideoPanelCtl.Height()));
}

void TfrMain::RepaintVideo() {
  TDirectShowHelper* helper = Helper();
  if (!helper || !helper->VideoWindow || !helper->HasVideo || !VideoPanelCtl.HandleAllocated()) return;
  // The renderer's own paint first; a still picture is then drawn over it.
  RedrawWindow(VideoPanelCtl.Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  helper->RepaintVideo();
}

void TfrMain::SetAspectRatio(int x, int y) {
  TVideoPropsModel* model = FileVideoModel();
  if (!model) return;
  model->AspectW = x;
  model->AspectH = y;
  model->NotifyGeometry();
  const TAspectText text = AspectRatioText(x, y);
  ShowOSD(text.Key.empty() ? std::string() : LangText(text.Key) + text.Suffix);
}

void TfrMain::SetCustomAspectRatio() {
  const std::string text = PrefsOrNone().ReadString("Video.AspectRatioCustom");
  const std::size_t colon = text.find(':');
  if (colon == std::string::npos) return;
  std::int64_t x = 0, y = 0;
  if (TryStrToInt(Trim(text.substr(0, colon)), x) && TryStrToInt(Trim(text.substr(colon + 1)), y))
    SetAspectRatio(static_cast<int>(x), static_cast<int>(y));
}

void TfrMain::Zoom(int dx, int dy) {
  if (TVideoPropsModel* model = FileVideoModel()) model->ChangeZoom(dx, dy);
  if (!Core || !Core->ModelManager) return;
  char text[64];
  std::snprintf(text, sizeof text, "%d%% x %d%%", Core->ModelManager->GetInt("App.VideoProps.ZoomX"),
                Core->ModelManager->GetInt("App.VideoProps.ZoomY"));
  ShowOSD(text);
}

void TfrMain::ShowOSDInfo(const std::string& fileName) {
  TDirectShowHelper* helper = Helper();
  TPlayer* player = PlayerHost ? PlayerHost->GetPlayer() : nullptr;
  // A screen text: the template (a preference) and the names converted where
  // they are put in; the media information's values are screen texts.
  std::string text;
  if (player && helper) {
    text = AnsiToUtf8(PrefsOrNone().ReadText("OSD.InfoStr"));
    if (player->MediaInfo) text = player->MediaInfo->ReplaceOSDTags(text);
    const std::time_t now = std::time(nullptr);
    const std::tm* local = std::localtime(&now);
    char time[16];
    std::snprintf(time, sizeof time, "%.2d:%.2d", local ? local->tm_hour : 0, local ? local->tm_min : 0);
    text = StringReplaceAllText(text, "{TIME}", time);
    text = StringReplaceAllText(text, "{FILENAME}", AnsiToUtf8(ExtractFileName(fileName)));
    try {
      const std::int64_t position = helper->GetPosition();
      const std::int64_t duration = helper->GetDuration();
      text = StringReplaceAllText(text, "{POSITION}", TSystemHelper::FormatTime("{H}:{M}:{S}", position));
      text = StringReplaceAllText(text, "{REMAINS}", TSystemHelper::FormatTime("{H}:{M}:{S}", duration - position));
    } catch (const std::exception&) {
      // The two tags stay as they are.
    }
  } else {
    text = AnsiToUtf8(ExtractFileName(fileName));
  }
  if (PlayingURL && helper) text = AnsiToUtf8(helper->StreamTitle);
  ShowOSD(text);
}

void TfrMain::LoadOSDFonts() {
  const TXMLPrefs prefs = PrefsOrNone();
  const TFont subtitles = ReadFontKeys(prefs, "Subtitles", "Font");
  SubtitlePanel1.SetFont(subtitles);
  SubtitlePanel2.SetFont(subtitles);
  SubtitlePanel1.Repaint();
  SubtitlePanel2.Repaint();
  InfoPanel.SetFont(ReadFontKeys(prefs, "OSD.Info.Font", "Family"));
  // "OSD.Info.Pos" 1 ... 5: top centre, top right, bottom left, bottom
  // centre, bottom right; anything else top left.
  static constexpr std::uint8_t aligns[] = {2, 0, 3, 4, 1, 5};
  const int pos = prefs.ReadInteger("OSD.Info.Pos");
  InfoPanel.Align = pos >= 1 && pos <= 5 ? aligns[pos] : 2;
  InfoPanel.Repaint();
  ArrangeOSDPanels();
}

void TfrMain::LoadSubtitleFont() {
  TFont subtitles = ReadFontKeys(PrefsOrNone(), "Subtitles", "Font");
  subtitles.SetSize(2 * subtitles.Size());
  SubtitlePanel1.SetFont(subtitles);
  SubtitlePanel2.SetFont(subtitles);
  SubtitlePanel1.Repaint();
  SubtitlePanel2.Repaint();
}

void TfrMain::ArrangeOSDPanels() {
  const TWinControl& video = VideoPanelCtl;
  const bool full = IsFullScreen();
  if (!full || !hoverPanelsShown_ || pnControl.Visible() != lastControlVisible_) AlignToVideo(InfoPanel, video);
  // The subtitle positions (percent above the bottom) come from the
  // subtitles model; without it 5 for the first stream, 75 for the second.
  const TSubtitlesModel* subtitles = PlayerHost ? PlayerHost->GetSubtitlesModel() : nullptr;
  for (auto [panel, position] : {std::pair{&SubtitlePanel2, subtitles ? subtitles->Slot1->VPos : 75},
                                 std::pair{&SubtitlePanel1, subtitles ? subtitles->Slot0->VPos : 5}}) {
    const TSubtitlePlace place = SubtitlePlace(100 - position, video.Top(), video.Height(), panel->Height());
    panel->Align = place.Align;
    panel->SetBounds(video.Left(), place.Top, video.Width(), panel->Height());
  }
  if (InfoPanel.Align == 1 || InfoPanel.Align == 4 || InfoPanel.Align == 5) {
    const int bottom = hoverPanelsShown_ ? (pnControl.Visible() ? pnControl.Top() : Height()) : video.Height();
    InfoPanel.SetTop(bottom - InfoPanel.Height());
  } else if (hoverPanelsShown_ && CaptionBar.Visible()) {
    InfoPanel.SetTop(CaptionBar.Height());
  }
  if (hoverPanelsShown_)
    for (TOSDPanel* panel : {&SubtitlePanel1, &SubtitlePanel2}) {
      if (pnControl.Visible() && panel->Top() + panel->Height() > pnControl.Top())
        panel->SetTop(pnControl.Top() - panel->Height());
      if (CaptionBar.Visible() && panel->Top() < CaptionBar.Top() + CaptionBar.Height())
        panel->SetTop(CaptionBar.Top() + CaptionBar.Height());
    }
  // Above the video panel, whose renderer window would paint over them.
  for (TOSDPanel* panel : {&InfoPanel, &SubtitlePanel1, &SubtitlePanel2}) panel->BringToFront();
  lastControlVisible_ = pnControl.Visible();
  if (BrandBorder) Invalidate();
}
