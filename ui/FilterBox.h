// The drawing of a DirectShow graph: one self-painting box per filter,
// coloured by its pin counts, with its pins as dots on its edges, laid out
// top-down from the source, and lines to the filters behind its outputs.
// Main thread only.
#pragma once

#include "Controls.h"
#include "ToolRules.h"

#include <windows.h>
#include <dshow.h>
#include <wrl/client.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TFilterControl : public classlib::TWinControl {
public:
  TFilterControl();
  ~TFilterControl() override;

  // Keeps the filter and reads its name.
  void SetFilter(IBaseFilter* filter);
  IBaseFilter* Filter() const { return filter_.Get(); }
  const std::string& FilterName() const { return filterName_; }
  int InputPinCount() const;
  int OutputPinCount() const;
  // The filters behind the connected output pins, in pin order.
  void CollectDownstream();
  void ClearDownstream() { downstream_.clear(); }
  const std::vector<Microsoft::WRL::ComPtr<IBaseFilter>>& Downstream() const { return downstream_; }

  classlib::TNotifyEvent OnFilterClick;

protected:
  void Paint() override;
  void Click() override;

private:
  int PinCount(PIN_DIRECTION direction) const;
  void PaintBox();
  void PaintPins();

  Microsoft::WRL::ComPtr<IBaseFilter> filter_;
  std::string filterName_;
  std::vector<Microsoft::WRL::ComPtr<IBaseFilter>> downstream_;
};

class TFilterBox : public classlib::TWinControl {
public:
  TFilterBox();
  ~TFilterBox() override;

  // Replaces what the box shows with the filters of the graph (none: empty).
  void SetGraph(IFilterGraph* graph);
  void ClearFilters();
  // The focused filter, else the one clicked last; nil without a graph.
  IBaseFilter* GetSelectedFilter() const;
  const std::vector<std::unique_ptr<TFilterControl>>& FilterControls() const { return filterControls_; }
  TFilterControl* LastClicked() const { return lastClicked_; }

  classlib::TNotifyEvent OnSelect;
  classlib::TNotifyEvent OnFilterDblClick;

protected:
  void Paint() override;

private:
  void CreateFilterControls();
  void LayoutFilters();
  // The graph as names and downstream names, in enumeration order.
  std::vector<tools::TGraphNode> Nodes();
  void FilterClicked(classlib::TObject* sender);

  Microsoft::WRL::ComPtr<IFilterGraph> graph_;
  std::vector<std::unique_ptr<TFilterControl>> filterControls_;
  TFilterControl* lastClicked_ = nullptr;
};
