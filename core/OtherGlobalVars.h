// Program-wide values shared by the core, the windows and the playback code.
// They belong to the main thread unless noted.
#pragma once

// Set when the debug log session opened (written before other threads run).
inline bool LoggingEnabled = false;
