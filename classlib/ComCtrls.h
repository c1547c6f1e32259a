// Common controls of the system: the track bar (msctls_trackbar32) and the
// up-down control (msctls_updown32).
#pragma once

#include "StdCtrls.h"

#include <cstdint>
#include <functional>

namespace classlib {

enum TTrackBarOrientation { trHorizontal, trVertical };

// A slider over Min ... Max. OnChange runs when the user has moved it (the
// control's scroll notifications), not when the program sets Position.
// Vertical, Min lies at the top.
class TTrackBar : public TSystemControl {
public:
  TTrackBar();
  int Min() const { return min_; }
  int Max() const { return max_; }
  void SetRange(int min, int max);
  int Position() const;
  void SetPosition(int position);
  TTrackBarOrientation Orientation() const { return orientation_; }
  void SetOrientation(TTrackBarOrientation orientation);

  TNotifyEvent OnChange;

protected:
  void CreateParams(TCreateParams& params) const override;
  void DefaultHandler(TMessage& message) override;
  void HandleCreated() override;

private:
  int min_ = 0;
  int max_ = 10;
  int position_ = 0;
  TTrackBarOrientation orientation_ = trHorizontal;
};

enum TUDBtnType { btNext, btPrev };
using TUDClickEvent = std::function<void(TObject* Sender, TUDBtnType Button)>;

// Two arrows that step Position through Min ... Max (up or right: more).
// OnClick runs when an arrow changed the position, not when the program
// sets it.
class TUpDown : public TSystemControl {
public:
  TUpDown();
  std::int16_t Min() const { return min_; }
  std::int16_t Max() const { return max_; }
  void SetRange(std::int16_t min, std::int16_t max);
  std::int16_t Position() const;
  void SetPosition(std::int16_t position);

  TUDClickEvent OnClick;

protected:
  void CreateParams(TCreateParams& params) const override;
  void DefaultHandler(TMessage& message) override;
  void HandleCreated() override;

private:
  std::int16_t min_ = 0;
  std::int16_t max_ = 100;
  std::int16_t position_ = 0;
};

} // namespace classlib
