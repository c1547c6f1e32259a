// The sound settings of the open file: its audio tracks with on/off,
// volume and balance (published as named models), the peak normaliser and
// the equalizer, pushed into the graph through the DirectShow helper.
#pragma once

#include "DShowHlp.h"
#include "ModelMgr.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class TAudioPropsModel;

// Opens the property pages of one track's decoder.
class TDecoderCommand : public TCommandModel {
public:
  TDecoderCommand(TAudioPropsModel& owner, std::int32_t index);
  void Run();

  TAudioPropsModel& Owner;
  const std::int32_t Index; // 0-based
};

class TAudioPropsModel {
public:
  // Chooses the mode, builds the tracks and applies the volumes.
  explicit TAudioPropsModel(TDirectShowHelper& helper);
  ~TAudioPropsModel();
  TAudioPropsModel(const TAudioPropsModel&) = delete;
  TAudioPropsModel& operator=(const TAudioPropsModel&) = delete;

  struct TStreamModels {
    TSInt32Model* Enabled = nullptr;
    TSInt32Model* Volume = nullptr;
    TSInt32Model* Balance = nullptr;
    TDecoderCommand* Decoder = nullptr;
  };
  struct TSelectorStream {
    bool Selected = false;
    bool Present = false;
    std::int32_t Volume = 0;
    std::int32_t Balance = 0;
  };
  static constexpr int MaxSelectorStreams = 5;

  std::vector<TStreamModels> StreamModels; // renderer mode, per renderer
  std::int32_t LastStream = -1;
  bool SelectorMode = false;
  std::array<TSelectorStream, MaxSelectorStreams> Streams{}; // tracks 1 ... 5 of selector mode

  void Setup();
  void UnregisterModels();
  void NextStream();
  void SelectStream(int track);
  void ApplyVolumes();
  void ShowDecoderProps(int track);

private:
  TDirectShowHelper& helper_;
};

// The audio processor's peak normaliser.
class TDAModel {
public:
  explicit TDAModel(TDirectShowHelper& helper);
  bool GetEnabled();
  std::int32_t GetMaxAmp();
  void SetEnabled(bool enabled);
  void SetMaxAmp(std::int32_t value);

  bool Enabled = false;
  std::int32_t MaxAmp = 0;

private:
  TDirectShowHelper& helper_;
};

// The audio processor's 10-band equalizer; values in tenths of a decibel,
// sign inverted, kept in the preferences.
class TEQModel {
public:
  explicit TEQModel(TDirectShowHelper& helper);
  std::int32_t GetBand(int n);
  void SetBand(int n, std::int32_t value);
  std::int32_t GetAmplify();
  void SetAmplify(std::int32_t value);
  void Reset();
  void Apply();

  bool Enabled = false;

private:
  TDirectShowHelper& helper_;
};

