// Names of DirectShow graph event codes for the debug log. Portable.
#pragma once

#include <cstdint>
#include <string>

// The SDK name of the code ("EC_COMPLETE"), or "EC:0x%.8X" for a code
// without one.
std::string EventCodeName(std::uint32_t code);
