// JPEG pictures read and written with libjpeg (written at its default
// settings). Windows only.
#pragma once

#include "Bitmap32.h"

#include <string>

namespace classlib {

// Writes the picture of a bitmap file (any form the system loads) as a
// baseline JPEG file. True only when every byte was written; a failed
// attempt leaves no JPEG file behind.
bool SaveBitmapFileAsJPEG(const std::string& bitmapFile, const std::string& jpegFile);

// A JPEG file as a 32-bit picture; EInvalidGraphic when it cannot be read
// or is larger than TBitmap32::MaxPixels.
TBitmap32 ReadJPEGFile(const std::string& fileName);

} // namespace classlib
