// The program-wide sound object: a DirectSound device (the primary format
// forced to 44.1 kHz stereo on request), the confirmation click, the mute
// flag and the main volume coupled to the system mixer.
#pragma once

#include "AMixer.h"

#include <windows.h>
#include <dsound.h>
#include <wrl/client.h>

#include <cstdint>
#include <vector>

class TSoundGlobal {
public:
  TSoundGlobal();
  // Releases DirectSound, then writes the mixer's original volumes back.
  ~TSoundGlobal();
  TSoundGlobal(const TSoundGlobal&) = delete;
  TSoundGlobal& operator=(const TSoundGlobal&) = delete;

  std::vector<std::int16_t> ClickSamples;
  Microsoft::WRL::ComPtr<IDirectSound> DirectSound;
  bool SoundAvailable = false;
  bool Muted = false;
  TMixerVolumes Mixer;

  void InitDirectSound();
  // Plays the click at "Modules.WinLIRC.Sound.Volume" percent; blocks 50 ms.
  void PlayClick();
  // The click's samples: the resource "Click" past its first 48 bytes.
  void LoadClick();
  // Clamps to 0 ... 100, stores "Sound.Volume", shows it and sets the
  // mixer volumes the preferences ask for.
  void SetVolume(int volume);
};
