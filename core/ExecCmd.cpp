#include "ExecCmd.h"

#include "KZCore.h"

bool ExecCommand(std::int32_t id) {
  // The other commands join this switch with the windows, the playlist and
  // the playback they act on.
  switch (id) {
  case 453: // Exit
    Core->AppExit();
    return true;
  default:
    return false;
  }
}
