// The filter graph window: the graph of the open file drawn by a filter
// box, the facts of the selected filter, and a button that opens its
// property pages (optionally with playback stopped). Created for one modal
// showing by command 104.
#pragma once

#include "FilterBox.h"
#include "Forms.h"
#include "ExtCtrls.h"
#include "StdCtrls.h"

#include <functional>
#include <memory>
#include <string>

class TDirectShowHelper;

class TfrFilters : public classlib::TForm {
public:
  TfrFilters();
  ~TfrFilters() override;

  // Shows the helper's graph (nothing without a helper or a graph).
  void LoadGraph(TDirectShowHelper* helper);
  void FilterSelected();
  void ShowFilterInfo();
  void FilterPropsClick();
  void ShowFilterPages(IBaseFilter* filter);

  // Puts play, pause or speed play back after the property pages.
  std::function<void()> RestorePlayState;

  TFilterBox& Box() { return *box_; }
  classlib::TMemo mmProps;
  classlib::TButton btFilterProps;
  classlib::TCheckBox cbStopBeforeProps;
  classlib::TPanel pnFltBox;

private:
  void Localize();

  TDirectShowHelper* helper_ = nullptr;
  std::unique_ptr<TFilterBox> box_;
};

// The open window; nil while there is none.
inline TfrFilters* frFilters = nullptr;
