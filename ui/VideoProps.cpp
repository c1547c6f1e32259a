/*
 * Lays out the video properties window and carries values between its controls and the rest of the
 * program. User changes go out through the click and change handlers. Values come back through
 * LoadValues, which runs on activation and on a 30 ms timer, so changes made elsewhere appear
 * while the window is open. The helper and the video model are fetched through host_ at each use
 * and may be missing. The zoom bars and the decoder button go through model bindings instead, and
 * zoom changes return through UpdateZoom. inAspect_ keeps loading the aspect controls from
 * counting as a click.
 */
#include "VideoProps.h"

#include "CoreServices.h"
#include "DShowHlp.h"
#include "SysUtils.h"
#include "ToolRules.h"
#include "VideoPropsModel.h"
#include "YUY2Passes.h"

using namespace classlib;

namespace {
void Group(TGroupBox& box, TWinControl* parent, int left, int top, int width, int height) {
  box.SetParent(parent);
  box.SetBounds(left, top, width, height);
}
} // namespace

// Place runs before a handler or binding exists, so the starting positions set there reach neither
// the helper nor the models.
TfrVideoProps::TfrVideoProps(TModelManager& models, TVideoPropsHost host)
    : models_(models), host_(std::move(host)) {
  SetCaption("Video properties");
  SetBorderStyle(bsDialog);
  SetBorderIcons(biSystemMenu);
  SetKeyPreview(true);
  SetPosition(poScreenCenter);
  SetClientSize(615, 335);
  Place();
  frVideoProps = this;

  // FormCreate
  bindings_ = std::make_unique<TVCL2Model>(models_);
  bindings_->Prefix = "App.VideoProps";
  bindings_->Bind("Decoder", btVideoDec);
  bindings_->Bind("ZoomX", tbZx);
  bindings_->Bind("ZoomY", tbZy);
  bindings_->Bind("ZoomReset", btResetZoom);
  models_.SubscribeAttach("App.VideoProps.Geometry", MakeHandler<&TfrVideoProps::UpdateZoom>(this));
  gbZoom.SetDoubleBuffered(true);

  for (TTrackBar* bar : {&tbBr, &tbCo, &tbSa}) bar->OnChange = [this](TObject*) { ColorsChanged(); };
  // The closing ColorsChanged sends the three middle values together and renews the hints.
  btResetBCS.OnClick = [this](TObject*) {
    for (TTrackBar* bar : {&tbBr, &tbCo, &tbSa}) bar->SetPosition(50);
    ColorsChanged();
  };
  cbAR.OnClick = [this](TObject*) { AspectClick(); };
  for (TRadioButton* rb : {&rb1, &rb2, &rb3, &rb4}) rb->OnClick = [this](TObject*) { AspectClick(); };
  cbVFlip.OnClick = [this](TObject*) { FlipClick(); };
  tbEffect.OnChange = [this](TObject*) { EffectChange(); };
  imZoom.OnPaint = [this](TObject*) { PaintZoom(); };
  Timer1.SetInterval(30);
  // The window is kept after closing, so the tick does nothing while it is hidden.
  Timer1.SetOnTimer([this](TObject*) {
    if (!Visible()) return;
    DrawZoomPreview();
    LoadValues();
  });
  SetActivationHandler([this](bool active) {
    if (active) Activated();
  });
  CloseOnEscape();
}

// The timer stops first so that no tick meets a half-destroyed window. The handler given to
// UnsubscribeAttach must match the one the constructor subscribed. The global is cleared only when
// it still points to this window.
TfrVideoProps::~TfrVideoProps() {
  Timer1.SetEnabled(false);
  models_.UnsubscribeAttach("App.VideoProps.Geometry", MakeHandler<&TfrVideoProps::UpdateZoom>(this));
  bindings_.reset();
  if (frVideoProps == this) frVideoProps = nullptr;
}

// Several captions set here are placeholders until the first activation, when Localize and
// Activated replace them.
void TfrVideoProps::Place() {
  Group(gbColors, this, 8, 4, 250, 180);
  Group(gbBr, &gbColors, 8, 16, 234, 48);
  Group(gbCo, &gbColors, 8, 66, 234, 48);
  Group(gbSa, &gbColors, 8, 116, 234, 48);
  TGroupBox* colourBoxes[] = {&gbBr, &gbCo, &gbSa};
  TTrackBar* colourBars[] = {&tbBr, &tbCo, &tbSa};
  for (int i = 0; i < 3; ++i) {
    colourBars[i]->SetParent(colourBoxes[i]);
    colourBars[i]->SetRange(0, 100);
    colourBars[i]->SetPosition(50);
    colourBars[i]->SetBounds(26, 14, 180, 28);
    colourBars[i]->SetShowHint(true);
    const char* marks[] = {"0", "50", "100"};
    const int lefts[] = {6, 108, 208};
    for (int k = 0; k < 3; ++k) {
      auto label = std::make_unique<TLabel>();
      label->SetParent(colourBoxes[i]);
      label->SetCaption(marks[k]);
      // The middle mark sits above the bar at top 0, the two end marks beside it at top 20.
      label->SetBounds(lefts[k], k == 1 ? 0 : 20, 22, 14);
      // The labels are made at run time, so scaleLabels_ has to own them for the life of the
      // window: three for each of the three bars.
      scaleLabels_.push_back(std::move(label));
    }
  }
  btResetBCS.SetParent(this);
  btResetBCS.SetCaption("-> 0 <-");
  btResetBCS.SetBounds(8, 190, 90, 25);

  Group(gbGeometry, this, 264, 4, 343, 210);
  cbAR.SetParent(&gbGeometry);
  cbAR.SetCaption("Fixed Aspect Ratio");
  cbAR.SetChecked(true);
  cbAR.SetBounds(8, 18, 140, 20);
  const char* ratios[] = {"As Is", "4:3", "16:9", "47:20"};
  TRadioButton* radios[] = {&rb1, &rb2, &rb3, &rb4};
  for (int i = 0; i < 4; ++i) {
    radios[i]->SetParent(&gbGeometry);
    radios[i]->SetCaption(ratios[i]);
    radios[i]->SetBounds(16, 42 + i * 22, 120, 20);
  }
  rb1.SetChecked(true);
  Group(gbZoom, &gbGeometry, 120, 14, 216, 186);
  tbZx.SetParent(&gbZoom);
  tbZx.SetRange(50, 300);
  tbZx.SetPosition(100);
  tbZx.SetBounds(6, 146, 160, 28);
  tbZy.SetParent(&gbZoom);
  tbZy.SetOrientation(trVertical);
  tbZy.SetRange(50, 300);
  tbZy.SetPosition(250);
  tbZy.SetBounds(172, 16, 28, 124);
  btResetZoom.SetParent(&gbZoom);
  btResetZoom.SetCaption("100%");
  btResetZoom.SetBounds(168, 150, 44, 24);
  imZoom.SetParent(&gbZoom);
  imZoom.SetBounds(6, 20, 160, 120);

  Group(gbVideoProc, this, 8, 222, 250, 106);
  gbVideoProc.SetCaption(" VideoProc ");
  cbVFlip.SetParent(&gbVideoProc);
  cbVFlip.SetCaption("Vertical flip");
  cbVFlip.SetBounds(8, 20, 120, 20);
  Group(gbEffect, &gbVideoProc, 130, 10, 112, 90);
  tbEffect.SetParent(&gbEffect);
  tbEffect.SetOrientation(trVertical);
  tbEffect.SetRange(0, 7);
  tbEffect.SetPosition(3);
  tbEffect.SetBounds(8, 10, 28, 76);
  const char* effectNames[] = {"Soft", "Normal", "Sharp"};
  TLabel* effectLabels[] = {&lbSoft, &lbNormal, &lbSharp};
  for (int i = 0; i < 3; ++i) {
    effectLabels[i]->SetParent(&gbEffect);
    effectLabels[i]->SetCaption(effectNames[i]);
    effectLabels[i]->SetBounds(40, 12 + i * 30, 66, 14);
  }
  btVideoDec.SetParent(this);
  btVideoDec.SetCaption("Video decoder");
  btVideoDec.SetBounds(264, 222, 120, 25);
}

void TfrVideoProps::Activated() {
  LoadValues();
  UpdateZoom();
  Localize();
  // This caption is also data: AspectClick parses it to get the custom ratio, so it must stay in a
  // form ParseRatio reads.
  rb4.SetCaption(PrefsOrNone().ReadString("Video.AspectRatioCustom"));
}

// The zoom box is left out because UpdateZoom builds its caption together with the current zoom.
void TfrVideoProps::Localize() {
  SetCaption(LangText("Command.300"));
  gbBr.SetCaption(" " + LangText("OSD.Brightness") + " ");
  gbCo.SetCaption(" " + LangText("OSD.Contrast") + " ");
  gbSa.SetCaption(" " + LangText("OSD.Saturation") + " ");
  gbColors.SetCaption(" " + LangText("Video.Color") + " ");
  gbGeometry.SetCaption(" " + LangText("Video.Geometry") + " ");
  cbAR.SetCaption(LangText("Video.FixedAspectRatio"));
  btVideoDec.SetCaption(LangText("Video.VideoDecoder"));
  rb1.SetCaption(LangText("Video.AsIs"));
}

// Without a helper the bars fall back to 50 and the flip and effect controls keep their enabled
// state. With one, those two are usable only when the colour interface is named "VideoProc", in
// upper or lower case. The aspect part needs a video model as well.
void TfrVideoProps::LoadValues() {
  int values[3] = {50, 50, 50};
  std::string caption = " " + LangText("Video.Color") + " ";
  if (TDirectShowHelper* helper = host_.Helper ? host_.Helper() : nullptr) {
    helper->GetVideoColors(values[0], values[1], values[2]);
    const std::string name = helper->GetColorInterface();
    caption += "(" + name + ") ";
    const bool own = CompareText(name, "VideoProc") == 0;
    cbVFlip.SetEnabled(own);
    tbEffect.SetEnabled(own);
  }
  gbColors.SetCaption(caption);
  TTrackBar* bars[] = {&tbBr, &tbCo, &tbSa};
  for (int i = 0; i < 3; ++i) bars[i]->SetPosition(values[i]);

  TVideoPropsModel* model = host_.VideoModel ? host_.VideoModel() : nullptr;
  if (!model || inAspect_) return;
  // If setting a check box or radio button raises OnClick, AspectClick sees this flag and returns
  // instead of writing half-loaded values to the model.
  inAspect_ = true;
  cbAR.SetChecked(!model->IsAspectFree());
  for (TRadioButton* rb : {&rb1, &rb2, &rb3, &rb4}) rb->SetEnabled(cbAR.Checked());
  switch (tools::AspectRadio(model->AspectW, model->AspectH)) {
  case 1: rb1.SetChecked(true); break;
  case 2: rb2.SetChecked(true); break;
  case 3: rb3.SetChecked(true); break;
  case 4: rb4.SetChecked(true); break;
  // A ratio that belongs to none of the four buttons leaves them all clear.
  default:
    for (TRadioButton* rb : {&rb1, &rb2, &rb3, &rb4}) rb->SetChecked(false);
  }
  inAspect_ = false;
}

// Turns the buttons into a width and height pair: -1, -1 for a free aspect, 0, 0 for "As Is",
// otherwise the ratio, such as 16, 9.
void TfrVideoProps::AspectClick() {
  if (inAspect_) return;
  TVideoPropsModel* model = host_.VideoModel ? host_.VideoModel() : nullptr;
  if (!model) return;
  inAspect_ = true;
  TPoint aspect{-1, -1};
  if (cbAR.Checked()) {
    aspect = {0, 0};
    if (rb2.Checked()) aspect = {4, 3};
    else if (rb3.Checked()) aspect = {16, 9};
    else if (rb4.Checked()) aspect = tools::ParseRatio(rb4.Caption());
  }
  model->AspectW = aspect.X;
  model->AspectH = aspect.Y;
  // The flag must be down before LoadValues, which would otherwise skip its aspect part. Listeners
  // are notified last, when both numbers are in the model.
  inAspect_ = false;
  LoadValues();
  model->NotifyGeometry();
}

// Sends all three values whichever bar moved. The percent hints are renewed even without a helper.
void TfrVideoProps::ColorsChanged() {
  if (TDirectShowHelper* helper = host_.Helper ? host_.Helper() : nullptr)
    helper->SetVideoColors(tbBr.Position(), tbCo.Position(), tbSa.Position());
  for (TTrackBar* bar : {&tbBr, &tbCo, &tbSa}) bar->SetHint(IntToStr(bar->Position()) + "%");
}

// Without a helper or processor settings the click is dropped; nothing is remembered for later.
void TfrVideoProps::FlipClick() {
  TDirectShowHelper* helper = host_.Helper ? host_.Helper() : nullptr;
  if (TVideoSettings* settings = helper ? helper->GetVideoProcessorSettings() : nullptr)
    settings->Flip = cbVFlip.Checked() ? 1 : 0;
}

void TfrVideoProps::EffectChange() {
  TDirectShowHelper* helper = host_.Helper ? host_.Helper() : nullptr;
  if (TVideoSettings* settings = helper ? helper->GetVideoProcessorSettings() : nullptr)
    settings->Kernel = tools::KernelForPosition(tbEffect.Position());
}

// Runs on activation and on geometry notifications, so opening the window also shows the zoom on
// the OSD.
void TfrVideoProps::UpdateZoom() {
  DrawZoomPreview();
  const std::string text = tools::ZoomText(models_.GetInt("App.VideoProps.ZoomX"), models_.GetInt("App.VideoProps.ZoomY"));
  gbZoom.SetCaption(" " + LangText("Video.Zoom") + ": " + text + " ");
  if (Core) Core->ShowOSDText(text);
}

// Draws the map into zoomImage_, which PaintZoom later copies to the screen.
void TfrVideoProps::DrawZoomPreview() {
  TCanvas& canvas = zoomImage_.Canvas();
  const TRect image{0, 0, zoomImage_.Width(), zoomImage_.Height()};
  canvas.Brush = TBrush{Color(), bsSolid};
  canvas.FillRect(image);
  if (!host_.VideoRect || !host_.MainWindowRect || !host_.VideoAreaRect) return;
  const TRect v = host_.VideoRect();
  TRect s{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  TRect w = host_.MainWindowRect();
  TRect a = host_.VideoAreaRect();
  // The picture is given relative to the video area, the other rectangles in screen coordinates.
  // Subtracting the area's corner brings them together: with the area at 108, 130, a window at
  // 100, 100 moves to -8, -30. The corner is copied first because the loop shifts the area too.
  const int dx = a.Left, dy = a.Top;
  for (TRect* r : {&s, &w, &a}) *r = {r->Left - dx, r->Top - dy, r->Right - dx, r->Bottom - dy};
  TRect b{std::min({s.Left, w.Left, v.Left}), std::min({s.Top, w.Top, v.Top}), std::max({s.Right, w.Right, v.Right}),
          std::max({s.Bottom, w.Bottom, v.Bottom})};
  // The map is 160 x 120, so bounds widened to 4:3 scale alike in both directions.
  b = tools::WidenTo43(b);
  auto fill = [&](const TRect& r, TColor color) {
    canvas.Brush = TBrush{color, bsSolid};
    canvas.FillRect(tools::ScaleRect(r, b, image));
  };
  // Later fills cover earlier ones: red remains where the picture reaches beyond the window, black
  // where the video area has no picture.
  fill(s, clGray);
  fill(v, clRed);
  fill(w, clBlue);
  fill(a, clBlack);
  const TRect visible{std::max(a.Left, v.Left), std::max(a.Top, v.Top), std::min(a.Right, v.Right),
                      std::min(a.Bottom, v.Bottom)};
  // A picture moved wholly out of the area gives a zero or negative size here, and no green part
  // is drawn.
  if (visible.Width() > 0 && visible.Height() > 0) {
    canvas.Pen = TPen{clBlack, 1, psSolid};
    canvas.Brush = TBrush{clLime, bsSolid};
    canvas.Rectangle(tools::ScaleRect(visible, b, image));
  }
  imZoom.Invalidate();
}

void TfrVideoProps::PaintZoom() { imZoom.Canvas().Draw(0, 0, zoomImage_); }
