#include "FileVersionInfo.h"

// Version resources exist in Windows program files only.
void ReadVersionResource(const std::string&, TVersionFields&) {}
