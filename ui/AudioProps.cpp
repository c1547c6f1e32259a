/*
 * Shows and edits the sound settings of the open file. Activation copies the file's audio,
 * equalizer and normaliser models into the controls, and the controls' events write changes back.
 * loading_ is set during that copying so that the sliders' handlers do not take it for the user's
 * work. The models are fetched through Models() at each use, because the file may have closed
 * meanwhile, and nil must be expected. The channel controls work through named bindings or, in
 * SelectorMode, through handlers set at activation.
 */
#include "AudioProps.h"

#include "CoreServices.h"
#include "FileModels.h"
#include "SysUtils.h"

using namespace classlib;

TfrAudioProps::TfrAudioProps(TModelManager& models, std::function<TFileModels*()> fileModels)
    : models_(models), fileModels_(std::move(fileModels)) {
  SetCaption("Audio Properties");
  SetBorderStyle(bsDialog);
  SetBorderIcons(biSystemMenu);
  SetKeyPreview(true);
  SetPosition(poScreenCenter);
  Place();
  frAudioProps = this;

  bindings_ = std::make_unique<TVCL2Model>(models_);
  TFileModels* file = Models();
  // Decided once, when the window is made: with no file open, or without SelectorMode, the channel
  // controls are bound to models by name, Enabled0 to Enabled4 and so on. Otherwise they stay
  // unbound and Activated gives them handlers.
  if (!(file && file->Audio && file->Audio->SelectorMode)) {
    bindings_->Prefix = "App.AudioProps";
    for (int i = 0; i < 5; ++i) bindings_->Bind("Enabled" + IntToStr(i), cb[i]);
    for (int i = 0; i < 5; ++i) bindings_->Bind("Balance" + IntToStr(i), tbBal[i]);
    for (int i = 0; i < 5; ++i) bindings_->Bind("Volume" + IntToStr(i), tb[i]);
    for (int i = 0; i < 5; ++i) bindings_->Bind("Decoder" + IntToStr(i), bt[i]);
  }
  for (TTrackBar& band : tbEq) band.OnChange = [this](TObject*) { EQTune(); };
  tbAmplify.OnChange = [this](TObject*) { AmplifyChange(); };
  btEqReset.OnClick = [this](TObject*) { EqResetClick(); };
  cbNormalization.OnClick = [this](TObject*) { NormalizationClick(); };
  tbDynAmp.OnChange = [this](TObject*) { DynAmpChange(); };
  SetActivationHandler([this](bool active) {
    if (active) Activated();
    else Application.HintPause = savedHintPause_;
  });
  CloseOnEscape();
}

TfrAudioProps::~TfrAudioProps() {
  // The bindings refer to the controls, so they go while the controls still exist.
  bindings_.reset();
  if (frAudioProps == this) frAudioProps = nullptr;
}

void TfrAudioProps::Place() {
  SetClientSize(5 * 86 + 8, 420);
  for (int i = 0; i < 5; ++i) {
    gb[i].SetParent(this);
    gb[i].SetBounds(8 + i * 86, 4, 80, 190);
    cb[i].SetParent(&gb[i]);
    cb[i].SetCaption("Channel " + IntToStr(i + 1));
    cb[i].SetBounds(6, 14, 70, 18);
    tb[i].SetParent(&gb[i]);
    tb[i].SetOrientation(trVertical);
    tb[i].SetRange(0, 100);
    tb[i].SetPosition(50);
    tb[i].SetBounds(26, 34, 28, 96);
    tbBal[i].SetParent(&gb[i]);
    tbBal[i].SetRange(0, 100);
    tbBal[i].SetPosition(50);
    tbBal[i].SetBounds(4, 132, 72, 24);
    bt[i].SetParent(&gb[i]);
    bt[i].SetCaption("Decoder");
    bt[i].SetEnabled(false);
    bt[i].SetBounds(6, 160, 68, 22);
  }
  gbEQ.SetParent(this);
  gbEQ.SetCaption(" EQ ");
  gbEQ.SetBounds(8, 198, 5 * 86 - 6, 214);
  static const char* bands[] = {"32", "64", "128", "250", "500", "1k", "2k", "4k", "8k", "16k"};
  for (int b = 0; b < 10; ++b) {
    tbEq[b].SetParent(&gbEQ);
    tbEq[b].SetOrientation(trVertical);
    // A vertical slider has its minimum at the top, so upward is negative; the hints show the
    // position negated, 30 for -30.
    tbEq[b].SetRange(-120, 120);
    tbEq[b].SetBounds(44 + b * 28, 18, 26, 150);
    lbl[b].SetParent(&gbEQ);
    lbl[b].SetCaption(bands[b]);
    lbl[b].SetBounds(44 + b * 28, 170, 26, 14);
  }
  tbAmplify.SetParent(&gbEQ);
  tbAmplify.SetOrientation(trVertical);
  tbAmplify.SetRange(-120, 120);
  tbAmplify.SetBounds(8, 18, 26, 150);
  lbAmplify.SetParent(&gbEQ);
  lbAmplify.SetCaption("Amplify");
  lbAmplify.SetBounds(2, 170, 40, 14);
  btEqReset.SetParent(&gbEQ);
  btEqReset.SetCaption("> 0 <");
  btEqReset.SetBounds(8, 188, 60, 20);
  cbNormalization.SetParent(&gbEQ);
  cbNormalization.SetCaption("Normalization");
  cbNormalization.SetBounds(330, 18, 88, 18);
  gbNormalization.SetParent(&gbEQ);
  gbNormalization.SetBounds(336, 40, 74, 150);
  tbDynAmp.SetParent(&gbNormalization);
  tbDynAmp.SetOrientation(trVertical);
  tbDynAmp.SetRange(-10, 10);
  tbDynAmp.SetBounds(22, 14, 28, 128);
}

void TfrAudioProps::Localize() {
  SetCaption(LangText("Command.400"));
  for (int i = 0; i < 5; ++i) {
    cb[i].SetCaption(LangText("Audio.Channel") + " " + IntToStr(i + 1));
    bt[i].SetCaption(LangText("Audio.Decoder"));
  }
}

// Needs an open file, its equalizer model and the preference. Handlers that pass this check go on
// to use Models() without testing it for nil again.
bool TfrAudioProps::EqualizerOn() {
  TFileModels* file = Models();
  return file && file->EQ && PrefsOrNone().ReadBool("Sound.Equalizer.Enabled");
}

void TfrAudioProps::Activated() {
  savedHintPause_ = Application.HintPause;
  Application.HintPause = 0;
  Localize();
  TFileModels* file = Models();
  if (!file) return;
  // Set after the early return, since nothing would clear it there.
  loading_ = true;
  const bool eq = file->EQ && file->EQ->Enabled;
  for (int b = 0; b < 10; ++b) {
    if (file->EQ) tbEq[b].SetPosition(file->EQ->GetBand(b));
    tbEq[b].SetHint(eq ? IntToStr(-tbEq[b].Position()) : std::string());
    tbEq[b].SetShowHint(eq);
    tbEq[b].SetEnabled(eq);
  }
  btEqReset.SetEnabled(eq);
  tbAmplify.SetEnabled(eq);
  cbNormalization.SetEnabled(eq);
  if (eq) {
    tbAmplify.SetPosition(file->EQ->GetAmplify());
    tbAmplify.SetShowHint(true);
    tbAmplify.SetHint(IntToStr(-tbAmplify.Position()));
  }
  if (file->DA) {
    cbNormalization.SetChecked(file->DA->GetEnabled());
    // The slider runs against the model: a maximum of 15 gives position -5, above the middle.
    tbDynAmp.SetPosition(10 - file->DA->GetMaxAmp());
  }
  tbDynAmp.SetEnabled(cbNormalization.Enabled() && cbNormalization.Checked());

  if (file->Audio && file->Audio->SelectorMode) {
    for (int n = 0; n < 5; ++n) {
      const auto& e = file->Audio->Streams[n];
      cb[n].SetEnabled(e.Present);
      cb[n].SetChecked(e.Selected);
      cb[n].OnClick = [this, n](TObject*) { ChannelClick(n + 1); };
      tb[n].SetEnabled(e.Present);
      tb[n].SetPosition(100 - e.Volume);
      tb[n].OnChange = [this](TObject*) { VolumeChange(); };
      tbBal[n].SetEnabled(e.Present);
      tbBal[n].SetPosition(e.Balance);
      tbBal[n].OnChange = [this](TObject*) { BalanceChange(); };
      bt[n].SetEnabled(e.Present);
      bt[n].OnClick = [this, n](TObject*) {
        // Looked up at the click, since the file open then may not be the one seen here.
        if (TFileModels* f = Models(); f && f->Audio) f->Audio->ShowDecoderProps(n + 1);
      };
    }
    // The loop enabled the sliders of present streams; among the first LastStream this leaves only
    // those of selected ones enabled.
    LoadChannels();
  }
  loading_ = false;
}

void TfrAudioProps::LoadChannels() {
  TFileModels* file = Models();
  if (!file || !file->Audio) return;
  // The former value is put back rather than false, because Activated calls this while its own
  // loading is under way.
  const bool wasLoading = loading_;
  loading_ = true;
  for (int n = 0; n < std::min<int>(file->Audio->LastStream, 5); ++n) {
    const auto& e = file->Audio->Streams[n];
    cb[n].SetChecked(e.Selected);
    tb[n].SetEnabled(e.Selected);
    tb[n].SetPosition(100 - e.Volume);
    tbBal[n].SetEnabled(e.Selected);
    tbBal[n].SetPosition(e.Balance);
  }
  loading_ = wasLoading;
}

void TfrAudioProps::ChannelClick(int channel) {
  TFileModels* file = Models();
  if (!file || !file->Audio || !file->Audio->SelectorMode) return;
  file->Audio->SelectStream(channel);
  // A click on the box of the stream already selected would leave it unchecked, so it is set
  // again; LoadChannels then matches the boxes to the models.
  cb[channel - 1].SetChecked(true);
  LoadChannels();
}

// Stores all five sliders whichever moved, then applies them once. Without the loading_ check,
// sliders not yet filled would overwrite the models with old positions. The scale is turned round:
// position 30 stores volume 70.
void TfrAudioProps::VolumeChange() {
  TFileModels* file = Models();
  if (loading_ || !file || !file->Audio) return;
  for (int n = 0; n < 5; ++n) file->Audio->Streams[n].Volume = 100 - tb[n].Position();
  file->Audio->ApplyVolumes();
}

void TfrAudioProps::BalanceChange() {
  TFileModels* file = Models();
  if (loading_ || !file || !file->Audio) return;
  for (int n = 0; n < 5; ++n) file->Audio->Streams[n].Balance = tbBal[n].Position();
  file->Audio->ApplyVolumes();
}

void TfrAudioProps::EQTune() {
  if (loading_ || !EqualizerOn()) return;
  TEQModel& eq = *Models()->EQ;
  for (int b = 0; b < 10; ++b) {
    eq.SetBand(b, tbEq[b].Position());
    tbEq[b].SetHint(IntToStr(-tbEq[b].Position()));
  }
}

void TfrAudioProps::AmplifyChange() {
  if (loading_ || !EqualizerOn()) return;
  Models()->EQ->SetAmplify(tbAmplify.Position());
  tbAmplify.SetHint(IntToStr(-tbAmplify.Position()));
}

// The model is reset whatever the preference says, but the handlers called at the end do nothing
// while EqualizerOn is false. When they do run, the normaliser slider at 0 stores a maximum of 10.
void TfrAudioProps::EqResetClick() {
  TFileModels* file = Models();
  if (!file || !file->EQ) return;
  file->EQ->Reset();
  for (TTrackBar& band : tbEq) band.SetPosition(0);
  tbAmplify.SetPosition(0);
  tbDynAmp.SetPosition(0);
  // What the sliders' change events do after the reset.
  EQTune();
  AmplifyChange();
  DynAmpChange();
}

void TfrAudioProps::NormalizationClick() {
  TFileModels* file = Models();
  if (file && file->DA) file->DA->SetEnabled(cbNormalization.Checked());
  tbDynAmp.SetEnabled(cbNormalization.Checked());
}

// Positions 10 to -10 become 0 to 20. The change is stored only while the equalizer is on too.
void TfrAudioProps::DynAmpChange() {
  if (loading_ || !EqualizerOn() || !Models()->DA) return;
  Models()->DA->SetMaxAmp(10 - tbDynAmp.Position());
}
