/*
 * Plays numbered voice clips in a filter graph separate from the main one. The constructor makes
 * the graph; each Play stops it, empties it, renders the clip's file and runs it again. State
 * changes go through the helper, which may report that a change was given up; the player then lets
 * go of the graph for good.
 */
#include "SubVoice.h"

#include "CoreServices.h"
#include "DShowHlp.h"
#include "MultiLog.h"
#include "SysUtils.h"

using Microsoft::WRL::ComPtr;

namespace {
// Logs a failure under its scope and answers true for it, so that calls can be tested and logged
// in one step.
bool Failed(HRESULT hr, const char* scope) {
  if (SUCCEEDED(hr)) return false;
  LogHR(std::string("!TSubVoicePlayer: ") + scope, hr);
  return true;
}
} // namespace

TSubVoicePlayer::TSubVoicePlayer(TDirectShowHelper& helper, std::string folder)
    : TSubVoiceClips(std::move(folder)), helper_(helper) {
  if (Failed(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                              reinterpret_cast<void**>(Graph.GetAddressOf())),
             "CoCreateInstance(FilterGraph)"))
    return;
  Failed(Graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(Control.GetAddressOf())),
         "Graph.QueryInterface(IMediaControl)");
}

TSubVoicePlayer::~TSubVoicePlayer() {
  if (Control) ChangeState(State_Stopped);
}

bool TSubVoicePlayer::ChangeState(FILTER_STATE state) {
  HRESULT hr = S_OK;
  switch (helper_.ChangeGraphState(Control.Get(), state, hr)) {
  case TStateChange::Done:
    return !Failed(hr, state == State_Stopped ? "Control.Stop" : "Control.Run");
  case TStateChange::Refused:
    return false;
  // Detaching leaves both pointers null without releasing them, so Play and the destructor do
  // nothing from then on.
  case TStateChange::GivenUp:
    break;
  }
  // Released, the graph would be torn down under the call that hangs.
  static_cast<void>(Control.Detach());
  static_cast<void>(Graph.Detach());
  return false;
}

void TSubVoicePlayer::RemoveAllFilters() {
  ComPtr<IEnumFilters> filters;
  if (Failed(Graph->EnumFilters(&filters), "Graph.EnumFilters")) return;
  ComPtr<IBaseFilter> filter;
  while (filters->Next(1, filter.ReleaseAndGetAddressOf(), nullptr) == S_OK) {
    ComPtr<IEnumPins> pins;
    if (!Failed(filter->EnumPins(&pins), "Filter.EnumPins")) {
      ComPtr<IPin> pin;
      while (pins->Next(1, pin.ReleaseAndGetAddressOf(), nullptr) == S_OK) {
        ComPtr<IPin> peer;
        if (pin->ConnectedTo(&peer) != S_OK) continue;
        // Disconnect breaks only the end it is given, so it is called for both pins.
        Failed(Graph->Disconnect(peer.Get()), "Graph.Disconnect(cPin)");
        Failed(Graph->Disconnect(pin.Get()), "Graph.Disconnect(Pin)");
      }
    }
    // A filter that stays in the graph would be found again for ever.
    if (Failed(Graph->RemoveFilter(filter.Get()), "Graph.RemoveFilter")) return;
    // Removing a filter puts the enumerator out of step with the graph; reset, it starts again
    // with the filters that remain.
    if (Failed(filters->Reset(), "FEnum.Reset")) return;
  }
}

void TSubVoicePlayer::Play(std::int32_t n) {
  const std::string path = ClipPath(n);
  if (!Graph || !Control || !classlib::FileExists(path)) return;
  // Filters are removed only from a stopped graph. A refused or abandoned stop also ends here,
  // before Graph is used again.
  if (!ChangeState(State_Stopped)) return;
  RemoveAllFilters();
  const std::wstring wide = ToWide(path);
  if (Failed(Graph->RenderFile(wide.c_str(), nullptr), "Graph.RenderFile")) return;
  ChangeState(State_Running);
}
