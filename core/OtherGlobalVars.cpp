/*
 * Defines the storage for the shared values, each starting off, empty, zero or null until other
 * code sets it.
 */
#include "OtherGlobalVars.h"

std::string CurrentFileName;
std::string CurrentFileHash;
TXMLNode* CurrentMediaNode = nullptr;
bool ShuffleOn = false;
bool TrayIconShown = false;
bool RestartRequested = false;
bool GlobalKeysSuspended = false;
bool ShutdownPending = false;
bool DivXSMRunning = false;
std::string NameSeparator;
int ABRepeatState = 0;
std::int64_t RepeatPointA = 0;
std::int64_t RepeatPointB = 0;
