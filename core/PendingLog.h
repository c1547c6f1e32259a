// Stand-in for the debug log writers until they are in the tree.
#pragma once

#include <string>

inline void Log(const std::string&) {}
inline void LogLastError(const std::string&) {}
