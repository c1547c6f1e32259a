// A skin menu shown as an owner-drawn popup menu.
#pragma once

#include <windows.h>

#include "NiceRes.h"

// Updates the texts, pops the menu up at the screen point and runs the
// chosen item's link.
void ShowSkinMenu(TSkinResMenu& menu, POINT at);
