// Decoding of the sprite shared by the reference programs and the measurer,
// so that all of them see exactly the pixels libjpeg's defaults give.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgb;  // 3 bytes a pixel, rows top to bottom

  const unsigned char* at(int x, int y) const { return &rgb[(std::size_t(y) * width + x) * 3]; }
};

// libjpeg's own error handler reports a broken picture and ends the program,
// which is what a benchmark with a bad input should do.
RgbImage decode_jpeg(const unsigned char* data, std::size_t size);
RgbImage decode_jpeg_file(const std::string& path);
