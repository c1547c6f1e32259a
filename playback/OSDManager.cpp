/*
 * Keeps the texts of three layers and brings each change to the screen. Texts come in through
 * ShowInfo, the setters and Tick, and all pass through SetLayerText, which either hands the text
 * to a main-window panel or renders it and gives the video processor a new list of pictures.
 * UseVideoOSD makes that choice anew at each change and sets VideoSettings. PushLayers relies on
 * that pointer, so it must run only after UseVideoOSD has returned true, and inside a
 * TOSDWriteScope.
 */
#include "OSDManager.h"

#include "CoreServices.h"
#include "DShowHlp.h"
#include "Subtitles.h"
#include "SysUtils.h"
#include "YUY2Passes.h"

#include <exception>
#include <vector>

using namespace classlib;

namespace {
// Holds the in-video list for writing.
class TOSDWriteScope {
public:
  explicit TOSDWriteScope(TYVOSD& osd) : osd_(osd) { osd_.BeginWrite(); }
  // Runs also when rendering throws, so the list does not stay held.
  ~TOSDWriteScope() { osd_.EndWrite(); }
  TOSDWriteScope(const TOSDWriteScope&) = delete;
  TOSDWriteScope& operator=(const TOSDWriteScope&) = delete;

private:
  TYVOSD& osd_;
};
} // namespace

std::unique_ptr<TYVImage> ImageFromBitmap(const TYVImageCreator& creator, const TBitmap& bitmap, TColor transparent) {
  if (bitmap.Empty()) return nullptr;
  const int w = bitmap.Width(), h = bitmap.Height();
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * h);
  for (int row = 0; row < h; ++row) {
    const std::uint8_t* line = bitmap.ScanLine(row);
    const int step = bitmap.PixelFormat() == pf32bit ? 4 : 3;
    for (int x = 0; x < w; ++x, line += step)
      pixels[static_cast<std::size_t>(row) * w + x] = line[0] | (line[1] << 8) | (line[2] << 16);
  }
  const COLORREF key = ColorToRGB(transparent);
  // COLORREF has red in its lowest byte, the pixels above have blue there. The swap turns pure
  // red, 0x0000FF, into 0xFF0000; without it the key would miss its pixels.
  const std::uint32_t keyPixel = GetBValue(key) | (GetGValue(key) << 8) | (GetRValue(key) << 16);
  return creator.CreateImage(pixels.data(), w, h, keyPixel);
}

TOSDManager::TOSDManager(TOSDEnvironment environment) : env_(std::move(environment)) {}

TOSDManager::~TOSDManager() = default;

void TOSDManager::ShowInfo(const std::string& text) {
  const TXMLPrefs prefs = PrefsOrNone();
  if (!prefs.ReadBool("OSD.Info.Show")) return;
  // Seconds become 100-ms ticks: 3 gives 30. With 0 the text is cleared at once; a negative value
  // never counts down, so the text stays until another replaces it.
  InfoCountdown = prefs.ReadInteger("OSD.Info.Duration") * 10;
  SetInfoText(InfoCountdown != 0 ? text : std::string());
}

bool TOSDManager::UseVideoOSD() {
  // Cleared first, so that an early return leaves no pointer from an earlier graph.
  VideoSettings = nullptr;
  if (!PrefsOrNone().ReadBool("OSD.WithVideo")) return false;
  if (TDirectShowHelper* helper = Helper()) VideoSettings = helper->GetVideoProcessorSettings();
  return VideoSettings && VideoSettings->OSD;
}

void TOSDManager::SetLayerText(TOSDLayerId layer, const std::string& text) {
  TLayer& l = layers_[Slot(layer)];
  // Tick sets the subtitle texts ten times a second; without this test each call would render them
  // again.
  if (text == l.Text) return;
  l.Text = text;
  if (UseVideoOSD()) {
    // The panel may still show a text from before drawing into the video was on.
    if (env_.Panels) env_.Panels->HidePanel(layer);
    // TextToBitmap takes its font from current_, so this has to precede MakePicture.
    current_ = layer;
    TOSDWriteScope scope(*VideoSettings->OSD);
    MakePicture(layer);
    PushLayers();
  } else if (env_.Panels) {
    env_.Panels->ShowPanelText(layer, text);
  }
}

void TOSDManager::MakePicture(TOSDLayerId layer) {
  TLayer& l = layers_[Slot(layer)];
  l.Image.reset();
  l.X = 1;
  l.Y = 0;
  const std::unique_ptr<TBitmap> bitmap = TextToBitmap(l.Text);
  l.Image = ImageFromBitmap(ImageCreator, *bitmap, OSDKeyColor);
  if (layer == TOSDLayerId::Info || !l.Image) return;
  TSubtitlesModel* subs = env_.Subtitles ? env_.Subtitles() : nullptr;
  const std::int32_t p = subs ? (layer == TOSDLayerId::Subtitle1 ? subs->Slot0->VPos : subs->Slot1->VPos) : 0;
  TDirectShowHelper* helper = Helper();
  // In a video 480 high, a picture 40 high gets Y = 480 - 40 - 48 = 392 at position 10, and 20 *
  // 480 / 100 = 96 at position 80.
  l.Y = SubtitleY(p, helper ? helper->VideoHeight : 0, l.Image->Height);
}

void TOSDManager::PushLayers() {
  std::vector<TYVOSDItem> items;
  for (const TLayer& l : layers_)
    if (!l.Text.empty() && l.Image) items.push_back({l.X, l.Y, l.Image});
  // The whole list is replaced; layers that did not change lend their existing pictures again.
  VideoSettings->OSD->Items = std::move(items);
}

std::unique_ptr<TBitmap> TOSDManager::TextToBitmap(const std::string& text) {
  TDirectShowHelper* helper = Helper();
  const int width = helper ? helper->VideoWidth : 0;
  const int limit = helper ? helper->VideoHeight : 0;
  // Without a video size the bitmap is empty, ImageFromBitmap then gives nil, and PushLayers skips
  // the layer.
  if (width <= 0 || limit <= 0) return std::make_unique<TBitmap>();
  const TFont font = env_.Panels ? env_.Panels->PanelFont(current_) : TFont();
  const TOSDPlace place = env_.Panels ? env_.Panels->InfoPlace() : TOSDPlace::Left;

  struct TLine {
    std::unique_ptr<TBitmap> Outline, Face;
    int X, Y;
  };
  TFont black = font;
  black.Color = clBlack;
  // A line wider than the video wraps, or shortens a long word (a path) in
  // its middle, so that the whole sentence shows.
  const int room = width - 10;
  const auto measure = [&](const std::string& s) {
    // DrawMarkup changes Style as it meets tags. Fitting measures the same text many times, so the
    // style is put back each time and only painting carries it on.
    const std::uint8_t style = Painter.Style;
    const int w = Painter.DrawMarkup(s, black).cx;
    Painter.Style = style;
    return w;
  };
  std::vector<std::string> texts;
  TOSDLineCutter cutter(text);
  for (std::string line; cutter.Next(line);) {
    // A video 10 pixels wide or less leaves nothing to fit into, so its lines go uncut.
    if (room <= 0) texts.push_back(std::move(line));
    else
      for (std::string& piece : FitOSDLine(line, room, measure)) texts.push_back(std::move(piece));
  }
  std::vector<TLine> lines;
  int height = 0;
  for (const std::string& line : texts) {
    auto outline = Painter.Paint(line, black);
    const int h = outline->Height();
    // Lines below the video's bottom are left out.
    if (height + h + 4 > limit) break;
    const int x = OSDLineX(place, width, outline->Width());
    lines.push_back({std::move(outline), Painter.Paint(line, font), x, height});
    height += h + 4;
  }
  auto bitmap = std::make_unique<TBitmap>(width, height);
  if (bitmap->Empty()) return bitmap;
  TCanvas& canvas = bitmap->Canvas();
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = OSDKeyColor;
  canvas.FillRect(Bounds(0, 0, width, height));
  for (TLine& line : lines) {
    for (TBitmap* picture : {line.Outline.get(), line.Face.get()}) {
      picture->Transparent = true;
      picture->TransparentColor = OSDKeyColor;
    }
    const int x = line.X, y0 = line.Y;
    // Four black copies, left, right, below and above, surround the face drawn at y0 + 2. The
    // largest offset, 3, stays within the 4 extra rows that each line was given.
    for (const auto& [dx, dy] : {std::pair{-1, 2}, std::pair{1, 2}, std::pair{0, 3}, std::pair{0, 1}})
      canvas.Draw(x + dx, y0 + dy, *line.Outline);
    canvas.Draw(x, y0 + 2, *line.Face);
  }
  bitmap->Transparent = true;
  bitmap->TransparentColor = OSDKeyColor;
  return bitmap;
}

void TOSDManager::Tick() {
  // Only the step from 1 to 0 clears the text, so one set while no countdown runs stays.
  if (InfoCountdown > 0 && --InfoCountdown == 0) SetInfoText("");
  TSubtitlesModel* subs = env_.Subtitles ? env_.Subtitles() : nullptr;
  if (!subs) {
    SetSubtitleText1("");
    SetSubtitleText2("");
    return;
  }
  if (env_.Panels) env_.Panels->ShowSubtitlesLoaded(!subs->IsEmpty());
  if (subs->IsEmpty()) {
    SetSubtitleText1("");
    SetSubtitleText2("");
    return;
  }
  std::int64_t t = 0;
  TDirectShowHelper* helper = Helper();
  if (helper && env_.HasPlayer && env_.HasPlayer()) {
    try {
      t = helper->GetPosition();
    } catch (const std::exception&) {
      // A failed position query shows the subtitles of time 0 and does not let the exception out
      // of the timer call.
      t = 0;
    }
  }
  SetSubtitleText1(subs->Slot0->TextAt(t));
  SetSubtitleText2(subs->Slot1->TextAt(t));
}
