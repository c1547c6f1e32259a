/*
 * Shows a playing graph's filters next to the facts of the selected one and opens its property
 * pages. LoadGraph comes first and hands the helper's graph to the box; the box then reports
 * clicks to FilterSelected and double clicks to FilterPropsClick. The window uses the helper
 * without owning it, so the helper must stay alive while the window can still call it.
 */
#include "Filters.h"

#include "CoreServices.h"
#include "DShowHlp.h"
#include "GraphLog.h"
#include "SysUtils.h"
#include "ToolRules.h"
#include "WinUtils.h"

using namespace classlib;

TfrFilters::TfrFilters() {
  SetKeyPreview(true);
  SetPosition(poScreenCenter);
  SetClientSize(673, 403);
  frFilters = this;
  mmProps.SetParent(this);
  mmProps.SetScrollBars(ssBoth);
  mmProps.SetWordWrap(false);
  mmProps.SetReadOnly(true);
  btFilterProps.SetParent(this);
  btFilterProps.OnClick = [this](TObject*) { FilterPropsClick(); };
  cbStopBeforeProps.SetParent(this);
  pnFltBox.SetParent(this);
  pnFltBox.SetBevelOuter(bvLowered);
  box_ = std::make_unique<TFilterBox>();
  box_->SetParent(&pnFltBox);
  box_->SetAlign(alClient);
  box_->OnSelect = [this](TObject*) { FilterSelected(); };
  box_->OnFilterDblClick = [this](TObject*) { FilterPropsClick(); };
  Localize();

  const int w = ClientWidth(), h = ClientHeight();
  // For a client width of 673 the memo gets 235, so the panel starts at 243 and is 418 wide, which
  // leaves 12 free on the right.
  const int memoWidth = w * 35 / 100;
  mmProps.SetBounds(4, 4, memoWidth, h - 100);
  mmProps.SetAnchors(akLeft | akTop | akBottom);
  pnFltBox.SetBounds(memoWidth + 8, 4, w - (memoWidth + 8) - 12, h - 8);
  pnFltBox.SetAnchors(akLeft | akTop | akRight | akBottom);
  btFilterProps.SetBounds(4, h - 90, memoWidth, 25);
  btFilterProps.SetAnchors(akLeft | akBottom);
  cbStopBeforeProps.SetBounds(4, h - 60, memoWidth, 21);
  cbStopBeforeProps.SetAnchors(akLeft | akBottom);
  CloseOnEscape();
}

TfrFilters::~TfrFilters() {
  // The box goes while its parent panel still exists, and its references to the graph and filters
  // go with it.
  box_.reset();
  if (frFilters == this) frFilters = nullptr;
}

void TfrFilters::Localize() {
  SetCaption(LangText("Filters"));
  btFilterProps.SetCaption(LangText("Filters.PropertiesDialog"));
  cbStopBeforeProps.SetCaption(LangText("Filters.StopBeforeChange"));
}

void TfrFilters::LoadGraph(TDirectShowHelper* helper) {
  helper_ = helper;
  // Disabled until a selected filter is found to have property pages.
  btFilterProps.SetEnabled(false);
  mmProps.Clear();
  if (helper && helper->Graph) box_->SetGraph(helper->Graph.Get());
}

void TfrFilters::FilterSelected() {
  ShowFilterInfo();
  if (IBaseFilter* filter = box_->GetSelectedFilter()) btFilterProps.SetEnabled(TDirectShowHelper::HasPropertyPages(filter));
}

void TfrFilters::ShowFilterInfo() {
  mmProps.Clear();
  IBaseFilter* filter = box_->GetSelectedFilter();
  if (!filter) return;
  std::vector<std::string> lines;
  lines.push_back("Name: " + TDirectShowHelper::GetFilterName(filter));
  const CLSID clsid = TDirectShowHelper::GetFilterClassID(filter);
  lines.push_back("CLSID: " + GUIDToString(clsid));
  // Without a class identifier there is nothing to look the registered facts up by, so only the
  // name and CLSID lines are shown.
  if (clsid != GUID_NULL) {
    TFilterCommander facts;
    facts.ReadFilter(clsid);
    lines.push_back("FriendlyName: " + facts.FriendlyName);
    // The merit is padded to eight hex digits: 0x600000 appears as 0x00600000.
    lines.push_back(Format("Merit: 0x%.8X (%s)", facts.Merit, tools::MeritName(facts.Merit).c_str()));
    lines.push_back("FileName: " + ExtractFileName(facts.FileName));
    lines.push_back("Module: " + (FileExists(facts.FileName) ? facts.FileName : std::string("?")));
    lines.push_back("Manufacturer: " + facts.CompanyName);
  }
  for (std::string& line : lines) line = AnsiToUtf8(line); // names and paths
  mmProps.SetLines(lines);
}

void TfrFilters::FilterPropsClick() {
  // A double click on a box arrives here too, so the button's state also keeps it from opening
  // pages for a filter that has none.
  if (!btFilterProps.Enabled()) return;
  if (IBaseFilter* filter = box_->GetSelectedFilter()) ShowFilterPages(filter);
}

// An exception is handled inside, so the window still comes to the front and RestorePlayState
// still runs, whether or not playback was stopped here.
void TfrFilters::ShowFilterPages(IBaseFilter* filter) {
  try {
    if (cbStopBeforeProps.Checked() && helper_ && helper_->MediaControl) {
      helper_->Stop();
      // A graph that did not stop was given up: its filters are not called
      // again, and the box shows none.
      if (!helper_->Graph) {
        // Emptying the box releases its references, and the filter argument is only borrowed from
        // it. The return therefore comes before the pointer could be used again.
        box_->SetGraph(nullptr);
        mmProps.Clear();
        btFilterProps.SetEnabled(false);
        return;
      }
    }
    if (helper_) helper_->ShowFilterProperties(Handle(), filter);
  } catch (...) {
    Application.HandleException(this);
  }
  SetForegroundWindow(Handle());
  if (RestorePlayState) RestorePlayState();
}
