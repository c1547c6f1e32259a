#include "ExecCmd.h"

#include "Commands.h"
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
  case cmd::UnloadFile:
    if (frMain) frMain->UnloadFile();
    return true;
  case cmd::Play:
    if (frMain) frMain->Play();
    return true;
  case cmd::PlayStop:
    if (frMain) {
      const std::uint8_t state = frMain->GetPlayState();
      if (state == 1 || state == 3)
        frMain->Pause();
      else
        frMain->Play();
    }
    return true;
  case cmd::SpeedChange:
    if (frMain) frMain->ToggleSpeedPlay();
    return true;
  case cmd::Stop:
    if (frMain) frMain->Pause();
    return true;
  case cmd::FrameStep:
    if (frMain) frMain->FrameStep();
    return true;
  case cmd::FrameBack:
    if (frMain) frMain->FrameBack();
    return true;
  case cmd::SeekForward: SeekByPref('+', "Seek.KeySeek"); return true;
  case cmd::SeekBackward: SeekByPref('-', "Seek.KeySeek"); return true;
  case cmd::JumpForward: SeekByPref('+', "Seek.KeyJump"); return true;
  case cmd::JumpBackward: SeekByPref('-', "Seek.KeyJump"); return true;
  case cmd::Exit:
    Core->AppExit();
    return true;
  default:
    return false;
  }
}
