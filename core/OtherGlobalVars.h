// Program-wide values shared by the core, the windows and the playback code.
// They belong to the main thread unless noted.
#pragma once

#include <cstdint>
#include <string>

class TXMLNode;

// Set when the debug log session opened (written before other threads run).
inline bool LoggingEnabled = false;

extern std::string CurrentFileName;    // path of the file being played
extern std::string CurrentFileHash;    // media-cache key of the current file
extern TXMLNode* CurrentMediaNode;     // media-settings element of the current file (not owned)
extern bool ShuffleOn;                 // copy of "Playlist.ShuffleOn"
extern bool TrayIconShown;             // the notification-area icon is shown
extern bool RestartRequested;          // a configuration change needs a restart
extern bool GlobalKeysSuspended;       // global hot keys post nothing
extern bool ShutdownPending;           // the power-off countdown is shown
extern bool DivXSMRunning;             // a process divxsm.exe was seen (only ever set)
extern std::string NameSeparator;      // between artist and title in entry names ("PlayList.Separator")
// A-B repeat (command 160): 0 off, 1 point A set, 2 both set; the points in
// 100-ns units, A <= B once both are set. Opening a file turns it off.
extern int ABRepeatState;
extern std::int64_t RepeatPointA;
extern std::int64_t RepeatPointB;
