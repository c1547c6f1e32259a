// The system's audio output devices (the DirectShow audio renderer
// category) and moving the graph's sound to the one "Sound.OutDevice"
// names.
#pragma once

#include "DShowHlp.h"

#include <string>
#include <vector>

class TSoundOut {
public:
  // Fills the list with the devices' friendly names ("Noname" without one)
  // and remembers the class of the one "Sound.OutDevice" names.
  void ListOutDevices(std::vector<std::string>& list);
  // The class of the named device; GUID_NULL when no device has that name.
  CLSID GetOutDeviceCLSID();
  // A new renderer for the named device; nil when there is none. With
  // soundDevice, the id of the DirectSound device it plays on (GUID_NULL for
  // the default, or for a renderer of another kind).
  ComPtr<IBaseFilter> CreateOutDevice(GUID* soundDevice = nullptr);
  // Replaces every audio renderer of the helper's graph by the named
  // device, connected to the renderer's former upstream pin. A renderer
  // stays when the device cannot be made or connected.
  void ApplyOutDevice(TDirectShowHelper& helper);

  CLSID Chosen = GUID_NULL;
};
