// Points in skin descriptions.
#pragma once

#include <string_view>

#include "Types.h"

// "x,y"; (0, 0) when either part is not a number or there is no ",". The
// core's system helper defines it.
classlib::TPoint StrToPoint(std::string_view text);
