// What the window should show, and the check of what it does show.
#pragma once
#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "jpeg_rgb.h"
#include "layout.h"

struct Area {
  int x, y, w, h;  // in client coordinates
};

// The channel masks of the server's 32-bit pixels.
struct PixelFormat {
  uint32_t red, green, blue;
};

struct Mismatch {
  Point at;
  uint32_t expected, actual;  // both as 0xRRGGBB
};

class ExpectedFrame {
 public:
  ExpectedFrame(const RgbImage& sprite, PixelFormat fmt);

  // Compares `area` against white with the sprite's top-left corner at `sprite`;
  // `pixels` holds the area's rows, `stride` pixels apart.
  std::optional<Mismatch> compare(const uint32_t* pixels, int stride, Area area,
                                  Point sprite) const;

 private:
  uint32_t to_rgb(uint32_t pixel) const;

  PixelFormat fmt_;
  int w_, h_;
  std::vector<uint32_t> sprite_;  // in the server's format
  uint32_t white_, mask_;
};

// The smallest area that holds both the old and the new place of the sprite.
inline Area moved_area(Point from, Point to) {
  int x0 = std::min(from.x, to.x), y0 = std::min(from.y, to.y);
  return {x0, y0, std::max(from.x, to.x) + kShown - x0, std::max(from.y, to.y) + kShown - y0};
}
