// The open file as the windows reach it: its player and the entry that
// opens next. The program provides it to the main window.
#pragma once

class TPlayer;

class IPlayerHost {
public:
  // The open file's player; nil when no file is open.
  virtual TPlayer* GetPlayer() = 0;
  // Plays the current entry in a new player; nothing when there is none.
  virtual void PlayCurrent() = 0;
  // Frees the player; playback stops.
  virtual void FreePlayer() = 0;

protected:
  ~IPlayerHost() = default;
};
