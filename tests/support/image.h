// A picture read back from a display server for a test to compare: X's
// window contents, a Wayland compositor's screenshot. No display header.
#pragma once
#include <cstdint>
#include <vector>

namespace xtest {

// 0x00RRGGBB words, row by row; X's pad byte is cleared, while a Wayland
// screenshot that carries alpha keeps it in the top byte.
struct Image {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;
  std::uint32_t at(int x, int y) const { return pixels[std::size_t(y) * width + x]; }
  // The w x h area at x, y; what lies outside this image comes out as 0.
  Image Crop(int x0, int y0, int w, int h) const {
    Image out{w, h, std::vector<std::uint32_t>(std::size_t(w) * h, 0)};
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (x0 + x >= 0 && y0 + y >= 0 && x0 + x < width && y0 + y < height)
          out.pixels[std::size_t(y) * w + x] = at(x0 + x, y0 + y);
    return out;
  }
};

}  // namespace xtest
