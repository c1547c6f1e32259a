// JPEG pictures written with libjpeg at its default settings. Windows only.
#pragma once

#include <string>

namespace classlib {

// Writes the picture of a bitmap file (any form the system loads) as a
// baseline JPEG file. True only when every byte was written; a failed
// attempt leaves no JPEG file behind.
bool SaveBitmapFileAsJPEG(const std::string& bitmapFile, const std::string& jpegFile);

} // namespace classlib
