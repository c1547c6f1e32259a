/*
 * Runs two identical groups of controls, one for each subtitle slot 0 and 1, over the App.Subs
 * values of the model manager. Slider, up-down and text box of a shift meet in one model value:
 * the first two are bound to it, a typed text enters through ShiftEdited, and a change comes back
 * through ShowShift. Title changes reach UpdateStreams, which labels the groups and enables their
 * controls. Fonts bypass the model: the preview panels hold them, and ApplyFonts hands both to the
 * host. The destructor takes back the subscriptions that the constructor made.
 */
#include "SubtitlesWnd.h"

#include "CoreServices.h"
#include "Dialogs.h"
#include "SysUtils.h"
#include "ToolRules.h"

using namespace classlib;

namespace {
// Builds the key in one static string, so the pointer is good only until the next call: use it at
// once and never hold two results. Slot 0 appends "0", any other value "1".
const char* SlotName(const char* kind, int slot) {
  static std::string name;
  name = std::string(kind) + (slot == 0 ? "0" : "1");
  return name.c_str();
}
} // namespace

TfrSubtitles::TfrSubtitles(TModelManager& models, TSubtitlesHost host) : models_(models), host_(std::move(host)) {
  SetCaption("Subtitles parameters");
  SetBorderStyle(bsDialog);
  SetBorderIcons(biSystemMenu);
  SetKeyPreview(true);
  SetPosition(poScreenCenter);
  SetClientSize(406, 295);
  Place();
  frSubtitles = this;

  bindings_ = std::make_unique<TVCL2Model>(models_);
  bindings_->Prefix = "App.Subs";
  bindings_->Bind("Enabled0", cbSub[0]);
  bindings_->Bind("Enabled1", cbSub[1]);
  bindings_->Bind("VPos0", tbPos[0]);
  bindings_->Bind("VPos1", tbPos[1]);
  bindings_->Bind("Load0", btLoad[0]);
  bindings_->Bind("Load1", btLoad[1]);
  bindings_->Bind("Shift0", tbShift[0]);
  bindings_->Bind("Shift1", tbShift[1]);
  bindings_->Bind("Shift0", udShift[0]);
  bindings_->Bind("Shift1", udShift[1]);
  models_.Subscribe("App.Subs.Title0", MakeHandler<&TfrSubtitles::UpdateStreams>(this));
  models_.Subscribe("App.Subs.Title1", MakeHandler<&TfrSubtitles::UpdateStreams>(this));
  models_.Subscribe("App.Subs.Shift0", MakeHandler<&TfrSubtitles::ShowShift1>(this));
  models_.Subscribe("App.Subs.Shift1", MakeHandler<&TfrSubtitles::ShowShift2>(this));
  // No title has to change for the captions and enabled states to be right at the start: this call
  // reads what the model holds now.
  UpdateStreams();

  const TFont font = ReadFontKeys(PrefsOrNone(), "Subtitles", "Font");
  pnPrv[0].SetFont(font);
  TFont second = pnPrv[1].Font();
  TFontHelper().AssignFont(font, second);
  pnPrv[1].SetFont(second);
  for (int slot = 0; slot < 2; ++slot) {
    sbColor[slot].SetBrush(TBrush{pnPrv[slot].Font().Color, bsSolid});
    edShift[slot].OnChange = [this, slot](TObject*) { ShiftEdited(slot); };
    bbReset[slot].OnClick = [this, slot](TObject*) { models_.SetInt(SlotName("App.Subs.Shift", slot), 0); };
    pnPrv[slot].OnClick = [this, slot](TObject*) { PreviewClick(slot); };
    sbColor[slot].OnMouseDown = [this, slot](TObject*, TMouseButton, TShiftState, int, int) { ColorClick(slot); };
  }
  SetActivationHandler([this](bool active) {
    if (active) Activated();
  });
  CloseOnEscape();
}

TfrSubtitles::~TfrSubtitles() {
  models_.Unsubscribe("App.Subs.Title0", MakeHandler<&TfrSubtitles::UpdateStreams>(this));
  models_.Unsubscribe("App.Subs.Title1", MakeHandler<&TfrSubtitles::UpdateStreams>(this));
  models_.Unsubscribe("App.Subs.Shift0", MakeHandler<&TfrSubtitles::ShowShift1>(this));
  models_.Unsubscribe("App.Subs.Shift1", MakeHandler<&TfrSubtitles::ShowShift2>(this));
  bindings_.reset();
  if (frSubtitles == this) frSubtitles = nullptr;
}

void TfrSubtitles::Place() {
  for (int slot = 0; slot < 2; ++slot) {
    // A group is 140 high with a gap of 6: slot 1 starts at 4 + 146 = 150 and ends at 290, inside
    // the client height of 295.
    const int top = 4 + slot * 146;
    gbSubs[slot].SetParent(this);
    gbSubs[slot].SetBounds(8, top, 390, 140);
    cbSub[slot].SetParent(&gbSubs[slot]);
    cbSub[slot].SetCaption("Show");
    cbSub[slot].SetBounds(8, 0, 16, 16);
    tbPos[slot].SetParent(&gbSubs[slot]);
    tbPos[slot].SetOrientation(trVertical);
    tbPos[slot].SetRange(0, 100);
    tbPos[slot].SetPosition(25);
    tbPos[slot].SetBounds(8, 20, 28, 112);
    tbShift[slot].SetParent(&gbSubs[slot]);
    tbShift[slot].SetRange(-3000, 3000);
    tbShift[slot].SetBounds(40, 20, 240, 28);
    const char* marks[] = {"-300,0", "0", "+300,0"};
    const int lefts[] = {44, 156, 240};
    for (int k = 0; k < 3; ++k) {
      auto label = std::make_unique<TLabel>();
      label->SetParent(&gbSubs[slot]);
      label->SetCaption(marks[k]);
      label->SetBounds(lefts[k], 50, 40, 14);
      // labels_ must own the marks, since the local pointer would destroy each label at the end of
      // its pass.
      labels_.push_back(std::move(label));
    }
    edShift[slot].SetParent(&gbSubs[slot]);
    edShift[slot].SetText("+0,0");
    edShift[slot].SetBounds(290, 22, 56, 21);
    udShift[slot].SetParent(&gbSubs[slot]);
    udShift[slot].SetRange(-100, 100);
    udShift[slot].SetBounds(346, 22, 16, 21);
    bbReset[slot].SetParent(&gbSubs[slot]);
    bbReset[slot].SetCaption("Reset");
    bbReset[slot].SetBounds(290, 50, 72, 22);
    btLoad[slot].SetParent(&gbSubs[slot]);
    btLoad[slot].SetCaption("Load");
    btLoad[slot].SetBounds(290, 80, 92, 24);
    pnPrv[slot].SetParent(&gbSubs[slot]);
    pnPrv[slot].SetCaption(slot == 0 ? "Sub Stream 1" : "Sub Stream 2");
    pnPrv[slot].SetColor(clBlack);
    pnPrv[slot].SetParentFont(false);
    pnPrv[slot].SetBounds(40, 72, 220, 60);
    sbColor[slot].SetParent(&gbSubs[slot]);
    sbColor[slot].SetBounds(264, 80, 20, 20);
  }
}

// Runs at each activation, so a language or medium changed meanwhile shows when the user returns.
// A host without HasVideo counts as no video and leaves both "Load" buttons disabled.
void TfrSubtitles::Activated() {
  Localize();
  const bool video = host_.HasVideo && host_.HasVideo();
  for (TButton& load : btLoad) load.SetEnabled(video);
}

void TfrSubtitles::Localize() {
  SetCaption(LangText("Command.352"));
  btLoad[0].SetCaption(LangText("Command.350") + " 1");
  btLoad[1].SetCaption(LangText("Command.350") + " 2");
}

void TfrSubtitles::UpdateStreams() {
  for (int slot = 0; slot < 2; ++slot) {
    const std::string title = models_.GetString(SlotName("App.Subs.Title", slot));
    gbSubs[slot].SetCaption(std::string("       ") + (slot == 0 ? "1" : "2") + ": " + AnsiToUtf8(title));
    const bool loaded = !title.empty();
    bbReset[slot].SetEnabled(loaded);
    edShift[slot].SetEnabled(loaded);
    sbColor[slot].SetEnabled(loaded);
    pnPrv[slot].SetEnabled(loaded);
  }
}

char TfrSubtitles::Separator() const { return host_.DecimalSeparator ? host_.DecimalSeparator() : '.'; }

void TfrSubtitles::ShowShift(int slot) {
  const std::string text = tools::ShiftText(models_.GetInt(SlotName("App.Subs.Shift", slot)), Separator());
  // A matching text is left alone, which ends the round trip between text box and model: with a
  // comma as separator, a typed "1,25" is stored as 12, shown as "+1,2", and that parses to 12
  // again.
  if (edShift[slot].Text() != text) edShift[slot].SetText(text);
}

// A text that is no number, such as a lone "-" on the way to "-5", leaves the stored shift as it
// is.
void TfrSubtitles::ShiftEdited(int slot) {
  if (const auto tenths = tools::ParseShift(edShift[slot].Text(), Separator()))
    models_.SetInt(SlotName("App.Subs.Shift", slot), *tenths);
}

void TfrSubtitles::ApplyFonts() {
  if (host_.ApplyFonts) host_.ApplyFonts(pnPrv[0].Font(), pnPrv[1].Font());
}

void TfrSubtitles::PreviewClick(int slot) {
  TFontDialog dialog;
  dialog.Font = pnPrv[slot].Font();
  if (!dialog.Execute(Handle())) return;
  TFont font = pnPrv[slot].Font();
  // The chosen font goes into a copy of the panel's and back by SetFont; ApplyFonts must follow,
  // as it reads the fonts from the panels.
  TFontHelper().AssignFont(dialog.Font, font);
  pnPrv[slot].SetFont(font);
  ApplyFonts();
}

void TfrSubtitles::ColorClick(int slot) {
  TColorDialog dialog;
  dialog.Color = pnPrv[slot].Font().Color;
  if (!dialog.Execute(Handle())) return;
  TFont font = pnPrv[slot].Font();
  font.Color = dialog.Color;
  pnPrv[slot].SetFont(font);
  sbColor[slot].SetBrush(TBrush{dialog.Color, bsSolid});
  ApplyFonts();
}
