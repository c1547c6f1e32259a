#include "JPEGImage.h"

#include <windows.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

namespace classlib {

namespace {

struct TErrorJump {
  jpeg_error_mgr Manager; // first: libjpeg hands out its address
  std::jmp_buf Jump;
};

void ErrorExit(j_common_ptr info) { std::longjmp(reinterpret_cast<TErrorJump*>(info->err)->Jump, 1); }

// Top-down rows of blue, green, red bytes, each padded to 4 bytes.
bool ReadBitmapFile(const std::string& fileName, int& width, int& height, std::vector<std::uint8_t>& pixels) {
  HBITMAP bitmap = static_cast<HBITMAP>(
      LoadImageA(nullptr, fileName.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
  if (!bitmap) return false;
  BITMAP info{};
  bool ok = GetObjectA(bitmap, sizeof info, &info) && info.bmWidth > 0 && info.bmHeight > 0;
  if (ok) {
    width = info.bmWidth;
    height = info.bmHeight;
    BITMAPINFO request{};
    request.bmiHeader.biSize = sizeof request.bmiHeader;
    request.bmiHeader.biWidth = width;
    request.bmiHeader.biHeight = -height;
    request.bmiHeader.biPlanes = 1;
    request.bmiHeader.biBitCount = 24;
    request.bmiHeader.biCompression = BI_RGB;
    pixels.assign(static_cast<std::size_t>((width * 3 + 3) / 4 * 4) * height, 0);
    HDC dc = GetDC(nullptr);
    ok = GetDIBits(dc, bitmap, 0, height, pixels.data(), &request, DIB_RGB_COLORS) == height;
    ReleaseDC(nullptr, dc);
  }
  DeleteObject(bitmap);
  return ok;
}

// Compresses the rows into the open file; false when libjpeg failed. No
// object with a destructor lives here, as an error leaves by longjmp.
bool Compress(std::FILE* file, int width, int height, const std::uint8_t* pixels, std::uint8_t* row) {
  jpeg_compress_struct info{};
  TErrorJump error{};
  info.err = jpeg_std_error(&error.Manager);
  error.Manager.error_exit = ErrorExit;
  if (setjmp(error.Jump)) {
    jpeg_destroy_compress(&info);
    return false;
  }
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, file);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_start_compress(&info, TRUE);
  const std::size_t stride = static_cast<std::size_t>((width * 3 + 3) / 4 * 4);
  while (info.next_scanline < info.image_height) {
    const std::uint8_t* source = pixels + stride * info.next_scanline;
    for (int x = 0; x < width; ++x) {
      row[x * 3] = source[x * 3 + 2];
      row[x * 3 + 1] = source[x * 3 + 1];
      row[x * 3 + 2] = source[x * 3];
    }
    JSAMPROW rows[1] = {row};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return true;
}

} // namespace

bool SaveBitmapFileAsJPEG(const std::string& bitmapFile, const std::string& jpegFile) {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;
  if (!ReadBitmapFile(bitmapFile, width, height, pixels)) return false;
  std::FILE* file = std::fopen(jpegFile.c_str(), "wb");
  if (!file) return false;
  std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 3);
  bool ok = Compress(file, width, height, pixels.data(), row.data());
  ok = std::fflush(file) == 0 && !std::ferror(file) && ok;
  ok = std::fclose(file) == 0 && ok;
  if (!ok) DeleteFileA(jpegFile.c_str());
  return ok;
}

} // namespace classlib
