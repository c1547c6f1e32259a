/*
 * Pushes volume, balance, normaliser and equalizer settings into the playback graph through the
 * helper. Setup picks one of two modes: with a stream selector, one renderer plays the chosen
 * entry of Streams; otherwise each audio renderer gets its own registered models, whose handler is
 * ApplyVolumes. ApplyVolumes combines these values with the main volume and the mute preference,
 * so track changes end there. The normaliser and equalizer classes keep their values in the
 * preferences and hand them to the helper scaled.
 */
#include "AudioPropsModel.h"

#include "SoundMath.h"

#include "CoreServices.h"
#include "FrontEnd.h"
#include "SysUtils.h"

using classlib::IntToStr;

namespace {

TModelManager* Models() { return Core ? Core->ModelManager.get() : nullptr; }

// Setup and UnregisterModels must build the same names, e.g. "App.AudioProps.Volume0" for the
// first renderer.
std::string Name(const char* kind, std::size_t i) { return std::string("App.AudioProps.") + kind + IntToStr(i); }

void ShowOSD(const std::string& text) {
  if (Core) Core->ShowOSDText(text);
}

void ShowStreamOSD(int shown, int of) {
  ShowOSD(LangText("OSD.AudioStream") + " " + IntToStr(shown) + " " + LangText("OSD.AudioStream.Of") + " " +
          IntToStr(of));
}

} // namespace

TDecoderCommand::TDecoderCommand(TAudioPropsModel& owner, std::int32_t index)
    : TCommandModel({}), Owner(owner), Index(index) {
  Handler = MakeHandler<&TDecoderCommand::Run>(this);
}

// ShowDecoderProps counts tracks from 1 and subtracts the one again, so index 0 asks for track 1.
void TDecoderCommand::Run() { Owner.ShowDecoderProps(Index + 1); }

TAudioPropsModel::TAudioPropsModel(TDirectShowHelper& helper) : helper_(helper) {
  LastStream = -1;
  Setup();
  ApplyVolumes();
}

TAudioPropsModel::~TAudioPropsModel() { UnregisterModels(); }

void TAudioPropsModel::Setup() {
  SelectorMode = helper_.HasAudioStreamSelector();
  if (SelectorMode) {
    const int current = helper_.GetCurrentAudioStream();
    // LastStream is a 1-based track number here, but a 0-based index in renderer mode. With 7
    // streams it is 5, and tracks 6 and 7 cannot be reached.
    LastStream = std::min(helper_.AudioStreamCount, MaxSelectorStreams);
    for (int i = 1; i <= MaxSelectorStreams; ++i) {
      TSelectorStream& s = Streams[i - 1];
      s.Selected = i == current;
      s.Present = i <= helper_.AudioStreamCount;
      s.Volume = s.Present ? 100 : 0;
      s.Balance = 50;
    }
  } else if (TModelManager* models = Models()) {
    const int count = helper_.AudioRendererCount();
    const TBlindHandler apply = MakeHandler<&TAudioPropsModel::ApplyVolumes>(this);
    for (int i = 0; i < count; ++i) {
      TStreamModels m;
      // Just the first renderer starts enabled, so the tracks do not sound together.
      auto enabled = std::make_unique<TSInt32Model>(i == 0 ? 1 : 0, apply);
      auto volume = std::make_unique<TSInt32Model>(100, apply);
      auto balance = std::make_unique<TSInt32Model>(50, apply);
      auto decoder = std::make_unique<TDecoderCommand>(*this, i);
      // The raw pointers are taken before the unique_ptrs are moved into the manager. StreamModels
      // does not own them, so they must not be used once the models are unregistered.
      m.Enabled = enabled.get();
      m.Volume = volume.get();
      m.Balance = balance.get();
      m.Decoder = decoder.get();
      models->Register(Name("Enabled", i), std::move(enabled));
      models->Register(Name("Volume", i), std::move(volume));
      models->Register(Name("Balance", i), std::move(balance));
      models->Register(Name("Decoder", i), std::move(decoder));
      StreamModels.push_back(m);
    }
    LastStream = static_cast<std::int32_t>(StreamModels.size()) - 1;
  }
  if (helper_.IsDVD) return;
  // The preference counts from 0, and 0 leaves the choice made above. With 3 tracks, d = 2 passes
  // the check, marks Streams[2] and selects track 3; d = 3 is ignored.
  const int d = PrefsOrNone().ReadInteger("Sound.DefaultStream");
  if (SelectorMode) {
    if (LastStream > 1 && d + 1 > 1 && d + 1 <= LastStream) {
      Streams[0].Selected = false;
      Streams[d].Selected = true;
      SelectStream(d + 1);
    }
  } else if (StreamModels.size() >= 2 && d > 0 && d <= static_cast<int>(StreamModels.size()) - 1) {
    StreamModels[0].Enabled->SetValue(0);
    StreamModels[d].Enabled->SetValue(1);
  }
}

void TAudioPropsModel::UnregisterModels() {
  TModelManager* models = Models();
  for (std::size_t i = 0; models && i < StreamModels.size(); ++i)
    for (const char* kind : {"Decoder", "Balance", "Volume", "Enabled"}) models->Unregister(Name(kind, i));
  // Cleared even when there is no model manager, so that no pointer to a removed model stays
  // behind.
  StreamModels.clear();
}

void TAudioPropsModel::SelectStream(int track) {
  if (!SelectorMode) return;
  // The marks are cleared before the track is checked: an absent or out-of-range track leaves none
  // selected, and the helper is not told to switch.
  for (int i = 1; i <= MaxSelectorStreams; ++i) Streams[i - 1].Selected = false;
  if (track < 1 || track > MaxSelectorStreams || !Streams[track - 1].Present) return;
  Streams[track - 1].Selected = true;
  helper_.SelectAudioStream(track);
  ApplyVolumes();
}

// Run after a change to a track's volume, balance or on/off state. Without Core the main volume
// counts as 0.
void TAudioPropsModel::ApplyVolumes() {
  const int main = Core ? Core->GetVolume() : 0;
  const bool muted = PrefsOrNone().ReadBool("FrontEnd.Mute");
  if (SelectorMode) {
    for (int i = 1; i <= std::min(LastStream, MaxSelectorStreams); ++i) {
      const TSelectorStream& s = Streams[i - 1];
      if (!s.Selected) continue;
      // The selected track plays through renderer 0 whatever its number, so its own volume and
      // balance must be sent again after each switch.
      helper_.SetAudioVolume(0, VolumeToHundredthsDB(TrackVolume(s.Volume, main, muted)));
      helper_.SetAudioBalance(0, BalanceToHundredthsDB(s.Balance));
    }
    return;
  }
  for (std::size_t i = 0; i < StreamModels.size(); ++i) {
    const TStreamModels& m = StreamModels[i];
    // A disabled renderer is not removed from the graph; it gets its volume computed as if muted,
    // so switching tracks needs no rebuild.
    const bool silent = muted || m.Enabled->GetValue() == 0;
    helper_.SetAudioVolume(static_cast<int>(i), VolumeToHundredthsDB(TrackVolume(m.Volume->GetValue(), main, silent)));
    helper_.SetAudioBalance(static_cast<int>(i), BalanceToHundredthsDB(m.Balance->GetValue()));
  }
}

void TAudioPropsModel::NextStream() {
  if (SelectorMode) {
    if (LastStream <= 0) {
      ShowOSD(LangText("OSD.NoAudioStream"));
      return;
    }
    // With no track marked, the search falls back to track 1, so the next one is 2. After the last
    // track it wraps: 3 of 3 goes to 1.
    int s = 1;
    for (int i = 1; i <= LastStream; ++i)
      if (Streams[i - 1].Selected) s = i;
    const int next = s + 1 > LastStream ? 1 : s + 1;
    SelectStream(next);
    ShowStreamOSD(next, LastStream);
    return;
  }
  const int count = static_cast<int>(StreamModels.size());
  if (count == 0) {
    ShowOSD(LangText("OSD.NoAudioStream"));
    return;
  }
  // If none is enabled, s stays at the last index and the step wraps to 0. If several are, the
  // highest counts, and the loop below leaves just its successor on. With 3 renderers and index 0
  // on, index 1 is enabled and "2 of 3" is shown.
  int s = count - 1;
  for (int i = count - 1; i >= 0; --i)
    if (StreamModels[i].Enabled->GetValue() > 0) {
      s = i;
      break;
    }
  const int next = s + 1 >= count ? 0 : s + 1;
  for (int i = 0; i < count; ++i) StreamModels[i].Enabled->SetValue(i == next ? 1 : 0);
  ShowStreamOSD(next + 1, count);
}

void TAudioPropsModel::ShowDecoderProps(int track) {
  ComPtr<IBaseFilter> decoder = helper_.FindAudioDecoder(track - 1);
  if (!decoder) return;
  // The pages are shown on a stopped graph; its state comes back after.
  OAFilterState state = State_Stopped;
  // The state must be read before Stop, or there would be nothing to restore. The zero timeout
  // returns at once instead of waiting for a state change to finish; without MediaControl the
  // graph stays stopped.
  if (helper_.MediaControl) helper_.MediaControl->GetState(0, &state);
  helper_.Stop();
  helper_.ShowFilterProperties(frMain ? frMain->Handle() : nullptr, decoder.Get());
  if (state == State_Running)
    helper_.Run();
  else if (state == State_Paused)
    helper_.Pause();
}

// ---- normaliser

TDAModel::TDAModel(TDirectShowHelper& helper) : helper_(helper) {
  // The stored settings reach the helper on construction, whereas the equalizer's constructor
  // sends nothing. The helper takes the amplitude times 1000, so a setting of 5 is passed as 5000.
  Enabled = GetEnabled();
  MaxAmp = GetMaxAmp();
  helper_.SetNormalization(Enabled);
  helper_.SetNormalizationMaxAmp(MaxAmp * 1000);
}

bool TDAModel::GetEnabled() { return PrefsOrNone().ReadBool("Sound.Normalization.Enabled"); }
std::int32_t TDAModel::GetMaxAmp() { return PrefsOrNone().ReadInteger("Sound.Normalization.MaxAmp"); }

void TDAModel::SetEnabled(bool enabled) {
  Enabled = enabled;
  PrefsOrNone().WriteBool("Sound.Normalization.Enabled", enabled);
  helper_.SetNormalization(enabled);
}

void TDAModel::SetMaxAmp(std::int32_t value) {
  MaxAmp = value;
  PrefsOrNone().WriteInteger("Sound.Normalization.MaxAmp", value);
  helper_.SetNormalizationMaxAmp(value * 1000);
}

// ---- equalizer

TEQModel::TEQModel(TDirectShowHelper& helper) : helper_(helper) {
  Enabled = PrefsOrNone().ReadBool("Sound.Equalizer.Enabled");
}

std::int32_t TEQModel::GetBand(int n) {
  return n >= 0 && n <= 9 ? PrefsOrNone().ReadInteger("Sound.Equalizer.Band" + IntToStr(n)) : 0;
}

void TEQModel::SetBand(int n, std::int32_t value) {
  if (n < 0 || n > 9) return;
  const std::string key = "Sound.Equalizer.Band" + IntToStr(n);
  PrefsOrNone().WriteInteger(key, value);
  // The value is read back, so the helper gets what the preferences really hold.
  helper_.SetEQBand(static_cast<std::uint8_t>(n), EqualizerGain(PrefsOrNone().ReadInteger(key)));
}

std::int32_t TEQModel::GetAmplify() { return PrefsOrNone().ReadInteger("Sound.Equalizer.Amplify"); }

void TEQModel::SetAmplify(std::int32_t value) {
  PrefsOrNone().WriteInteger("Sound.Equalizer.Amplify", value);
  helper_.SetEQAmplify(EqualizerGain(GetAmplify()));
}

// Overwrites the stored bands too, so the earlier curve cannot be brought back by Apply.
void TEQModel::Reset() {
  for (int n = 0; n <= 9; ++n) SetBand(n, 0);
  SetAmplify(0);
}

// Sends the stored curve to the helper by writing each value back over itself through the setters.
void TEQModel::Apply() {
  for (int n = 0; n <= 9; ++n) SetBand(n, GetBand(n));
  SetAmplify(GetAmplify());
}
