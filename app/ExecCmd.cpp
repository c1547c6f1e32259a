#include "ExecCmd.h"

#include "FrontEnd.h"
#include "KZCore.h"

namespace {
// A relative seek by the seconds of a preference, forward or backward.
void SeekByPref(char sign, const char* key) {
  if (frMain) frMain->SeekRelative(sign + PrefsOrNone().ReadString(key));
}
} // namespace

bool ExecCommand(std::int32_t id) {
  // The other commands join this switch with the windows, the playlist and
  // the playback they act on.
  switch (id) {
  case 100: // Unload
    if (frMain) frMain->UnloadFile();
    return true;
  case 101: // Play
    if (frMain) frMain->Play();
    return true;
  case 102: // Play / pause
    if (frMain) {
      const std::uint8_t state = frMain->GetPlayState();
      if (state == 1 || state == 3)
        frMain->Pause();
      else
        frMain->Play();
    }
    return true;
  case 103: // Fast play
    if (frMain) frMain->ToggleSpeedPlay();
    return true;
  case 105: // Pause
    if (frMain) frMain->Pause();
    return true;
  case 150: // Frame step
    if (frMain) frMain->FrameStep();
    return true;
  case 151: // Frame back
    if (frMain) frMain->FrameBack();
    return true;
  case 152: SeekByPref('+', "Seek.KeySeek"); return true;
  case 153: SeekByPref('-', "Seek.KeySeek"); return true;
  case 154: SeekByPref('+', "Seek.KeyJump"); return true;
  case 155: SeekByPref('-', "Seek.KeyJump"); return true;
  case 453: // Exit
    Core->AppExit();
    return true;
  default:
    return false;
  }
}
