// Hands the playback engine what the built-in filters provide: the AVI
// source filters for the graph builder and the key frames of an AVI file
// for the player.
#pragma once

#include "Player.h"

void WireOwnAVISources();
// The player's services that the built-in filters provide.
TPlayerServices MakePlayerServices();
