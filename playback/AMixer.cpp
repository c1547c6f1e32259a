/*
 * Sets, saves and restores the speakers' master and wave-output volumes through the Windows mixer
 * API. Reading and writing share one walk: Access goes over devices and lines and hands the
 * matching ones to AccessLine, which handles their volume controls. The first Set saves the
 * present volumes before it writes, and RestoreVolumes writes them back. A failing device, line or
 * control is logged and the walk goes on with the next.
 */
#include "AMixer.h"

#include "SoundMath.h"

#include "MultiLog.h"
#include "SysUtils.h"

#include <mmsystem.h>

using classlib::Format;

// Just logs. Callers that depend on the result test it themselves.
void MixerCheck(MMRESULT result, const char* call) {
  if (result != MMSYSERR_NOERROR) Log(Format("!Mixer Error:[%.8x] %s", static_cast<unsigned>(result), call));
}

void TMixerVolumes::SetMasterVolume(int percent) { Set(TTarget::Master, percent); }
void TMixerVolumes::SetWaveVolume(int percent) { Set(TTarget::Wave, percent); }

void TMixerVolumes::Set(TTarget target, int percent) {
  // The save has to come before the write, or the new volume would be recorded as the original
  // one.
  if (!saved_) SaveVolumes();
  const std::uint32_t value = MixerValue(percent);
  Write(target, value, value);
}

void TMixerVolumes::SaveVolumes() {
  // Reduces the values to a pair: none gives {0, 0}, a single v gives {v, v}, and {5, 9, 7} gives
  // {5, 9}.
  auto firstTwo = [](const std::vector<std::uint32_t>& v) {
    std::array<std::uint32_t, 2> pair{};
    if (!v.empty()) pair = {v[0], v.size() > 1 ? v[1] : v[0]};
    return pair;
  };
  master_ = firstTwo(Read(TTarget::Master));
  wave_ = firstTwo(Read(TTarget::Wave));
  saved_ = true;
}

// saved_ stays set, so a later Set does not save again and another restore writes the same
// original values.
void TMixerVolumes::RestoreVolumes() {
  if (!saved_) return;
  Write(TTarget::Master, master_[0], master_[1]);
  Write(TTarget::Wave, wave_[0], wave_[1]);
}

std::vector<std::uint32_t> TMixerVolumes::Read(TTarget target) {
  std::vector<std::uint32_t> values;
  Access(target, false, values, 0, 0);
  return values;
}

void TMixerVolumes::Write(TTarget target, std::uint32_t first, std::uint32_t second) {
  std::vector<std::uint32_t> values;
  Access(target, true, values, first, second);
}

void TMixerVolumes::Access(TTarget target, bool write, std::vector<std::uint32_t>& values, std::uint32_t first,
                           std::uint32_t second) {
  const UINT devices = mixerGetNumDevs();
  for (UINT device = 0; device < devices; ++device) {
    MIXERCAPSA caps{};
    MMRESULT r = mixerGetDevCapsA(device, &caps, sizeof caps);
    MixerCheck(r, "mixerGetDevCaps");
    if (r != MMSYSERR_NOERROR) continue;
    HMIXER mixer = nullptr;
    r = mixerOpen(&mixer, device, 0, 0, MIXER_OBJECTF_MIXER);
    MixerCheck(r, "mixerOpen");
    if (r != MMSYSERR_NOERROR) continue;
    const auto object = reinterpret_cast<HMIXEROBJ>(mixer);
    for (DWORD d = 0; d < caps.cDestinations; ++d) {
      MIXERLINEA dest{};
      // The structure size has to be filled in before the call, as the API checks it.
      dest.cbStruct = sizeof dest;
      dest.dwDestination = d;
      r = mixerGetLineInfoA(object, &dest, MIXER_GETLINEINFOF_DESTINATION);
      MixerCheck(r, "mixerGetLineInfo");
      if (r != MMSYSERR_NOERROR || dest.dwComponentType != MIXERLINE_COMPONENTTYPE_DST_SPEAKERS) continue;
      if (target == TTarget::Master) {
        // A line without controls has nothing for AccessLine to query.
        if (dest.cControls > 0) AccessLine(object, dest, write, values, first, second);
        continue;
      }
      // The wave volume belongs to a source line that feeds the speakers, so the sources of this
      // destination are searched too.
      for (DWORD s = 0; s < dest.cConnections; ++s) {
        MIXERLINEA source{};
        source.cbStruct = sizeof source;
        source.dwDestination = d;
        source.dwSource = s;
        r = mixerGetLineInfoA(object, &source, MIXER_GETLINEINFOF_SOURCE);
        MixerCheck(r, "mixerGetLineInfo");
        if (r == MMSYSERR_NOERROR && source.dwComponentType == MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT &&
            source.cControls > 0)
          AccessLine(object, source, write, values, first, second);
      }
    }
    // Reached for each device that was opened, because the continues above belong to the inner
    // loops.
    mixerClose(mixer);
  }
}

void TMixerVolumes::AccessLine(HMIXEROBJ mixer, const MIXERLINEA& line, bool write,
                               std::vector<std::uint32_t>& values, std::uint32_t first, std::uint32_t second) {
  if (line.cControls > MaxControls) {
    Log(Format("!Mixer: line \"%s\" has %lu controls, skipped", line.szName, line.cControls));
    return;
  }
  // The API fills this array through list.pamxctrl, so it needs room for exactly cControls entries
  // of cbmxctrl bytes.
  std::vector<MIXERCONTROLA> controls(line.cControls);
  MIXERLINECONTROLSA list{};
  list.cbStruct = sizeof list;
  list.dwLineID = line.dwLineID;
  list.cControls = line.cControls;
  list.cbmxctrl = sizeof(MIXERCONTROLA);
  list.pamxctrl = controls.data();
  MMRESULT r = mixerGetLineControlsA(mixer, &list, MIXER_GETLINECONTROLSF_ALL);
  MixerCheck(r, "mixerGetLineControls");
  if (r != MMSYSERR_NOERROR) return;
  for (const MIXERCONTROLA& control : controls) {
    if (control.dwControlType != MIXERCONTROL_CONTROLTYPE_VOLUME) continue;
    // A uniform control has one value for the whole line, others one per channel. Multiple-item
    // controls multiply that: a plain stereo control has 2 * 1 = 2 values, one with 4 items per
    // channel has 8. The item count passed on must be 0 for the plain kind.
    const DWORD channels = (control.fdwControl & MIXERCONTROL_CONTROLF_UNIFORM) ? 1 : line.cChannels;
    const DWORD items = (control.fdwControl & MIXERCONTROL_CONTROLF_MULTIPLE) ? control.cMultipleItems : 0;
    const std::size_t count = static_cast<std::size_t>(channels) * (items ? items : 1);
    if (count == 0 || count > MaxValues) {
      Log(Format("!Mixer: control \"%s\" has %zu values, skipped", control.szName, count));
      continue;
    }
    std::vector<MIXERCONTROLDETAILS_UNSIGNED> buffer(count);
    MIXERCONTROLDETAILS details{};
    details.cbStruct = sizeof details;
    details.dwControlID = control.dwControlID;
    details.cChannels = channels;
    details.cMultipleItems = items;
    // The size of one value, not of the whole buffer.
    details.cbDetails = sizeof(MIXERCONTROLDETAILS_UNSIGNED);
    details.paDetails = buffer.data();
    if (write) {
      // A pair of 10 and 20 over four values is written as 10, 20, 10, 10.
      for (std::size_t i = 0; i < count; ++i) buffer[i].dwValue = i == 1 ? second : first;
      MixerCheck(mixerSetControlDetails(mixer, &details, MIXER_SETCONTROLDETAILSF_VALUE), "mixerSetControlDetails");
    } else {
      r = mixerGetControlDetailsA(mixer, &details, MIXER_GETCONTROLDETAILSF_VALUE);
      MixerCheck(r, "mixerGetControlDetails");
      if (r != MMSYSERR_NOERROR) continue;
      // Cleared after a successful read, so a control that fails leaves the values of an earlier
      // one in place.
      values.clear();
      for (const auto& v : buffer) values.push_back(v.dwValue);
    }
  }
}
