// The subtitles window of command 352: for each of the two subtitle streams
// the loaded file, "Show", the vertical position, the time shift (slider,
// up-down and text), its reset, "Load", and a font preview whose font and
// colour go straight to the main window's subtitle panels (not saved).
// Created once and kept.
#pragma once

#include "ComCtrls.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "StdCtrls.h"
#include "VCL2Model.h"

#include <array>
#include <functional>
#include <memory>

struct TSubtitlesHost {
  // The open media has video.
  std::function<bool()> HasVideo;
  // Gives the main window's two subtitle panels these fonts and repaints them.
  std::function<void(const classlib::TFont& first, const classlib::TFont& second)> ApplyFonts;
  // The user's decimal separator.
  std::function<char()> DecimalSeparator;
};

class TfrSubtitles : public classlib::TForm {
public:
  TfrSubtitles(TModelManager& models, TSubtitlesHost host);
  ~TfrSubtitles() override;

  void Localize();
  void UpdateStreams();
  void ShowShift1() { ShowShift(0); }
  void ShowShift2() { ShowShift(1); }
  void ShowShift(int slot);
  void ShiftEdited(int slot);
  void ApplyFonts();
  void PreviewClick(int slot);
  void ColorClick(int slot);

  std::array<classlib::TGroupBox, 2> gbSubs;
  std::array<classlib::TCheckBox, 2> cbSub;
  std::array<classlib::TTrackBar, 2> tbPos;
  std::array<classlib::TTrackBar, 2> tbShift;
  std::array<classlib::TUpDown, 2> udShift;
  std::array<classlib::TEdit, 2> edShift;
  std::array<classlib::TButton, 2> bbReset;
  std::array<classlib::TButton, 2> btLoad;
  std::array<classlib::TPanel, 2> pnPrv;
  std::array<classlib::TShape, 2> sbColor;

private:
  void Place();
  void Activated();
  char Separator() const;

  TModelManager& models_;
  TSubtitlesHost host_;
  std::unique_ptr<TVCL2Model> bindings_;
  std::vector<std::unique_ptr<classlib::TLabel>> labels_;
};

// The window once made; nil before.
inline TfrSubtitles* frSubtitles = nullptr;
