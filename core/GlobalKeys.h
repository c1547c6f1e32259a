// System-wide hot keys: the module "GlobalKeys" registers the keys of the
// preference section "GlobalKeys" and posts the command of each press to the
// main window. The key texts and the caption table are portable.
#pragma once

#include "Modules.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace globalkeys {
// Hot-key modifiers.
constexpr unsigned ModAlt = 1, ModControl = 2, ModShift = 4;
// Flags of KeyName.
constexpr unsigned FlagShift = 1, FlagAlt = 2, FlagCtrl = 4;

// The command name for one of the twelve captions (Windows-1251 bytes,
// compared exactly); "wrong result" for any other.
std::string HotKeyCommandName(std::string_view caption);
// The command number of a command name (case ignored); 0 when unknown.
int CommandOfName(std::string_view name);
// "Ctrl+", "Alt+", "Shift+" (only in this order), then a key name.
void ParseKey(std::string_view text, unsigned& modifiers, unsigned& virtualKey);
std::string KeyName(unsigned virtualKey, unsigned flags);
} // namespace globalkeys

#ifdef _WIN32
TModuleFactory GlobalKeysModule();
// Sets GlobalKeysSuspended and unregisters the keys of the module (the
// manager's "GlobalKeys", or null) while it is set, registers them again
// once it is cleared.
void SuspendGlobalKeys(TModule* module, bool suspended);
#endif
