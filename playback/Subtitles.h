// The two subtitle slots: each a subtitle reader with its named models
// ("App.Subs.Enabled0", "App.Subs.VPos0", "App.Subs.Shift0" ...), its time
// conversion and its voice clips; the automatic search beside the media
// file and under "Subtitles.Folder"; the commands that load a file into a
// slot. Portable: the file system, the voice clips and the open dialog are
// seams the program fills.
#pragma once

#include "ModelMgr.h"
#include "SubtitleStream.h"
#include "XMLPrefs.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class ISubFileSystem {
public:
  virtual ~ISubFileSystem() = default;
  virtual bool FileExists(const std::string& path) = 0;
  virtual bool DirectoryExists(const std::string& path) = 0;
  // The folders in a folder (given with its trailing delimiter), names only,
  // in the order the system lists them; links and junctions are left out.
  virtual std::vector<std::string> SubFolders(const std::string& folder) = 0;
};
// The real file system.
ISubFileSystem& SystemSubFileSystem();

// Plays the recorded clip of a subtitle line.
class ISubVoice {
public:
  virtual ~ISubVoice() = default;
  // Line n (1-based) is current.
  virtual void SetLine(std::int32_t n) = 0;
};

// Plays clip n when line n differs from the line last asked for, so a
// line plays once however long it stays and whenever it comes back
// after no line was current.
class TSubVoiceClips : public ISubVoice {
public:
  explicit TSubVoiceClips(std::string folder) : Folder(std::move(folder)) {}
  void SetLine(std::int32_t n) override;
  // Folder + "%.4d.mp3".
  std::string ClipPath(std::int32_t n) const;

  std::int32_t LastLine = 0;
  const std::string Folder; // ends in a delimiter

protected:
  virtual void Play(std::int32_t n) = 0;
};

struct TSubtitleEnvironment {
  TModelManager* Models = nullptr;
  std::function<TXMLPrefs()> Prefs; // nil: no preferences
  ISubFileSystem* Files = nullptr;  // nil: the real file system
  // The voice player of a "SubVoice" folder (with its trailing delimiter).
  std::function<std::unique_ptr<ISubVoice>(const std::string& folder)> MakeVoice;
  // The open dialog: initial folder and filter; the chosen file or empty.
  std::function<std::string(const std::string& folder, const std::string& filter)> ChooseFile;
};

// The decimal number of a preference text, with "," or "." as separator;
// false for anything else, infinities and NaN included.
bool ReadDecimal(std::string_view text, double& value);
// Media time to subtitle time (both 100-ns units): MicroDVD times are
// rescaled from 25 frames a second to rate; then shiftSeconds is taken off,
// so a positive shift shows every line later. Saturates at the 64-bit ends.
std::int64_t ConvertSubTime(std::int64_t mediaTime, bool microDVD, double rate, double shiftSeconds);

class TSubtitlesModel;

class TSubStreamModel {
public:
  TSubStreamModel(TSubtitlesModel& owner, std::int32_t vpos, std::int32_t index);
  ~TSubStreamModel();
  TSubStreamModel(const TSubStreamModel&) = delete;
  TSubStreamModel& operator=(const TSubStreamModel&) = delete;

  // Clears the slot, then reads the file (the raise of a file that cannot
  // be opened reaches the caller; the slot stays empty).
  void LoadFromFile(const std::string& fileName);
  void Clear();
  bool IsLoaded() const { return !FileName.empty(); }
  bool IsEnabled() const;
  // The current text as a screen text (UTF-8): the file's bytes in the code
  // page of "Subtitles.Charset", or UTF-8 for a file that says so; empty when
  // nothing is loaded or the slot is off.
  std::string TextAt(std::int64_t mediaTime);
  std::int64_t MediaToSubTime(std::int64_t mediaTime);

  TSubtitleStream Stream;
  const std::int32_t Index;
  std::string FileName; // without its folder; empty: nothing loaded
  std::string Path;     // the loaded file with its folder
  double FPS = 25.0;
  std::int32_t VPos;     // 0 bottom ... 100 top
  std::string VoiceFolder;
  std::unique_ptr<ISubVoice> VoicePlayer;

private:
  void PositionChanged();
  std::string Name(const char* stem) const;
  TSubtitlesModel& owner_;
  TSInt32Model* enabled_ = nullptr; // registered while a file is loaded
  TSInt32Model* vposModel_ = nullptr;
  TSInt32Model* shift_ = nullptr;
};

class TSubtitlesModel {
public:
  explicit TSubtitlesModel(TSubtitleEnvironment environment);
  ~TSubtitlesModel();
  TSubtitlesModel(const TSubtitlesModel&) = delete;
  TSubtitlesModel& operator=(const TSubtitlesModel&) = delete;

  void Clear();
  bool IsEmpty() const { return !Slot0->IsLoaded() && !Slot1->IsLoaded(); }
  // Loads what lies beside the media file or under "Subtitles.Folder";
  // a file that cannot be read is logged and skipped.
  void SearchSubs(const std::string& mediaFile);
  void SetFPS(double rate);
  static std::string GetFileMask() { return "*.txt;*.ass;*.sub;*.srt;*.ssa"; }
  // The open dialog for a slot; a file that cannot be opened raises.
  void Load0() { Load(*Slot0); }
  void Load1() { Load(*Slot1); }
  void Load(TSubStreamModel& slot);
  void HideSubtitles();
  void ShowSubtitles();

  TXMLPrefs Prefs() const;
  TModelManager& Models() { return *env_.Models; }
  const TSubtitleEnvironment& Environment() const { return env_; }
  // Folders deeper than this below "Subtitles.Folder" are not searched.
  static constexpr int MaxSearchDepth = 16;

  std::unique_ptr<TSubStreamModel> Slot0;
  std::unique_ptr<TSubStreamModel> Slot1;

private:
  bool SlotFree() const { return !Slot0->IsLoaded() || !Slot1->IsLoaded(); }
  void SearchDir(const std::string& folder, const std::string& name, int depth);
  void TryNames(const std::string& path);
  ISubFileSystem& Files() const;
  TSubtitleEnvironment env_;
};
