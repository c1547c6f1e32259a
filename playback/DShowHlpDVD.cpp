// The helper's DVD mode: navigator events, titles, audio languages and
// menu navigation.
#include "DShowHlp.h"

#include <algorithm>
#include <dvdevcod.h>

using namespace classlib;

namespace {
// The title attributes describe at most this many audio streams.
constexpr ULONG MaxDVDAudioStreams = 8;
} // namespace

// Keeps DVDTitleTime and DVDCurrentTime up to date from the navigator's events; other codes are
// ignored.
void TDirectShowHelper::HandleDVDEvent(long code, LONG_PTR param1, LONG_PTR) {
  if (code == EC_DVD_DOMAIN_CHANGE) {
    ULONG flags = 0;
    // If the length can't be read, one second is set so that the title time is not zero.
    if (!DvdInfo || FAILED(DvdInfo->GetTotalTitleTime(&DVDTitleTime, &flags))) DVDTitleTime.bSeconds = 1;
  } else if (code == EC_DVD_CURRENT_HMSF_TIME) {
    // The time is packed into the low 32 bits, hours in the lowest byte: 0x0A1E0501 gives 1 hour,
    // 5 minutes, 30 seconds and frame 10.
    const auto value = static_cast<std::uint32_t>(param1);
    DVDCurrentTime.bHours = static_cast<BYTE>(value);
    DVDCurrentTime.bMinutes = static_cast<BYTE>(value >> 8);
    DVDCurrentTime.bSeconds = static_cast<BYTE>(value >> 16);
    DVDCurrentTime.bFrames = static_cast<BYTE>(value >> 24);
  }
}

int TDirectShowHelper::GetDVDTitleCount() {
  if (!IsDVD || !DvdInfo) return 0;
  ULONG volumes = 0, volume = 0, titles = 0;
  DVD_DISC_SIDE side = DVD_SIDE_A;
  if (FAILED(DvdInfo->GetDVDVolumeInfo(&volumes, &volume, &side, &titles))) return 0;
  return static_cast<int>(titles);
}

int TDirectShowHelper::GetDVDAudioLanguages() {
  if (!IsDVD || !DvdInfo) return 0;
  DVD_MenuAttributes menu{};
  DVD_TitleAttributes title{};
  if (FAILED(DvdInfo->GetTitleAttributes(0xFFFFFFFF, &menu, &title))) return 0;
  // Cleared only once the attributes are read, so a failed query returns 0 but leaves the earlier
  // list.
  DVDAudioLanguages.clear();
  const ULONG count = std::min<ULONG>(title.ulNumberOfAudioStreams, MaxDVDAudioStreams);
  for (ULONG i = 0; i < count; ++i) {
    char name[260] = {};
    const int n = GetLocaleInfoA(title.AudioAttributes[i].Language, LOCALE_SLANGUAGE, name, sizeof name);
    // A language without a name still adds an empty entry, which keeps each list position equal to
    // its stream number. strnlen leaves out the terminator that n includes.
    DVDAudioLanguages.emplace_back(name, n > 0 ? strnlen(name, sizeof name) : 0);
  }
  return static_cast<int>(DVDAudioLanguages.size());
}

void TDirectShowHelper::PlayDVDTitle(int title) {
  if (!DvdControl) return;
  ComPtr<IDvdCmd> cmd;
  // The block flag makes the call wait for the command to finish; cmd only receives the command
  // object and releases it on return.
  DvdControl->PlayTitle(static_cast<ULONG>(title), DVD_CMD_FLAG_Block, &cmd);
}

void TDirectShowHelper::SelectDVDAudioStream(int stream) {
  if (!DvdControl) return;
  ComPtr<IDvdCmd> cmd;
  DvdControl->SelectAudioStream(static_cast<ULONG>(stream), DVD_CMD_FLAG_Block, &cmd);
}

void TDirectShowHelper::DVDSelectAtPosition(POINT point) {
  if (IsDVD && DvdControl) DvdControl->SelectAtPosition(point);
}

void TDirectShowHelper::DVDActivateAtPosition(POINT point) {
  if (IsDVD && DvdControl) DvdControl->ActivateAtPosition(point);
}

// False also when the domain can't be read; both the disc's main menu and a title set's menus
// count.
bool TDirectShowHelper::IsInDVDMenu() {
  if (!IsDVD || !DvdInfo) return false;
  DVD_DOMAIN domain = DVD_DOMAIN_FirstPlay;
  if (FAILED(DvdInfo->GetCurrentDomain(&domain))) return false;
  return domain == DVD_DOMAIN_VideoManagerMenu || domain == DVD_DOMAIN_VideoTitleSetMenu;
}
