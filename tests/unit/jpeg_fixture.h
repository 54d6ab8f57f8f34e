// Test pictures: encodes pixels through libjpeg, so that a test can make a
// picture with exactly the property it needs.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include <jpeglib.h>  // after <cstdio>: it needs FILE and size_t

// Encodes a width x height picture whose pixel at x, y is rgb(x, y) (0xRRGGBB).
inline std::vector<std::uint8_t> EncodeJpeg(int width, int height,
                                            const std::function<std::uint32_t(int, int)>& rgb) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = JDIMENSION(width);
  c.image_height = JDIMENSION(height);
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 100, TRUE);
  c.comp_info[0].h_samp_factor = c.comp_info[0].v_samp_factor = 1;  // full-resolution colour
  jpeg_start_compress(&c, TRUE);
  std::vector<unsigned char> row(std::size_t(width) * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::uint32_t p = rgb(x, y);
      row[std::size_t(x) * 3] = (p >> 16) & 0xFF;
      row[std::size_t(x) * 3 + 1] = (p >> 8) & 0xFF;
      row[std::size_t(x) * 3 + 2] = p & 0xFF;
    }
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::vector<std::uint8_t> bytes(out, out + size);
  std::free(out);
  return bytes;
}

// 58 x 59, like the sprite, but with a red last column and blue last two rows:
// whatever of them reaches the screen was not clipped.
inline std::vector<std::uint8_t> MarkedEdgesPicture() {
  return EncodeJpeg(58, 59, [](int x, int y) -> std::uint32_t {
    if (y >= 57) return 0x0000FF;
    if (x == 57) return 0xFF0000;
    return 0x808000 | std::uint32_t(x * 4) << 16 | std::uint32_t(y * 4);
  });
}
