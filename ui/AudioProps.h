// The sound settings window of command 400: up to five audio channels with
// volume, balance, on/off and decoder pages, the ten-band equalizer with
// pre-amplification, and the normaliser. Every control writes into the open
// file's audio, equalizer and normaliser models. Created once and kept.
#pragma once

#include "ComCtrls.h"
#include "Forms.h"
#include "StdCtrls.h"
#include "VCL2Model.h"

#include <array>
#include <functional>
#include <memory>

struct TFileModels;

class TfrAudioProps : public classlib::TForm {
public:
  // The open file's models (nil while no file is open).
  TfrAudioProps(TModelManager& models, std::function<TFileModels*()> fileModels);
  ~TfrAudioProps() override;

  void Localize();
  void LoadChannels();
  void EQTune();
  void AmplifyChange();
  void EqResetClick();
  void NormalizationClick();
  void DynAmpChange();
  void VolumeChange();
  void BalanceChange();
  void ChannelClick(int channel); // 1 ... 5

  std::array<classlib::TGroupBox, 5> gb;
  std::array<classlib::TCheckBox, 5> cb;
  std::array<classlib::TTrackBar, 5> tb;
  std::array<classlib::TTrackBar, 5> tbBal;
  std::array<classlib::TButton, 5> bt;
  classlib::TGroupBox gbEQ;
  std::array<classlib::TTrackBar, 10> tbEq;
  std::array<classlib::TLabel, 10> lbl;
  classlib::TTrackBar tbAmplify;
  classlib::TLabel lbAmplify;
  classlib::TButton btEqReset;
  classlib::TCheckBox cbNormalization;
  classlib::TGroupBox gbNormalization;
  classlib::TTrackBar tbDynAmp;

private:
  void Place();
  void Activated();
  bool EqualizerOn();
  TFileModels* Models() { return fileModels_ ? fileModels_() : nullptr; }

  TModelManager& models_;
  std::function<TFileModels*()> fileModels_;
  std::unique_ptr<TVCL2Model> bindings_;
  int savedHintPause_ = 0;
  // Set while the window itself moves its controls.
  bool loading_ = false;
};

// The window once made; nil before.
inline TfrAudioProps* frAudioProps = nullptr;
