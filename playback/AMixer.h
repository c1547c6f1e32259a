// The speakers' master and wave-output volumes of every mixer device of
// the system: set, and the values found before the first set written back.
#pragma once

#include <windows.h>
#include <mmsystem.h>

#include <array>
#include <cstdint>
#include <vector>

class TMixerVolumes {
public:
  // The speakers line itself, or its wave-output source.
  enum class TTarget { Master, Wave };

  // Percent 0 ... 100 (clamped) to every channel; the first set saves both
  // volumes first.
  void SetMasterVolume(int percent);
  void SetWaveVolume(int percent);
  void SaveVolumes();
  // Writes the saved volumes back; nothing when none were saved.
  void RestoreVolumes();
  bool Saved() const { return saved_; }

  // Reads the target's control values (of the last matching control); empty
  // when no mixer has one.
  std::vector<std::uint32_t> Read(TTarget target);
  // Writes first to channel 0, second to channel 1 and first to the others.
  void Write(TTarget target, std::uint32_t first, std::uint32_t second);

  // Room of the value buffer and of one line's controls: what exceeds it is
  // skipped and logged.
  static constexpr std::size_t MaxValues = 256;
  static constexpr std::size_t MaxControls = 100;

private:
  void Set(TTarget target, int percent);
  // The walk over devices, destinations, sources and controls.
  void Access(TTarget target, bool write, std::vector<std::uint32_t>& values, std::uint32_t first,
              std::uint32_t second);
  void AccessLine(HMIXEROBJ mixer, const MIXERLINEA& line, bool write, std::vector<std::uint32_t>& values,
                  std::uint32_t first, std::uint32_t second);

  bool saved_ = false;
  std::array<std::uint32_t, 2> master_{}, wave_{};
};

// Logs "!Mixer Error:[%.8x] %s" for a result other than MMSYSERR_NOERROR.
void MixerCheck(MMRESULT result, const char* call);
