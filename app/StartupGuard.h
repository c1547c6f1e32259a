// The start of KZ up to its message loop, guarded: an exception there is
// logged and shown, and the program ends with a non-zero code without
// saving anything.
#pragma once

#include <functional>
#include <string>

// Runs startUp; 0 when it returned. When it raised: logs "!Exception: "
// and the message, hands the message to show, and returns 1.
int GuardStartUp(const std::function<void()>& startUp, const std::function<void(const std::string&)>& show);

// Shows a start-up failure: in the alert window when the core and the main
// window exist, else in a plain message box.
void ShowStartUpError(const std::string& message);
