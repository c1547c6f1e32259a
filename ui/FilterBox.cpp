/*
 * Draws a DirectShow filter graph as a box with one child control per filter. SetGraph drops the
 * old controls, enumerates the graph's filters into new ones, then places them by their pin
 * connections. Nodes turns those connections into indices into filterControls_, so its order, the
 * layout's places and the rectangles used for the lines must all match that vector. A click gives
 * a control the focus and reports to the box, which remembers it as the fallback selection.
 */
#include "FilterBox.h"

#include "DShowHlp.h"
#include "SysUtils.h"

#include <algorithm>

using Microsoft::WRL::ComPtr;
using namespace classlib;

namespace {
constexpr int kBoxWidth = 180, kBoxHeight = 40;

// A dot of the given fill with a black outline, through the canvas's context.
void Dot(TCanvas& canvas, const TRect& r, TColor fill) {
  const TPenHandle pen(CreatePen(PS_SOLID, 1, RGB(0, 0, 0)));
  const TBrushHandle brush(CreateSolidBrush(ColorToRGB(fill)));
  HDC dc = canvas.Handle();
  HGDIOBJ oldPen = SelectObject(dc, pen.get());
  HGDIOBJ oldBrush = SelectObject(dc, brush.get());
  Ellipse(dc, r.Left, r.Top, r.Right, r.Bottom);
  // The old objects go back before the handles are destroyed on return, since GDI objects must not
  // be deleted while selected in a context.
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
}
} // namespace

TFilterControl::TFilterControl() {
  SetBounds(0, 0, kBoxWidth, kBoxHeight);
  SetColor(clGreen);
  // Paint frames the focused box, so gaining or losing the focus must redraw it. The message still
  // goes on to the default handling.
  auto repaint = [this](TMessage& m) {
    Invalidate();
    DefaultHandler(m);
  };
  SetMessageHandler(WM_SETFOCUS, repaint);
  SetMessageHandler(WM_KILLFOCUS, repaint);
}

TFilterControl::~TFilterControl() = default;

void TFilterControl::SetFilter(IBaseFilter* filter) {
  filter_ = filter;
  filterName_ = AnsiToUtf8(TDirectShowHelper::GetFilterName(filter));
}

int TFilterControl::PinCount(PIN_DIRECTION direction) const {
  int count = 0;
  ComPtr<IEnumPins> pins;
  if (!filter_ || FAILED(filter_->EnumPins(&pins)) || !pins) return 0;
  ComPtr<IPin> pin;
  // ReleaseAndGetAddressOf lets go of the previous pin before the next one is written, so no
  // reference is lost. The direction is read only if the query succeeded.
  while (pins->Next(1, pin.ReleaseAndGetAddressOf(), nullptr) == S_OK) {
    PIN_DIRECTION d;
    if (SUCCEEDED(pin->QueryDirection(&d)) && d == direction) ++count;
  }
  return count;
}

int TFilterControl::InputPinCount() const { return PinCount(PINDIR_INPUT); }
int TFilterControl::OutputPinCount() const { return PinCount(PINDIR_OUTPUT); }

// Rebuilds the list by asking each connected output pin for its peer's owner. A filter reached
// through two output pins is listed twice.
void TFilterControl::CollectDownstream() {
  downstream_.clear();
  ComPtr<IEnumPins> pins;
  if (!filter_ || FAILED(filter_->EnumPins(&pins)) || !pins) return;
  pins->Reset();
  ComPtr<IPin> pin;
  while (pins->Next(1, pin.ReleaseAndGetAddressOf(), nullptr) == S_OK) {
    PIN_DIRECTION d;
    ComPtr<IPin> peer;
    if (FAILED(pin->QueryDirection(&d)) || d != PINDIR_OUTPUT || FAILED(pin->ConnectedTo(&peer)) || !peer) continue;
    PIN_INFO info{};
    if (SUCCEEDED(peer->QueryPinInfo(&info)) && info.pFilter) {
      downstream_.emplace_back(info.pFilter);
      // QueryPinInfo hands out a counted reference to the filter. The list has just taken its own,
      // so this one is given back.
      info.pFilter->Release();
    }
  }
}

void TFilterControl::Paint() {
  PaintBox();
  PaintPins();
}

void TFilterControl::PaintBox() {
  TCanvas& canvas = Canvas();
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = tools::FilterBoxColor(InputPinCount(), OutputPinCount());
  canvas.FillRect({0, 0, Width(), Height()});
  canvas.Brush.Style = bsClear;
  if (Focused()) {
    canvas.Brush.Style = bsSolid;
    canvas.Brush.Color = clWhite;
    // Two nested one-pixel frames make a border two pixels thick.
    canvas.FrameRect({0, 0, Width(), Height()});
    canvas.FrameRect({1, 1, Width() - 1, Height() - 1});
    canvas.Brush.Style = bsClear;
  }
  TFont font;
  font.Name = "Tahoma";
  font.SetSize(8);
  font.Color = clWhite;
  canvas.Font = font;
  const TSize extent = canvas.TextExtent(filterName_);
  // Centres the name: a text 80 wide in a box of 180 starts at 50.
  canvas.TextOut((Width() - extent.cx) / 2, (Height() - extent.cy) / 2, filterName_);
}

void TFilterControl::PaintPins() {
  TCanvas& canvas = Canvas();
  const int inputs = InputPinCount();
  // Dividing by one more than the count spaces the pins evenly and avoids a division by zero: two
  // inputs in a width of 180 sit at 60 and 120.
  int step = Width() / (inputs + 1);
  for (int k = 0; k < inputs; ++k) {
    const int x = (k + 1) * step;
    // The circle is centred on the edge, so its outer half falls outside the control and a half
    // dot shows.
    Dot(canvas, {x - 5, -5, x + 5, 5}, RGBColor(0, 0, 255));
  }
  const int outputs = OutputPinCount();
  step = Width() / (outputs + 1);
  for (int k = 0; k < outputs; ++k) {
    const int x = (k + 1) * step;
    Dot(canvas, {x - 5, Height() - 5, x + 5, Height() + 5}, RGBColor(255, 0, 0));
  }
}

void TFilterControl::Click() {
  TWinControl::Click();
  // The focus must move before the handler runs: GetSelectedFilter prefers the focused control and
  // would otherwise still find the one selected before.
  SetFocus();
  if (OnFilterClick) OnFilterClick(this);
}

TFilterBox::TFilterBox() { SetColor(RGBColor(192, 192, 192)); }

TFilterBox::~TFilterBox() { ClearFilters(); }

void TFilterBox::ClearFilters() {
  graph_.Reset();
  // lastClicked_ points into filterControls_ without owning, so it is cleared before the controls
  // go. Their references to the filters end with them.
  lastClicked_ = nullptr;
  filterControls_.clear();
}

// A null graph just leaves the box empty. The layout comes last because it needs the controls and
// their pins.
void TFilterBox::SetGraph(IFilterGraph* graph) {
  ClearFilters();
  graph_ = graph;
  CreateFilterControls();
  LayoutFilters();
  Invalidate();
}

void TFilterBox::CreateFilterControls() {
  ComPtr<IEnumFilters> filters;
  if (!graph_ || FAILED(graph_->EnumFilters(&filters)) || !filters) return;
  ComPtr<IBaseFilter> filter;
  while (filters->Next(1, filter.ReleaseAndGetAddressOf(), nullptr) == S_OK) {
    auto control = std::make_unique<TFilterControl>();
    control->SetParent(this);
    control->SetFilter(filter.Get());
    control->OnFilterClick = [this](TObject* sender) { FilterClicked(sender); };
    control->OnDblClick = [this](TObject*) {
      if (OnFilterDblClick) OnFilterDblClick(this);
    };
    filterControls_.push_back(std::move(control));
  }
}

// Each node's Downstream holds positions in filterControls_: if the first filter feeds the third,
// node 0 holds 2.
std::vector<tools::TGraphNode> TFilterBox::Nodes() {
  // Filters compare by their object's identity.
  auto identity = [](IUnknown* object) {
    ComPtr<IUnknown> unknown;
    if (object) object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(unknown.GetAddressOf()));
    // COM gives the same IUnknown pointer for one object whatever interface it is asked through.
    // The reference is dropped here because the pointer is only compared, never called.
    return unknown.Get();
  };
  std::vector<IUnknown*> objects;
  for (const auto& control : filterControls_) objects.push_back(identity(control->Filter()));
  std::vector<tools::TGraphNode> nodes;
  for (const auto& control : filterControls_) {
    tools::TGraphNode node{control->FilterName(), control->InputPinCount(), {}};
    control->CollectDownstream();
    for (const auto& filter : control->Downstream()) {
      const auto at = std::find(objects.begin(), objects.end(), identity(filter.Get()));
      // A peer that is not among the shown filters gets no entry.
      if (at != objects.end()) node.Downstream.push_back(static_cast<int>(at - objects.begin()));
    }
    // The downstream references are needed only for this node, so they are not held between calls.
    control->ClearDownstream();
    nodes.push_back(std::move(node));
  }
  return nodes;
}

void TFilterBox::LayoutFilters() {
  if (filterControls_.empty()) return;
  // All controls have the same size, so the first one's serves for the whole layout.
  const int w = filterControls_.front()->Width(), h = filterControls_.front()->Height();
  const auto places = tools::LayoutFilters(Nodes(), w, h);
  for (std::size_t i = 0; i < filterControls_.size(); ++i)
    filterControls_[i]->SetBounds(places[i].X, places[i].Y, w, h);
}

void TFilterBox::Paint() {
  TWinControl::Paint();
  std::vector<TRect> rects;
  for (const auto& control : filterControls_) rects.push_back(control->BoundsRect());
  TCanvas& canvas = Canvas();
  canvas.Pen = TPen{clBlack, 3, psSolid};
  // The connections are read from the pins again at each paint, so the lines follow the graph's
  // current state.
  for (const tools::TLine& line : tools::FilterLines(Nodes(), rects)) {
    canvas.MoveTo(line.From.X, line.From.Y);
    canvas.LineTo(line.To.X, line.To.Y);
  }
}

// The pointer is borrowed: it is held by its control, so it must not be used after ClearFilters or
// SetGraph unless the caller takes a reference.
IBaseFilter* TFilterBox::GetSelectedFilter() const {
  if (!graph_) return nullptr;
  for (const auto& control : filterControls_)
    if (control->Focused()) return control->Filter();
  return lastClicked_ ? lastClicked_->Filter() : nullptr;
}

void TFilterBox::FilterClicked(TObject* sender) {
  // The cast relies on TFilterControl::Click passing itself as the sender. The field is set before
  // OnSelect so that its handler can already ask for the selection.
  lastClicked_ = static_cast<TFilterControl*>(sender);
  if (OnSelect) OnSelect(this);
  Invalidate();
}
