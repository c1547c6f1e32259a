// Points in skin descriptions: "x,y" read by the core's StrToPoint ((0, 0)
// when either part is not a number or there is no ",").
#pragma once

#include "SystemHelper.h"
