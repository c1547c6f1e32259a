/*
 * Finds subtitle files, keeps up to two of them loaded, and turns a media time into the text to
 * show. A search or the open dialog yields a path, which goes to a slot's LoadFromFile; the slot
 * then registers models through which its switch, position and shift are changed by name. For each
 * text the slot converts the media time, asks its stream for the cue and recodes the bytes to
 * UTF-8. Both slots reach the model manager and preferences through their owner, so the manager
 * must outlive them.
 */
#include "Subtitles.h"

#include "Charset.h"
#include "MultiLog.h"
#include "SysUtils.h"

#include <cmath>
#include <exception>
#include <limits>

using classlib::IntToStr;

namespace {
constexpr std::int64_t Int64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t Int64Min = std::numeric_limits<std::int64_t>::min();

// A finite value rounded into the 64-bit range.
std::int64_t RoundSaturated(double value) {
  // The bound is the last double below 2^63, because llround has no defined result for a value
  // outside the 64-bit range.
  if (value >= 9.2233720368547748e18) return Int64Max;
  if (value <= -9.2233720368547748e18) return Int64Min;
  return std::llround(value);
}
} // namespace

bool ReadDecimal(std::string_view text, double& value) {
  double v;
  // value is written only on success, so a caller's default survives a text that does not convert.
  if (!classlib::TryStrToFloat(text, v) || !std::isfinite(v)) return false;
  value = v;
  return true;
}

std::int64_t ConvertSubTime(std::int64_t mediaTime, bool microDVD, double rate, double shiftSeconds) {
  std::int64_t value = mediaTime;
  if (microDVD) {
    // Written as a negated comparison so that NaN also falls back to 25.
    if (!(rate >= 0.0001) || !std::isfinite(rate)) rate = 25;
    // At 30 frames a second, 10 s is 100,000,000 / 25 * 30 = 120,000,000, which is frame 300 times
    // 400,000.
    value = RoundSaturated(static_cast<double>(mediaTime) / 25 * rate);
  }
  const std::int64_t shift = std::isfinite(shiftSeconds) ? RoundSaturated(shiftSeconds * 10000000.0) : 0;
  std::int64_t result;
  // Subtracting a positive shift can only overflow downwards and a negative one only upwards, so
  // the sign of shift picks the end.
  if (__builtin_sub_overflow(value, shift, &result)) result = shift > 0 ? Int64Min : Int64Max;
  return result;
}

// ---- voice clips

void TSubVoiceClips::SetLine(std::int32_t n) {
  if (n != LastLine) Play(n);
  LastLine = n;
}

std::string TSubVoiceClips::ClipPath(std::int32_t n) const { return Folder + classlib::Format("%.4d", n) + ".mp3"; }

// ---- one slot

TSubStreamModel::TSubStreamModel(TSubtitlesModel& owner, std::int32_t vpos, std::int32_t index)
    : Index(index), VPos(vpos), owner_(owner) {
  // The title model stays registered as long as the slot; the other three exist only while a file
  // is loaded.
  owner_.Models().Register(Name("App.Subs.Title"), std::make_unique<TStringModel>(""));
}

TSubStreamModel::~TSubStreamModel() {
  Clear();
  owner_.Models().Unregister(Name("App.Subs.Title"));
}

std::string TSubStreamModel::Name(const char* stem) const { return stem + IntToStr(Index); }

bool TSubStreamModel::IsEnabled() const { return enabled_ && enabled_->GetValue() > 0; }

// The model pointers do not own what they point to, so each is nulled once its model is
// unregistered. VPos and FPS are kept: the next file starts at the same position and rate.
void TSubStreamModel::Clear() {
  TModelManager& models = owner_.Models();
  if (shift_) models.Unregister(Name("App.Subs.Shift"));
  shift_ = nullptr;
  if (vposModel_) models.Unregister(Name("App.Subs.VPos"));
  vposModel_ = nullptr;
  if (enabled_) {
    enabled_->SetValue(0);
    models.Unregister(Name("App.Subs.Enabled"));
  }
  enabled_ = nullptr;
  Stream.Clear();
  VoicePlayer.reset();
  VoiceFolder.clear();
  FileName.clear();
  Path.clear();
}

void TSubStreamModel::LoadFromFile(const std::string& fileName) {
  // fileName must not refer to this slot's own Path, which is emptied here before the name is
  // used.
  Clear();
  const TSubtitleEnvironment& env = owner_.Environment();
  VoiceFolder = classlib::ExtractFilePath(fileName) + "SubVoice" + classlib::PathDelim;
  ISubFileSystem& files = env.Files ? *env.Files : SystemSubFileSystem();
  if (!files.DirectoryExists(VoiceFolder)) {
    VoiceFolder.clear();
  } else {
    Log("=SubVoice activated");
    if (env.MakeVoice) VoicePlayer = env.MakeVoice(VoiceFolder);
  }
  try {
    // Read before any model is registered and before FileName is set, so IsLoaded turns true only
    // for a file that was read. On failure Clear also drops the voice player made above.
    Stream.LoadFromFile(fileName);
  } catch (...) {
    Clear();
    throw;
  }
  FileName = classlib::ExtractFileName(fileName);
  Path = fileName;
  TModelManager& models = owner_.Models();
  models.SetString(Name("App.Subs.Title"), FileName);
  auto enabled = std::make_unique<TSInt32Model>(1);
  // The raw pointer is taken before ownership moves to the manager.
  enabled_ = enabled.get();
  models.Register(Name("App.Subs.Enabled"), std::move(enabled));
  auto vpos = std::make_unique<TSInt32Model>(VPos, MakeHandler<&TSubStreamModel::PositionChanged>(this));
  vposModel_ = vpos.get();
  models.Register(Name("App.Subs.VPos"), std::move(vpos));
  auto shift = std::make_unique<TSInt32Model>(0);
  shift_ = shift.get();
  models.Register(Name("App.Subs.Shift"), std::move(shift));
}

void TSubStreamModel::PositionChanged() {
  if (!vposModel_) return;
  VPos = vposModel_->GetValue();
  // One signal serves both slots. It is missing while the owner builds or destroys its slots,
  // hence the test.
  if (TModel* pos = owner_.Models().GetModel("App.Subs.Pos")) pos->Changed();
}

std::int64_t TSubStreamModel::MediaToSubTime(std::int64_t mediaTime) {
  const TXMLPrefs prefs = owner_.Prefs();
  const bool microDVD = Stream.FormatName == "SubV10(MicroDVD)";
  double rate = FPS;
  // The preference, when switched on, overrides the rate given by SetFPS; if its text does not
  // convert, 25 is used.
  if (microDVD && prefs.ReadInteger("Subtitles.SetMicroDVDFPS") != 0 &&
      !ReadDecimal(prefs.ReadString("Subtitles.MicroDVDFPS"), rate))
    rate = 25;
  double shift = 0;
  if (ReadDecimal(prefs.ReadString("Subtitles.Offset"), shift) && shift_) shift = shift_->GetValue() / 10.0;
  return ConvertSubTime(mediaTime, microDVD, rate, shift);
}

std::string TSubStreamModel::TextAt(std::int64_t mediaTime) {
  if (!IsLoaded() || !IsEnabled()) return {};
  std::string text = Stream.TextAt(MediaToSubTime(mediaTime));
  if (VoicePlayer && Stream.LastIndex >= 0) VoicePlayer->SetLine(Stream.LastIndex + 1);
  if (Stream.Utf8 || text.empty()) return text;
  // The bytes as the subtitle font's character set draws them.
  return classlib::CodePageToUtf8(text, classlib::CharsetCodePage(owner_.Prefs().ReadInteger("Subtitles.Charset")));
}

// ---- both slots

TSubtitlesModel::TSubtitlesModel(TSubtitleEnvironment environment) : env_(std::move(environment)) {
  const TXMLPrefs prefs = Prefs();
  // Made in the body because the slots use env_, which is declared after them and so initialised
  // later.
  Slot0 = std::make_unique<TSubStreamModel>(*this, prefs.ReadInteger("Subtitles.Pos1"), 0);
  Slot1 = std::make_unique<TSubStreamModel>(*this, prefs.ReadInteger("Subtitles.Pos2"), 1);
  Models().Register("App.Subs.Load0", std::make_unique<TCommandModel>(MakeHandler<&TSubtitlesModel::Load0>(this)));
  Models().Register("App.Subs.Load1", std::make_unique<TCommandModel>(MakeHandler<&TSubtitlesModel::Load1>(this)));
  Models().Register("App.Subs.Pos", std::make_unique<TModel>());
}

TSubtitlesModel::~TSubtitlesModel() {
  const TXMLPrefs prefs = Prefs();
  // Saved while the slots still exist; the load commands, whose handlers use the slots, are
  // unregistered before those go.
  prefs.WriteInteger("Subtitles.Pos1", Slot0->VPos);
  prefs.WriteInteger("Subtitles.Pos2", Slot1->VPos);
  Models().Unregister("App.Subs.Pos");
  Models().Unregister("App.Subs.Load1");
  Models().Unregister("App.Subs.Load0");
  Slot1.reset();
  Slot0.reset();
}

TXMLPrefs TSubtitlesModel::Prefs() const { return env_.Prefs ? env_.Prefs() : TXMLPrefs(nullptr); }

ISubFileSystem& TSubtitlesModel::Files() const { return env_.Files ? *env_.Files : SystemSubFileSystem(); }

void TSubtitlesModel::Clear() {
  Slot0->Clear();
  Slot1->Clear();
}

void TSubtitlesModel::SetFPS(double rate) {
  Slot0->FPS = rate;
  Slot1->FPS = rate;
}

// Only the switches change: the files stay loaded, so ShowSubtitles needs no new reading.
void TSubtitlesModel::HideSubtitles() {
  Models().SetInt("App.Subs.Enabled0", 0);
  Models().SetInt("App.Subs.Enabled1", 0);
}

void TSubtitlesModel::ShowSubtitles() {
  Models().SetInt("App.Subs.Enabled0", 1);
  Models().SetInt("App.Subs.Enabled1", 1);
}

void TSubtitlesModel::SearchSubs(const std::string& mediaFile) {
  const TXMLPrefs prefs = Prefs();
  const std::string folder = prefs.ReadString("Subtitles.Folder");
  // The configured folder comes first, so its files take the slots ahead of those beside the media
  // file. Slots already filled are kept; call Clear first for a fresh search.
  if (prefs.ReadBool("Subtitles.UseFolder") && !folder.empty()) {
    const std::string f = classlib::IncludeTrailingPathDelimiter(folder);
    Log("SubsModel.SearchSubs(\"" + f + "\":\"" + mediaFile + "\")");
    SearchDir(f, classlib::ExtractFileName(mediaFile), 0);
  }
  if (SlotFree()) TryNames(mediaFile);
}

void TSubtitlesModel::SearchDir(const std::string& folder, const std::string& name, int depth) {
  Log("+SubsModel.SearchDir(\"" + folder + "\")");
  if (SlotFree()) {
    TryNames(folder + name);
    // The folder itself is tried before this test, so one 16 levels down is still looked at, but
    // not its subfolders.
    if (depth >= MaxSearchDepth) {
      Log("!SubsModel.SearchDir: deeper than " + IntToStr(MaxSearchDepth) + " folders, not searched further");
    } else {
      for (const std::string& sub : Files().SubFolders(folder)) {
        if (!SlotFree()) break;
        SearchDir(folder + sub + classlib::PathDelim, name, depth + 1);
      }
    }
  }
  Log("-SubsModel.SearchDir(\"" + folder + "\")");
}

void TSubtitlesModel::TryNames(const std::string& path) {
  // The order is a ranking: with .ass, .srt and .sub present and both slots empty, the first two
  // are loaded and .sub is left out.
  for (const char* ext : {".ass", ".srt", ".sub", ".ssa"}) {
    if (!SlotFree()) return;
    const std::string candidate = classlib::ChangeFileExt(path, ext);
    if (!Files().FileExists(candidate)) continue;
    // The same file never fills both slots.
    if (classlib::SameText(Slot0->Path, candidate) || classlib::SameText(Slot1->Path, candidate)) continue;
    // SlotFree held above, so if Slot0 is taken Slot1 is empty and no loaded file is replaced.
    TSubStreamModel& slot = Slot0->IsLoaded() ? *Slot1 : *Slot0;
    try {
      // A failed load leaves the slot empty, so the next extension tries it again.
      slot.LoadFromFile(candidate);
    } catch (const std::exception& e) {
      Log("!SubsModel.SearchSubs: " + candidate + " not loaded: " + e.what());
    }
  }
}

void TSubtitlesModel::Load(TSubStreamModel& slot) {
  if (!env_.ChooseFile) return;
  const TXMLPrefs prefs = Prefs();
  std::string folder;
  if (prefs.ReadBool("Subtitles.UseFolder")) {
    folder = prefs.ReadString("Subtitles.Folder");
    if (folder.empty()) folder = prefs.ReadString("OSD.Subs.Folder");
  } else {
    folder = prefs.ReadString("FrontEnd.MediaDir");
  }
  const std::string mask = GetFileMask();
  const std::string chosen = env_.ChooseFile(folder, "Subtitles (" + mask + ")|" + mask + "|Any File (*.*)|*.*");
  if (chosen.empty()) return;
  // Stored before loading, so the folder is remembered even when the load raises.
  prefs.WriteString("OSD.Subs.Folder", classlib::ExtractFilePath(chosen));
  slot.LoadFromFile(chosen);
}
