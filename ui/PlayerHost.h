// The playlist as the windows reach it: its player of the open file and
// its entries. The program provides it to the main window.
#pragma once

#include "MediaInfo.h"

#include <cstdint>
#include <functional>
#include <string>

class TPlayer;
class TPlayList;
struct TFileModels;
class TSoundGlobal;
class TSubtitlesModel;

class IPlayerHost {
public:
  // The open file's player; nil when no file is open.
  virtual TPlayer* GetPlayer() = 0;
  // Plays the current entry (the first when none) in a new player;
  // nothing with an empty list.
  virtual void PlayCurrent() = 0;
  // Frees the player; playback stops.
  virtual void FreePlayer() = 0;
  // The playlist; nil before it exists and after it is freed.
  virtual TPlayList* GetPlayList() = 0;
  // The open file's models and the program's sound object; nil when none.
  virtual TFileModels* GetFileModels() { return nullptr; }
  virtual TSoundGlobal* GetSoundGlobal() { return nullptr; }
  // The two subtitle slots; nil before they exist and after they are freed.
  virtual TSubtitlesModel* GetSubtitlesModel() { return nullptr; }
  // The media information of a file or stream as "name: value" lines.
  virtual std::string MediaInfoText(const std::string& fileName) { return {}; }
  // Measures a file's duration (100-ns units, -1 unknown) from its media
  // information; callable on any thread that initialised COM. Empty when
  // the program cannot measure.
  virtual std::function<std::int64_t(const std::string& fileName)> DurationProbe() { return {}; }
  // What the media information needs of the program.
  virtual TMediaInfoServices GetMediaInfoServices() { return {}; }

protected:
  ~IPlayerHost() = default;
};
