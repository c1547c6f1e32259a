// A frame of a media file decoded by a graph of its own: the screenshot's
// picture when the renderer of the playing graph cannot give its image.
#pragma once

#include "TimedCall.h"

#include <cstdint>
#include <string>
#include <vector>

// The frame of the file's first video stream at the position (100-ns
// units) as a packed DIB of 24 or 32 bits per pixel; empty when the file
// has no video stream that decodes to either. State changes of the
// private graph run through calls, each waited for up to timeoutMs.
std::vector<std::uint8_t> DecodeFileFrame(const std::string& fileName, std::int64_t position, TDeadlineCaller& calls,
                                          DWORD timeoutMs);
