// Reading Windows icon (.ico) streams: the application icon is one, which the
// build converts for the X11 window property and the theme icons.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

namespace forms {

// One image of an icon: row by row, top row first, 0xAARRGGBB, not premultiplied.
struct TIconImage {
  int width = 0, height = 0;
  std::vector<std::uint32_t> argb;
};

// All images of an ICO stream, in directory order. Entries may be PNG or
// 32-bit BI_RGB DIBs, at most 256 x 256. Throws EInvalidGraphic for anything
// malformed or unsupported.
std::vector<TIconImage> ReadIcon(std::span<const std::uint8_t> ico);

}  // namespace forms
