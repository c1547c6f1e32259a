/*
 * Converts between files and pixels with libjpeg, in both directions through a buffer holding the
 * whole picture. Saving loads a bitmap as blue, green, red rows and compresses them row by row;
 * reading loads the whole file, decodes it to red, green, blue rows and packs these into a
 * TBitmap32. A libjpeg error leaves Compress or Decompress by longjmp, which runs no destructors,
 * so buffers and files belong to the two public functions.
 */
#include "JPEGImage.h"

#include "Classes.h"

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
  // Must be filled by setjmp before the first libjpeg call that can fail.
  std::jmp_buf Jump;
};

// Replaces the default handler, which ends the process. libjpeg expects this function not to
// return.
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
    // A negative height asks for top-down rows.
    request.bmiHeader.biHeight = -height;
    request.bmiHeader.biPlanes = 1;
    request.bmiHeader.biBitCount = 24;
    request.bmiHeader.biCompression = BI_RGB;
    // Rows are padded to 4 bytes: a width of 5 gives 15 bytes of pixels and a stride of 16.
    pixels.assign(static_cast<std::size_t>((width * 3 + 3) / 4 * 4) * height, 0);
    HDC dc = GetDC(nullptr);
    // The result is the number of rows copied; fewer than all of them counts as failure.
    ok = GetDIBits(dc, bitmap, 0, height, pixels.data(), &request, DIB_RGB_COLORS) == height;
    ReleaseDC(nullptr, dc);
  }
  DeleteObject(bitmap);
  return ok;
}

// Compresses the rows into the open file; false when libjpeg failed. No
// object with a destructor lives here, as an error leaves by longjmp.
bool Compress(std::FILE* file, int width, int height, const std::uint8_t* pixels, std::uint8_t* row) {
  // Zeroed so that jpeg_destroy_compress also works when jpeg_create_compress itself fails.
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
  // Derives its settings from in_color_space, so that must be set first.
  jpeg_set_defaults(&info);
  jpeg_start_compress(&info, TRUE);
  const std::size_t stride = static_cast<std::size_t>((width * 3 + 3) / 4 * 4);
  // jpeg_write_scanlines advances next_scanline, which ends the loop.
  while (info.next_scanline < info.image_height) {
    const std::uint8_t* source = pixels + stride * info.next_scanline;
    for (int x = 0; x < width; ++x) {
      // libjpeg is told RGB, so blue and red swap places on the way into the row buffer.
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

// Decodes the bytes into top-down rows of red, green, blue bytes; false when
// libjpeg failed or the picture is too large. The caller owns every object
// with a destructor, as an error leaves by longjmp.
bool Decompress(const std::string& bytes, int& width, int& height, std::vector<std::uint8_t>& rgb) {
  jpeg_decompress_struct info{};
  TErrorJump error{};
  info.err = jpeg_std_error(&error.Manager);
  error.Manager.error_exit = ErrorExit;
  // Keeps libjpeg's warnings off stderr; a picture that only causes warnings is still decoded.
  error.Manager.output_message = [](j_common_ptr) {};
  if (setjmp(error.Jump)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  // libjpeg reads from this memory without copying it, so bytes must stay unchanged until decoding
  // ends.
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&info, TRUE);
  // jpeg_read_header chooses a default here, so the assignment has to follow it and precede
  // jpeg_start_decompress.
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  // The output size is known from here on. The product is taken in 64 bits and checked before the
  // buffer is allocated.
  if (std::int64_t{info.output_width} * info.output_height > TBitmap32::MaxPixels) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  width = static_cast<int>(info.output_width);
  height = static_cast<int>(info.output_height);
  rgb.assign(static_cast<std::size_t>(width) * height * 3, 0);
  while (info.output_scanline < info.output_height) {
    JSAMPROW rows[1] = {rgb.data() + static_cast<std::size_t>(info.output_scanline) * width * 3};
    jpeg_read_scanlines(&info, rows, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

} // namespace

TBitmap32 ReadJPEGFile(const std::string& fileName) {
  TFileStream file(fileName, fmOpenRead | fmShareDenyNone);
  std::string bytes(static_cast<std::size_t>(file.Size()), '\0');
  if (!bytes.empty() && file.Read(bytes.data(), bytes.size()) != bytes.size()) throw EInvalidGraphic("JPEG truncated");
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
  if (!Decompress(bytes, width, height, rgb)) throw EInvalidGraphic("JPEG image is not valid");
  TBitmap32 picture(width, height);
  for (int y = 0; y < height; ++y) {
    std::uint32_t* line = picture.Scanline(y);
    const std::uint8_t* source = rgb.data() + static_cast<std::size_t>(y) * width * 3;
    // Packs a pixel as 0x00RRGGBB: bytes FF, 80, 00 become 0x00FF8000. A null line is skipped.
    for (int x = 0; line && x < width; ++x)
      line[x] = std::uint32_t{source[x * 3]} << 16 | std::uint32_t{source[x * 3 + 1]} << 8 | source[x * 3 + 2];
  }
  return picture;
}

bool SaveBitmapFileAsJPEG(const std::string& bitmapFile, const std::string& jpegFile) {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;
  if (!ReadBitmapFile(bitmapFile, width, height, pixels)) return false;
  std::FILE* file = std::fopen(jpegFile.c_str(), "wb");
  if (!file) return false;
  std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 3);
  bool ok = Compress(file, width, height, pixels.data(), row.data());
  // The calls stand before ok in both conditions, so the file is flushed and closed even after a
  // failed compression.
  ok = std::fflush(file) == 0 && !std::ferror(file) && ok;
  ok = std::fclose(file) == 0 && ok;
  // Comes after fclose, as Windows would refuse to delete the file while it is open here. An
  // earlier file of that name is lost too, since fopen truncated it.
  if (!ok) DeleteFileA(jpegFile.c_str());
  return ok;
}

} // namespace classlib
