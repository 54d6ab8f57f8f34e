// PNG output through libpng's simplified API.
#include "png_out.h"

#include <cstring>
#include <stdexcept>

#include <png.h>

namespace facegen {
namespace {

// Turns 8-bit RGBA pixels into PNG, in memory or in a file. Both writers fill a fresh png_image
// through Describe, whose zeroing libpng requires before first use, and pass each result to Check,
// which throws with libpng's own message.
png_image Describe(int width, int height) {
  png_image img;
  std::memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  img.width = png_uint_32(width);
  img.height = png_uint_32(height);
  img.format = PNG_FORMAT_RGBA;
  return img;
}

void Check(int ok, png_image& img, const std::string& what) {
  if (!ok) throw std::runtime_error(what + ": " + img.message);
}

}  // namespace

std::vector<std::uint8_t> EncodePng(const std::vector<std::uint8_t>& rgba, int width, int height) {
  png_image img = Describe(width, height);
  png_alloc_size_t size = 0;
  // With no buffer, libpng only reports the size needed; the second call then writes into a vector
  // of that size.
  Check(png_image_write_to_memory(&img, nullptr, &size, 0, rgba.data(), 0, nullptr), img, "PNG size");
  std::vector<std::uint8_t> out(size);
  Check(png_image_write_to_memory(&img, out.data(), &size, 0, rgba.data(), 0, nullptr), img, "PNG");
  // The second call sets size to the bytes really written.
  out.resize(size);
  return out;
}

void WritePng(const std::string& path, const std::vector<std::uint8_t>& rgba, int width, int height) {
  png_image img = Describe(width, height);
  Check(png_image_write_to_file(&img, path.c_str(), 0, rgba.data(), 0, nullptr), img, path);
}

}  // namespace facegen
