/*
 * Opens DirectSound, plays a short click through it and passes the main volume on to the system
 * mixer. The device is made in the constructor when 44.1 kHz is forced, otherwise by the first
 * PlayClick; the click's samples are likewise loaded on first use and kept. DirectSound is looked
 * up at run time, so a system without it merely leaves SoundAvailable false and the click silent.
 * SetVolume needs no device: it works through the preferences, the on-screen text and the mixer.
 */
#include "SoundGlobal.h"

#include "SoundMath.h"

#include "CoreServices.h"
#include "MultiLog.h"
#include "SysUtils.h"

#include <algorithm>
#include <cstring>

using classlib::Format;

namespace {

using TDirectSoundCreate = HRESULT(WINAPI*)(const GUID*, IDirectSound**, IUnknown*);

// The creation function of the system's DirectSound library; nil without it.
TDirectSoundCreate DirectSoundCreateFunction() {
  // Looked up once; the library is never freed, so the function pointer stays valid.
  static const TDirectSoundCreate create = [] {
    HMODULE library = LoadLibraryA("dsound.dll");
    return library ? reinterpret_cast<TDirectSoundCreate>(GetProcAddress(library, "DirectSoundCreate")) : nullptr;
  }();
  return create;
}

constexpr std::size_t ClickHeader = 48;

WAVEFORMATEX PCMFormat(WORD channels) {
  WAVEFORMATEX f{};
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = channels;
  f.nSamplesPerSec = 44100;
  f.wBitsPerSample = 16;
  // Two bytes for each 16-bit sample: stereo gives 4 bytes a frame and 176400 bytes a second.
  f.nBlockAlign = static_cast<WORD>(channels * 2);
  f.nAvgBytesPerSec = 44100 * f.nBlockAlign;
  return f;
}

} // namespace

TSoundGlobal::TSoundGlobal() {
  if (PrefsOrNone().ReadBool("Sound.Force44")) InitDirectSound();
}

TSoundGlobal::~TSoundGlobal() {
  DirectSound.Reset();
  Mixer.RestoreVolumes();
}

void TSoundGlobal::InitDirectSound() {
  const TDirectSoundCreate create = DirectSoundCreateFunction();
  // A missing creation function takes the same path as a failed creation. The device pointer is
  // then null, and the next PlayClick tries again.
  const HRESULT created = create ? create(nullptr, DirectSound.ReleaseAndGetAddressOf(), nullptr) : E_NOINTERFACE;
  SoundAvailable = SUCCEEDED(created);
  if (!SoundAvailable) {
    DirectSound.Reset();
    return;
  }
  const HWND window = Core ? Core->GetAppHandle() : nullptr;
  if (PrefsOrNone().ReadBool("Sound.Force44")) {
    // DirectSound lets the primary buffer's format be set only at the priority level, so this
    // comes before SetFormat.
    LogResult(DirectSound->SetCooperativeLevel(window, DSSCL_PRIORITY), "DSound.SetCooperativeLevel(DSSCL_PRIORITY)");
    DSBUFFERDESC desc{};
    desc.dwSize = sizeof desc;
    // A primary buffer is described without size or format; the format is set on the buffer
    // afterwards.
    desc.dwFlags = DSBCAPS_PRIMARYBUFFER;
    Microsoft::WRL::ComPtr<IDirectSoundBuffer> primary;
    const HRESULT hr = DirectSound->CreateSoundBuffer(&desc, &primary, nullptr);
    LogResult(hr, "DSound.CreateSoundBuffer");
    if (FAILED(hr) || !primary) return;
    WAVEFORMATEX format = PCMFormat(2);
    LogResult(primary->SetFormat(&format), "DSBPri.SetFormat");
    LogResult(primary->Play(0, 0, DSBPLAY_LOOPING), "DSBPri.Play");
  } else {
    LogResult(DirectSound->SetCooperativeLevel(window, DSSCL_NORMAL), "DSound.SetCooperativeLevel");
  }
}

void TSoundGlobal::LoadClick() {
  ClickSamples.clear();
  HRSRC resource = FindResourceA(nullptr, "Click", MAKEINTRESOURCEA(10)); // RT_RCDATA
  HGLOBAL loaded = resource ? LoadResource(nullptr, resource) : nullptr;
  const auto* data = loaded ? static_cast<const std::uint8_t*>(LockResource(loaded)) : nullptr;
  const DWORD size = resource ? SizeofResource(nullptr, resource) : 0;
  if (!data || size <= ClickHeader) return;
  // An odd last byte is dropped: a resource of 151 bytes gives 103 / 2 = 51 samples, and 102 bytes
  // are copied.
  ClickSamples.resize((size - ClickHeader) / 2);
  std::memcpy(ClickSamples.data(), data + ClickHeader, ClickSamples.size() * 2);
}

void TSoundGlobal::PlayClick() {
  if (!DirectSound) InitDirectSound();
  if (!DirectSound) return;
  if (ClickSamples.empty()) LoadClick();
  if (ClickSamples.empty()) return;
  WAVEFORMATEX format = PCMFormat(1);
  DSBUFFERDESC desc{};
  desc.dwSize = sizeof desc;
  // Keeps the click audible while a window of another program has the focus.
  desc.dwFlags = DSBCAPS_GLOBALFOCUS;
  desc.dwBufferBytes = static_cast<DWORD>(ClickSamples.size() * 2);
  desc.lpwfxFormat = &format;
  Microsoft::WRL::ComPtr<IDirectSoundBuffer> buffer;
  if (FAILED(DirectSound->CreateSoundBuffer(&desc, &buffer, nullptr)) || !buffer) return;
  void* p1 = nullptr;
  void* p2 = nullptr;
  DWORD n1 = 0, n2 = 0;
  // Locked from offset 0, the whole buffer lies in the first part, so only p1 is filled.
  if (SUCCEEDED(buffer->Lock(0, desc.dwBufferBytes, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER))) {
    const int percent = PrefsOrNone().ReadInteger("Modules.WinLIRC.Sound.Volume");
    auto* samples = static_cast<std::int16_t*>(p1);
    // The volume is applied to the copy, so ClickSamples keeps its full level for the next click.
    for (std::size_t i = 0; i < n1 / 2 && i < ClickSamples.size(); ++i) samples[i] = ScaleSample(ClickSamples[i], percent);
    buffer->Unlock(p1, n1, p2, n2);
  }
  buffer->Play(0, 0, 0);
  // Play returns at once and the buffer is released on return; the wait lets the click sound. At
  // 44100 Hz, 50 ms are 2205 samples, and a longer click is cut off.
  Sleep(50);
  buffer->Stop();
}

void TSoundGlobal::SetVolume(int volume) {
  volume = std::clamp(volume, 0, 100);
  PrefsOrNone().WriteInteger("Sound.Volume", volume);
  // Muting only adds the mark to the text; the volume is stored and sent to the mixer all the
  // same.
  if (Core) Core->ShowOSDText(LangText("OSD.Volume") + Format(": %d%%", volume) + (Muted ? " (X)" : ""));
  if (PrefsOrNone().ReadBool("Sound.VolumeMaster")) Mixer.SetMasterVolume(volume);
  if (PrefsOrNone().ReadBool("Sound.VolumeWave")) Mixer.SetWaveVolume(volume);
}
