// Rules of the classic main window's input, geometry and video area that
// need no window: what a mouse button, the wheel, an extra button, a media
// key or dropped files do; the monitor of full screen, snapping while
// dragging, the hover zones, sizes to the video and minimum sizes; the
// picture fitted into the video area, covers and the OSD panels' places.
// Portable.
#pragma once

#include "MainLayout.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// ---- input

// What a press of the left button on the video does by "Mouse.Left":
// a command to post, else the window starts moving.
struct TLeftAction {
  std::int32_t Command = 0; // 0: move the window
};
TLeftAction MouseLeftAction(int setting, bool fullScreen, bool controlPanelVisible);
// The command of a double click by "Mouse.LeftDbl"; 0 for none.
std::int32_t MouseLeftDblCommand(int setting);
// The command of the middle button by "Mouse.Middle" 0 ... 2; 0 for none
// (3 advances the wheel mode).
std::int32_t MouseMiddleCommand(int setting);
// "Mouse.Wheel" after value 6 wraps to 0.
int NextWheelMode(int mode);
// The command of the wheel in modes 0 ... 4; away: turned away from the
// user (after "Mouse.WheelInvert"). 0 for the other modes.
std::int32_t WheelCommand(int mode, bool away);
// The fast-play rate (tenths) after one wheel step in mode 6.
int WheelSpeedRate(int rate, bool away);
// The size in percent of the native video after one wheel step in mode 5;
// none below the smallest size or for a video of unknown width.
std::optional<int> WheelSizePercent(int panelWidth, int nativeWidth, bool away);
// The command of the first (0) or second (1) extra button by
// "Mouse.Additional"; 0 for none.
std::int32_t ExtraButtonCommand(int setting, int button);

// A subtitle file by its extension: ".srt", ".sub", ".txt" or ".ass".
bool IsSubtitleFileName(const std::string& name);
enum class TDropAction {
  LoadSubtitle, // the last name into subtitle slot 0
  AddToList,    // all names to the playlist
  AddAndPlay,   // all names to the playlist, then the first dropped one plays
  ReplaceList,  // the playlist holds only the names, its current entry plays
};
// What dropped names do; the last one decides. intoPlaylist: the drop
// landed on the shown embedded playlist.
TDropAction DropAction(const std::vector<std::string>& names, bool intoPlaylist, bool addInsteadReplacing);

// A media key's application command (already masked with 0xFFF).
enum class TAppCommandKind { None, Post, Next, Previous, Pause, Play, PlayPause, Help, Open, Exit, Rewind };
struct TAppCommandAction {
  TAppCommandKind Kind = TAppCommandKind::None;
  std::int32_t Command = 0; // for Post
};
TAppCommandAction AppCommandAction(int appCommand);

// The two numbers of a command-line switch's value "x:y", or of "n" as
// (n, n) when single numbers are allowed ("/ZOOM"); none when a part is no
// integer.
std::optional<std::pair<int, int>> SwitchNumbers(const std::string& value, bool singleAllowed);

// ---- geometry

// The rectangle of the full screen: the monitor whose centre is relatively
// nearest to the window's centre (the first on a tie); the screen without
// monitors.
classlib::TRect FullScreenRect(const classlib::TRect& window, const std::vector<TMonitorArea>& monitors,
                               classlib::TSize screen);

struct TSnapInput {
  classlib::TPoint Proposed; // the window's new left and top
  classlib::TSize Size;      // the window's size
  classlib::TRect Area;      // the work area it keeps to
  int Distance = 0;          // snapping distance: screen width div 85
  bool KeepInside = false;   // "FrontEnd.DoNotAcrossWorkArea"
  bool Sticky = false;       // "FrontEnd.Sticky"
};
// The work area of the window's monitor as snapping sees it: a monitor
// other than the first reaches one pixel past the first monitor's width
// further right.
classlib::TRect SnapArea(const std::vector<TMonitorArea>& monitors, std::size_t windowMonitor);
classlib::TPoint SnapWindow(const TSnapInput& in);

// Whether the cursor stands in a hover zone of the monitor in full screen:
// the caption's height at the top (unless never shown there), the control
// panel's at the bottom.
bool HoverZoneHit(classlib::TPoint cursor, const classlib::TRect& monitor, int captionHeight, int controlHeight,
                  bool neverCaption);

struct TVideoSizeInput {
  int Percent = 100;        // -1: native size fitted to the monitor
  classlib::TSize Native;   // the video's own size
  classlib::TSize Window;
  classlib::TSize VideoPanel;
  int MonitorWidth = 0;
  int WorkAreaHeight = 0;
};
// The window size that shows the video at the percentage; none for a video
// of unknown size.
std::optional<classlib::TSize> VideoWindowSize(const TVideoSizeInput& in);

struct TPanelState {
  bool PlayListVisible = false;
  int PlayListWidth = 0;
  int PlayListBottomHeight = 0;
  bool CaptionVisible = false;
  int CaptionHeight = 0;
  bool ControlVisible = false;
  int ControlHeight = 0;
};
// The smallest window while the user drags its border (sizing) or when
// anything else resizes it.
classlib::TSize MinimumWindowSize(const TPanelState& s, bool sizing);
// The dragged rectangle grown to the minimum; the dragged edge (WMSZ_*
// numbers: 1 left, 2 right, 3 top, 4 top left, 5 top right, 6 bottom,
// 7 bottom left, 8 bottom right) decides which side moves.
classlib::TRect ApplyMinimumSize(classlib::TRect r, int edge, classlib::TSize minimum);

// The window's left and top centred in its monitor's work area.
classlib::TPoint CenteredWindow(classlib::TSize window, const TMonitorArea& monitor);

// The video area when the panels come back: the control panel stays above
// the work area's bottom and the caption bar on the screen.
classlib::TRect VideoAreaWithPanels(classlib::TRect area, const TMonitorArea& monitor, int controlHeight,
                                    int captionHeight, bool alwaysCaption);

// A colour written as a name beginning "cl" ("clBlack" ... "clWhite") or a
// decimal number; none for anything else.
std::optional<classlib::TColor> ColorFromText(const std::string& text);

// ---- video area

// The size a cover picture is shown at: scaled when larger than the panel
// and "OnOpen.CoverResize" is off, else its own.
classlib::TSize CoverPictureSize(classlib::TSize cover, classlib::TSize panel, bool fullScreen, bool coverResize);

// The OSD text of an aspect pair: a language key and what follows it;
// an empty key for a pair that has no text.
struct TAspectText {
  std::string Key;
  std::string Suffix;
};
TAspectText AspectRatioText(int x, int y);
// Whether the aspect command (305 ... 311) is the one of the aspect pair,
// for its tick in the context menu; false for any other command.
bool AspectCommandChecked(std::int32_t command, int x, int y);

// A subtitle panel at p percent of the video panel's height from its top
// (bottom-centred from 50 on, its bottom edge there).
struct TSubtitlePlace {
  std::uint8_t Align; // 0 top centre, 1 bottom centre
  int Top;
};
TSubtitlePlace SubtitlePlace(int p, int videoTop, int videoHeight, int panelHeight);
