// The video properties window of command 300: brightness, contrast and
// saturation, the aspect choice, the zoom with a map of screen, window and
// picture, and the own video processor's flip and kernel. It changes
// nothing itself: colours go to the DirectShow helper, geometry to the open
// file's video model, flip and kernel into the processor's settings.
// Created once and kept.
#pragma once

#include "ComCtrls.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "StdCtrls.h"
#include "VCL2Model.h"

#include <functional>
#include <memory>

class TDirectShowHelper;
class TVideoPropsModel;

// What the window reads of the program and its main window.
struct TVideoPropsHost {
  std::function<TDirectShowHelper*()> Helper;
  std::function<TVideoPropsModel*()> VideoModel;
  // The picture's place relative to the video area; the main window and
  // its video area on the screen.
  std::function<classlib::TRect()> VideoRect;
  std::function<classlib::TRect()> MainWindowRect;
  std::function<classlib::TRect()> VideoAreaRect;
};

class TfrVideoProps : public classlib::TForm {
public:
  TfrVideoProps(TModelManager& models, TVideoPropsHost host);
  ~TfrVideoProps() override;

  void LoadValues();
  void UpdateZoom();
  void DrawZoomPreview();
  void Localize();
  void ColorsChanged();
  void AspectClick();
  void FlipClick();
  void EffectChange();

  classlib::TGroupBox gbColors, gbBr, gbCo, gbSa, gbGeometry, gbZoom, gbVideoProc, gbEffect;
  classlib::TTrackBar tbBr, tbCo, tbSa;
  classlib::TButton btResetBCS;
  classlib::TCheckBox cbAR;
  classlib::TRadioButton rb1, rb2, rb3, rb4;
  classlib::TTrackBar tbZx, tbZy;
  classlib::TButton btResetZoom;
  classlib::TPaintBox imZoom;
  classlib::TCheckBox cbVFlip;
  classlib::TTrackBar tbEffect;
  classlib::TLabel lbSoft, lbNormal, lbSharp;
  classlib::TButton btVideoDec;
  classlib::TTimer Timer1;

private:
  void Activated();
  void PaintZoom();
  void Place();

  TModelManager& models_;
  TVideoPropsHost host_;
  std::unique_ptr<TVCL2Model> bindings_;
  std::vector<std::unique_ptr<classlib::TLabel>> scaleLabels_;
  classlib::TBitmap zoomImage_{160, 120};
  bool inAspect_ = false;
};

// The window once made; nil before.
inline TfrVideoProps* frVideoProps = nullptr;
