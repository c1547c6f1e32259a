// The filter's side of its parameters: locked access, making committed
// values effective, and the settings kept in the registry.
#include "DVDenoiser.h"

#include "Guids.h"

namespace DENOISER {

using ModuleConfig::CBaseParam;
using ModuleConfig::ScopedVariant;

namespace {

const char SettingsKey[] = "Software\\NORVANE\\Lumaveil\\KZ.exe";

// The registry copy is kept only when the host's program is known.
bool HostProgramKnown() {
  char path[MAX_PATH];
  // A zero return means the lookup failed; a truncated path still counts as known, because the
  // path itself is not used.
  return GetModuleFileNameA(nullptr, path, MAX_PATH) != 0;
}

} // namespace

HRESULT STDMETHODCALLTYPE DVDenoiser::SetValue(const GUID* id, VARIANT* value) {
  if (!id)
    return E_POINTER;
  dshowbase::CAutoLock lock(&paramLock_);
  return CModuleConfig::SetValue(id, value);
}

HRESULT STDMETHODCALLTYPE DVDenoiser::GetValue(const GUID* id, VARIANT* value) {
  dshowbase::CAutoLock lock(&paramLock_);
  return CModuleConfig::GetValue(id, value);
}

HRESULT DVDenoiser::CheckConfigVersion() { return configVersion_ == 1 ? S_OK : E_FAIL; }

// Reads each named parameter back from its own object and ignores the values passed in. The
// clamping, overlay update and save below rely on the copying being finished.
HRESULT DVDenoiser::ApplyParamChanges(long count, const GUID* ids, VARIANT*) {
  dshowbase::CAutoLock lock(&paramLock_);
  ResetStartTime();
  for (long i = 0; i < count; ++i) {
    CBaseParam* param = FindParam(ids[i]);
    // An unknown id ends the copying, not the call: values copied before it still go through the
    // steps below.
    if (!param)
      break;
    ScopedVariant value;
    if (FAILED(param->GetValue(&value, FALSE)))
      continue;
    const GUID& id = ids[i];
    // Both records need the value: the renderer reads the parameter record, while the streaming
    // code takes interval and position from the filter record.
    for (DVDenoiserConfig* record : {&paramRecord_, &filterRecord_}) {
      if (id == ParamSavePending)
        record->savePending = value.lVal;
      else if (id == ParamFontSize)
        record->fontSizeIndex = value.lVal;
      else if (id == ParamInterval)
        record->interval = value.dblVal;
      else if (id == ParamPosition)
        record->position = value.lVal;
      else if (id == ParamTransparency)
        record->transparency = value.dblVal;
      else if (id == ParamKeepProportions)
        record->keepProportions = value.lVal;
      else if (id == ParamText)
        record->text.Assign(value.bstrVal, SysStringLen(value.bstrVal));
      else if (id == ParamPicturePath)
        record->picturePath.Assign(value.bstrVal, SysStringLen(value.bstrVal));
    }
  }
  // Clamping precedes the overlay update and the save, so a transparency of 150 has become 100 by
  // then.
  paramRecord_.Validate();
  filterRecord_.Validate();
  UpdateOverlayFromSettings();
  if (paramRecord_.savePending)
    SaveSettings();
  return S_OK;
}

// ApplyParamChanges and Pause call this holding paramLock_, and UpdateOverlay then takes
// overlayLock_; keep that order elsewhere to avoid a deadlock. The code page must match the one
// AnsiToUtf8 reads.
void DVDenoiser::UpdateOverlayFromSettings() {
  UpdateOverlay(paramRecord_.picturePath.Narrow(CP_THREAD_ACP),
                paramRecord_.text.Narrow(CP_THREAD_ACP));
}

void DVDenoiser::SaveSettings() {
  if (HostProgramKnown())
    SaveToRegistryStorage(HKEY_CURRENT_USER, SettingsKey);
}

void DVDenoiser::LoadSettings() {
  if (HostProgramKnown())
    LoadFromRegistryStorage(HKEY_CURRENT_USER, SettingsKey);
}

} // namespace DENOISER
