/*
 * Turns a graph event code into readable text by searching a constant table, and falls back to the
 * number in hexadecimal so that an unlisted code can still be identified in the log.
 */
#include "EventCodeNames.h"

#include "SysUtils.h"

namespace {

// Name points to a string literal, so entries need no cleanup and the table can be constexpr.
struct TEventName {
  std::uint32_t Code;
  const char* Name;
};

// Codes are written in decimal, while the fallback text is hexadecimal: 257 here is 0x101. The
// numbering has gaps, for instance at 15, so a code must not be used as an index. Keep each code
// unique, because the search stops at the first match.
constexpr TEventName EventNames[] = {
    {1, "EC_COMPLETE"},
    {2, "EC_USERABORT"},
    {3, "EC_ERRORABORT"},
    {4, "EC_TIME"},
    {5, "EC_REPAINT"},
    {6, "EC_STREAM_ERROR_STOPPED"},
    {7, "EC_STREAM_ERROR_STILLPLAYING"},
    {8, "EC_ERROR_STILLPLAYING"},
    {9, "EC_PALETTE_CHANGED"},
    {10, "EC_VIDEO_SIZE_CHANGED"},
    {11, "EC_QUALITY_CHANGE"},
    {12, "EC_SHUTTING_DOWN"},
    {13, "EC_CLOCK_CHANGED"},
    {14, "EC_PAUSED"},
    {16, "EC_OPENING_FILE"},
    {17, "EC_BUFFERING_DATA"},
    {18, "EC_FULLSCREEN_LOST"},
    {19, "EC_ACTIVATE"},
    {20, "EC_NEED_RESTART"},
    {21, "EC_WINDOW_DESTROYED"},
    {22, "EC_DISPLAY_CHANGED"},
    {23, "EC_STARVATION"},
    {24, "EC_OLE_EVENT"},
    {25, "EC_NOTIFY_WINDOW"},
    {26, "EC_STREAM_CONTROL_STOPPED"},
    {27, "EC_STREAM_CONTROL_STARTED"},
    {28, "EC_END_OF_SEGMENT"},
    {29, "EC_SEGMENT_STARTED"},
    {30, "EC_LENGTH_CHANGED"},
    {31, "EC_DEVICE_LOST"},
    {36, "EC_STEP_COMPLETE"},
    {48, "EC_TIMECODE_AVAILABLE"},
    {257, "EC_DVD_DOMAIN_CHANGE"},
    {258, "EC_DVD_TITLE_CHANGE"},
    {259, "EC_DVD_CHAPTER_START"},
    {260, "EC_DVD_AUDIO_STREAM_CHANGE"},
    {261, "EC_DVD_SUBPICTURE_STREAM_CHANGE"},
    {262, "EC_DVD_ANGLE_CHANGE"},
    {263, "EC_DVD_BUTTON_CHANGE"},
    {264, "EC_DVD_VALID_UOPS_CHANGE"},
    {265, "EC_DVD_STILL_ON"},
    {266, "EC_DVD_STILL_OFF"},
    {267, "EC_DVD_CURRENT_TIME"},
    {268, "EC_DVD_ERROR"},
    {269, "EC_DVD_WARNING"},
    {270, "EC_DVD_CHAPTER_AUTOSTOP"},
    {271, "EC_DVD_NO_FP_PGC"},
    {272, "EC_DVD_PLAYBACK_RATE_CHANGE"},
    {273, "EC_DVD_PARENTAL_LEVEL_CHANGE"},
    {274, "EC_DVD_PLAYBACK_STOPPED"},
    {275, "EC_DVD_ANGLES_AVAILABLE"},
    {276, "EC_DVD_PLAYPERIOD_AUTOSTOP"},
    {277, "EC_DVD_BUTTON_AUTO_ACTIVATED"},
    {278, "EC_DVD_CMD_START"},
    {279, "EC_DVD_CMD_END"},
    {280, "EC_DVD_DISC_EJECTED"},
    {281, "EC_DVD_DISC_INSERTED"},
    {282, "EC_DVD_CURRENT_HMSF_TIME"},
    {283, "EC_DVD_KARAOKE_MODE"},
};

} // namespace

std::string EventCodeName(std::uint32_t code) {
  for (const TEventName& e : EventNames)
    if (e.Code == code) return e.Name;
  // Eight digits with leading zeros: code 15 gives "EC:0x0000000F".
  return classlib::Format("EC:0x%.8X", static_cast<unsigned>(code));
}
