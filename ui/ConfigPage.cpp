#include "ConfigPage.h"

#include "Graphics.h"
#include "WinUtils.h"

#include <algorithm>
#include <vector>

using namespace classlib;

namespace {

// The width of the caption's widest line in the control's font.
int CaptionWidth(const TWinControl& control) {
  TWindowDC screen(nullptr);
  TCanvas canvas(screen.Handle());
  canvas.Font = control.Font();
  int widest = 0;
  const std::string& text = control.Caption();
  for (std::size_t start = 0; start <= text.size();) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    line.erase(std::remove(line.begin(), line.end(), '&'), line.end()); // access-key marks
    widest = std::max(widest, static_cast<int>(canvas.TextExtent(line).cx));
    start = end + 1;
  }
  return widest;
}

// The room beside a caption: a check box's or radio button's box and gap,
// a button's edges, a group box's indent; -1 for a control whose caption is
// not fitted here.
int CaptionMargin(TWinControl& control) {
  if (dynamic_cast<TCheckBox*>(&control) || dynamic_cast<TRadioButton*>(&control)) return 18;
  if (dynamic_cast<TButton*>(&control)) return 8;
  if (dynamic_cast<TGroupBox*>(&control)) return 10;
  if (auto* label = dynamic_cast<TLabel*>(&control)) return label->AutoSize() ? -1 : 0;
  return -1;
}

// Widens the captioned controls inside parent whose language texts are
// longer than their design width (the design was made for shorter texts):
// into the free room on their right, then moving the controls beside them
// on their right as far as the parent's edge allows.
void FitCaptions(TWinControl& parent) {
  for (std::size_t i = 0; i < parent.ControlCount(); ++i) {
    TWinControl& control = parent.Controls(i);
    FitCaptions(control);
    const int margin = CaptionMargin(control);
    if (margin < 0 || control.Caption().empty()) continue;
    int shortfall = CaptionWidth(control) + margin - control.Width();
    if (shortfall <= 0) continue;
    const int edge = parent.ClientWidth() - 2;
    std::vector<TWinControl*> beside; // on the control's right, in its rows
    int nearest = edge, farthest = control.Left() + control.Width();
    for (std::size_t k = 0; k < parent.ControlCount(); ++k) {
      TWinControl& other = parent.Controls(k);
      const bool rows = other.Top() < control.Top() + control.Height() && control.Top() < other.Top() + other.Height();
      if (&other == &control || !rows || other.Left() < control.Left() + control.Width()) continue;
      beside.push_back(&other);
      nearest = std::min(nearest, other.Left() - 2);
      farthest = std::max(farthest, other.Left() + other.Width());
    }
    const int grow = std::max(0, std::min(shortfall, nearest - (control.Left() + control.Width())));
    const int shift = std::max(0, std::min(shortfall - grow, edge - farthest));
    for (TWinControl* other : beside) other->SetLeft(other->Left() + shift);
    control.SetWidth(control.Width() + grow + shift);
  }
}

} // namespace

TConfigPageForm::TConfigPageForm() {
  SetBevelOuter(bvNone);
  SetColor(clBtnFace);
  TFont font;
  font.Name = "MS Sans Serif";
  font.Height = -11;
  SetFont(font);
  SetShowHint(true);
  SetBounds(0, 0, 377, 247);
}

void TConfigPageForm::FormCreate() {
  Localize();
  LoadPrefs();
  FitCaptions(*this);
}

void TConfigPageForm::MarkRestart(TWinControl& control) {
  TFont font = control.Font();
  font.Style |= fsBold;
  font.Color = clMaroon;
  control.SetFont(font);
}
