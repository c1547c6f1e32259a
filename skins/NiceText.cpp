// Before the system headers, so the skin font keeps its DrawText.
#include "NiceRes.h"

#include "NiceText.h"

#include "Forms.h"
#include "ModelMgr.h"
#include "NiceLogic.h"
#include "NiceUtil.h"
#include "SkinGdi.h"
#include "SysUtils.h"

// The skin font's, not the system's.
#undef DrawText

// ---- helpers

void TFlatEdit::CreateParams(classlib::TCreateParams& params) const {
  // The base fills in its styles first, so that the changes below are not overwritten.
  // ES_AUTOHSCROLL lets typed text run past the width of the box.
  TEdit::CreateParams(params);
  params.ExStyle &= ~static_cast<DWORD>(WS_EX_CLIENTEDGE);
  params.Style |= ES_AUTOHSCROLL;
}

void TFlatListBox::CreateParams(classlib::TCreateParams& params) const {
  TListBox::CreateParams(params);
  params.ExStyle &= ~static_cast<DWORD>(WS_EX_CLIENTEDGE);
}

// ---- TNiceText

void TNiceText::LoadFromNode(const TXMLNode& node) {
  // Read before the base call, so that a text supplied during it by an entity or model is not
  // replaced by the attribute.
  Text = node.GetAttr("Text");
  TNiceControl::LoadFromNode(node);
  const std::string justify = node.GetAttr("Justify");
  Justify = classlib::SameText(justify, "Center") ? 1 : classlib::SameText(justify, "Right") ? 2 : 0;
  SetShowHint(false);
  SubscribeLanguage();
}

void TNiceText::OnEntityChange(TEntityHolder& holder) {
  TNiceControl::OnEntityChange(holder);
  // An entity of another kind leaves the text as it was; the control is repainted either way.
  if (auto* entity = dynamic_cast<TStringEntity*>(holder.Entity)) Text = entity->Value;
  Invalidate();
}

void TNiceText::OnModelChange() {
  TNiceControl::OnModelChange();
  if (Resources.Models) {
    if (auto* model = dynamic_cast<IStringModel*>(Resources.Models->GetModel(ModelLink))) Text = model->GetValue();
  }
  Invalidate();
}

void TNiceText::Paint() {
  TNiceControl::Paint();
  classlib::TCanvas& canvas = Canvas();
  canvas.Brush.Style = classlib::bsClear;
  const bool bitmapFont = SkinFont && !SkinFont->SystemFont;
  TGdiTextCanvas text(canvas);
  const nicelogic::TMeasure measure = [&](std::string_view s) {
    return bitmapFont ? SkinFont->TextWidth(text, s) : canvas.TextWidth(s);
  };
  int y = 0;
  // The skin's bitmap fonts draw the bytes of the system's code page.
  std::string rest = bitmapFont ? Text : classlib::AnsiToUtf8(Text);
  // Runs at least once, then until the text is used up or the next line would start below the
  // control. Each line is shortened to the control's width before it is placed, so the
  // justification works on the shortened width.
  do {
    auto [line, next] = nicelogic::NextLine(rest);
    rest = std::move(next);
    line = nicelogic::FitEllipsis(line, Width(), measure);
    const int w = measure(line);
    const int x = Justify == 1 ? (Width() - w) / 2 : Justify == 2 ? Width() - w : 0;
    if (bitmapFont) {
      SkinFont->DrawText(text, {x, y, Width() - x, Height()}, line, canvas.Font.Color);
      y += SkinFont->TextHeight(text, line);
    } else {
      canvas.TextOut(x, y, line);
      // The added character gives an empty line the height of a written one, so blank lines still
      // move y down.
      y += canvas.TextHeight(line + "|");
    }
  } while (!rest.empty() && y < Height());
}

// ---- TNiceEdit

TNiceEdit::~TNiceEdit() {
  // The box is a child of this control but belongs to box_, so it is detached before box_ frees
  // it.
  if (box_) box_->SetParent(nullptr);
}

void TNiceEdit::SkinLoaded() {
  TNiceControl::SkinLoaded();
  // A second call keeps the existing box and what was typed into it.
  if (box_) return;
  box_ = std::make_unique<TFlatEdit>();
  box_->SetParent(this);
  box_->SetAlign(classlib::alClient);
  box_->SetBounds(0, 0, ClientWidth(), ClientHeight());
  box_->SetParentColor(true);
  box_->SetText(classlib::AnsiToUtf8(Node ? Node->GetAttr("text") : std::string()));
  box_->SetShowHint(false);
  // Connected last, so that setting the initial text does not write it to the entity.
  box_->OnChange = [this](classlib::TObject*) { EditChange(); };
}

void TNiceEdit::EditChange() {
  // Without this flag, a call back to OnEntityChange during SetString would set the text of the
  // box again while the user is typing in it.
  updating_ = true;
  if (Resources.Entities && box_) Resources.Entities->SetString(EntityLink, classlib::Utf8ToAnsi(box_->Text()));
  updating_ = false;
}

void TNiceEdit::OnEntityChange(TEntityHolder& holder) {
  TNiceControl::OnEntityChange(holder);
  if (updating_ || !box_) return;
  if (auto* entity = dynamic_cast<TStringEntity*>(holder.Entity)) box_->SetText(classlib::AnsiToUtf8(entity->Value));
}

// ---- TNiceGroupBox

void TNiceGroupBox::Paint() {
  TNiceControl::Paint();
  DrawCaption();
}

void TNiceGroupBox::DrawCaption() {
  classlib::TCanvas& canvas = Canvas();
  canvas.Brush = {Color(), classlib::bsSolid};
  // The solid brush and the spaces around the text blank out whatever the base painted behind the
  // caption.
  canvas.TextOut(20, 0, " " + LangText(EntityLink) + " ");
}

// ---- TNiceCaption

TNiceCaption::~TNiceCaption() {
  // The handler refers to this object, so it must not outlive it. The same method and object are
  // given as when subscribing, so that the entry can be matched.
  if (timerSubscribed_ && Resources.Entities)
    Resources.Entities->Unsubscribe("System.Timer", MakeEntityHandler<&TNiceCaption::OnTimer>(this));
}

void TNiceCaption::LoadFromNode(const TXMLNode& node) {
  TNiceControl::LoadFromNode(node);
  const std::string colors = node.GetAttr("BGColor");
  // BGColor holds the active colour, a comma and the inactive one. Without the attribute the
  // base's colour stays, and SetActiveLook leaves it alone.
  HasColors = !colors.empty();
  if (!HasColors) return;
  ActiveColor = Resources.GetColor(PairPart(colors, 0));
  InactiveColor = Resources.GetColor(PairPart(colors, 1));
  SetColor(ActiveColor);
}

void TNiceCaption::SkinLoaded() {
  TNiceControl::SkinLoaded();
  if (timerSubscribed_ || !Resources.Entities) return;
  Resources.Entities->Subscribe("System.Timer", MakeEntityHandler<&TNiceCaption::OnTimer>(this));
  timerSubscribed_ = true;
}

void TNiceCaption::OnTimer(TEntityHolder&) {
  // Activation is polled: the inactive look is the starting point and is undone at once if the
  // form is active. GetActiveWindow covers only the calling thread's windows, so the caption also
  // turns inactive when another program comes to the front.
  SetActiveLook(1);
  classlib::TForm* form = SkinForm();
  if (form && form->HandleAllocated() && GetActiveWindow() == form->Handle()) SetActiveLook(0);
}

void TNiceCaption::SetActiveLook(int index) {
  if (HasColors) SetColor(index == 1 ? InactiveColor : ActiveColor);
  // Frame 0 is the active picture and frame 1 the inactive one. A control that has no background
  // is not given one.
  if (Background && BGPack) Background = &BGPack->Frame(index);
  Invalidate();
}

// ---- TNiceAnimation

TNiceAnimation::~TNiceAnimation() {
  if (subscribed_ && Resources.Entities)
    Resources.Entities->Unsubscribe("System.Timer", MakeEntityHandler<&TNiceAnimation::OnTimer>(this));
}

void TNiceAnimation::LoadFromNode(const TXMLNode& node) {
  TNiceControl::LoadFromNode(node);
  Name = "ani" + node.GetAttr("Name");
  Sequence = Resources.GetImagePack(node.GetAttr("Sequence"));
  // A repeated load changes the sequence but does not subscribe a second time.
  if (!subscribed_ && Resources.Entities) {
    Resources.Entities->Subscribe("System.Timer", MakeEntityHandler<&TNiceAnimation::OnTimer>(this));
    subscribed_ = true;
  }
}

void TNiceAnimation::Paint() {
  TNiceControl::Paint();
  if (!Sequence || Sequence->Count() < 1 || !Resources.Entities) return;
  // Unsigned, so the remainder is a valid frame index whatever the tick's sign: tick 7 with 3
  // frames shows frame 1.
  const auto tick = static_cast<std::uint32_t>(Resources.Entities->GetInt64("System.Timer"));
  DrawImage(Sequence->Frame(static_cast<int>(tick % static_cast<std::uint32_t>(Sequence->Count()))),
            {0, 0, ClientWidth(), ClientHeight()});
}

// ---- TNiceDiagram

TNiceDiagram::~TNiceDiagram() {
  if (subscribed_ && Resources.Entities)
    Resources.Entities->Unsubscribe("System.Time", MakeEntityHandler<&TNiceDiagram::OnTime>(this));
}

void TNiceDiagram::LoadFromNode(const TXMLNode& node) {
  TNiceControl::LoadFromNode(node);
  Source = node.GetAttr("Link");
  if (!subscribed_ && Resources.Entities) {
    Resources.Entities->Subscribe("System.Time", MakeEntityHandler<&TNiceDiagram::OnTime>(this));
    subscribed_ = true;
  }
}

void TNiceDiagram::OnTime(TEntityHolder&) {
  // One sample is taken for each notification of System.Time, not when the source itself changes.
  if (Resources.Entities) AddSample(Resources.Entities->GetInt64(Source));
  Invalidate();
}

void TNiceDiagram::AddSample(std::int64_t value) {
  // Goes from the oldest entry down, so each value is copied before it is overwritten. The oldest
  // one drops out.
  for (std::size_t i = Samples.size() - 1; i > 0; --i) Samples[i] = Samples[i - 1];
  Samples[0] = value;
}

void TNiceDiagram::Paint() {
  TNiceControl::Paint();
  classlib::TCanvas& canvas = Canvas();
  canvas.Pen.Color = classlib::clYellow;
  const int w = Width(), h = Height();
  for (int i = 0; i < w; ++i) {
    canvas.MoveTo(i, h - 1);
    // The newest sample is at the right edge: with a width of 100, column 99 has age 0 and column
    // 0 has age 99. Columns older than the 400 stored samples stay blank.
    const int age = w - i - 1;
    if (age > 399) continue;
    const auto s = static_cast<std::int32_t>(Samples[static_cast<std::size_t>(age)]);
    // Samples are percentages of the height: with h 101, a sample of 50 ends at y 50 and one of
    // 100 at y 0. The product is taken in 64 bits so that a large sample does not overflow it.
    canvas.LineTo(i, static_cast<int>(h - std::int64_t{h - 1} * s / 100 - 1));
  }
}
