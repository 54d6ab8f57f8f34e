// The expected frame and the comparison of a captured one against it.
#include "frame.h"

namespace {
// Decides whether captured pixels show the sprite in the right place. The constructor converts the
// sprite's shown part to the server's pixel format once, so compare() can test whole pixels
// without unpacking them; to_rgb() turns the two values of a mismatch back into 0xRRGGBB.
int shift_of(uint32_t mask) { return __builtin_ctz(mask); }
}  // namespace

ExpectedFrame::ExpectedFrame(const RgbImage& sprite, PixelFormat fmt)
    : fmt_(fmt),
      w_(std::min(kShown, sprite.width)),
      h_(std::min(kShown, sprite.height)),
      sprite_(std::size_t(w_) * h_),
      white_(fmt.red | fmt.green | fmt.blue),
      mask_(white_) {
  for (int y = 0; y < h_; ++y)
    for (int x = 0; x < w_; ++x) {
      const unsigned char* p = sprite.at(x, y);
      // Shifts without scaling, which fits channel masks 8 bits wide.
      sprite_[std::size_t(y) * w_ + x] = (uint32_t(p[0]) << shift_of(fmt.red)) |
                                         (uint32_t(p[1]) << shift_of(fmt.green)) |
                                         (uint32_t(p[2]) << shift_of(fmt.blue));
    }
}

uint32_t ExpectedFrame::to_rgb(uint32_t px) const {
  return (((px & fmt_.red) >> shift_of(fmt_.red)) << 16) |
         (((px & fmt_.green) >> shift_of(fmt_.green)) << 8) |
         ((px & fmt_.blue) >> shift_of(fmt_.blue));
}

std::optional<Mismatch> ExpectedFrame::compare(const uint32_t* pixels, int stride, Area area,
                                               Point at) const {
  for (int row = 0; row < area.h; ++row) {
    int y = area.y + row, sy = y - at.y;
    bool sprite_row = sy >= 0 && sy < h_;
    // Row 0 of the buffer is the area's first row, not the window's.
    const uint32_t* line = pixels + std::size_t(row) * stride;
    for (int col = 0; col < area.w; ++col) {
      int x = area.x + col, sx = x - at.x;
      // With the sprite at x 232, column 288 gives sx 56 and still wants sprite; column 289 gives
      // 57 and wants white.
      uint32_t want = sprite_row && sx >= 0 && sx < w_ ? sprite_[std::size_t(sy) * w_ + sx] : white_;
      uint32_t got = line[col] & mask_;  // the pad byte of a 24-bit pixel is undefined
      if (got != want) return Mismatch{{x, y}, to_rgb(want), to_rgb(got)};
    }
  }
  return std::nullopt;
}
