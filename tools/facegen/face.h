// The smiling face, drawn from signed distances and supersampled, so that one
// drawing gives every size the artwork needs.
#pragma once
#include <cstdint>
#include <vector>

namespace facegen {

// Channels 0..1, colour premultiplied by alpha, so that averaging
// samples and compositing stay simple.
struct Rgba {
  double r = 0, g = 0, b = 0, a = 0;
};

struct Image {
  int width = 0, height = 0;
  std::vector<Rgba> px;  // row by row, top first
  Rgba& at(int x, int y) { return px[std::size_t(y) * width + x]; }
  const Rgba& at(int x, int y) const { return px[std::size_t(y) * width + x]; }
};

// The face filling a size x size square; transparent outside the disc.
Image RenderFace(int size);

// A width x height white picture with `face` laid over it at left, top.
Image OnWhite(const Image& face, int width, int height, int left, int top);

// 8-bit channels, not premultiplied: RGB (3 bytes a pixel) or RGBA (4).
std::vector<std::uint8_t> ToBytes(const Image& img, bool alpha);

}  // namespace facegen
