// Writing the ICO: a directory, then each size as a DIB or, at 256, a PNG.
#include "icon.h"

#include "face.h"
#include "png_out.h"

namespace facegen {
namespace {

struct Writer {
  std::vector<std::uint8_t>& b;
  void u8(unsigned v) { b.push_back(std::uint8_t(v)); }
  void u16(unsigned v) { u8(v & 0xFF), u8(v >> 8); }
  void u32(std::uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); }
};

// A classic entry: BITMAPINFOHEADER, bottom-up BGRA rows, then the 1-bit AND
// mask (set where transparent) for readers that ignore alpha.
std::vector<std::uint8_t> Dib(const std::vector<std::uint8_t>& rgba, int size) {
  const std::uint32_t maskStride = std::uint32_t((size + 31) / 32 * 4);
  const std::uint32_t colour = std::uint32_t(size * size * 4), mask = maskStride * std::uint32_t(size);
  std::vector<std::uint8_t> b;
  Writer w{b};
  w.u32(40);
  w.u32(std::uint32_t(size));
  w.u32(std::uint32_t(size * 2));  // colour and mask together
  w.u16(1);
  w.u16(32);
  w.u32(0);  // BI_RGB
  w.u32(colour + mask);
  for (int i = 0; i < 4; ++i) w.u32(0);  // resolution and palette: unused
  for (int y = size - 1; y >= 0; --y) {
    for (int x = 0; x < size; ++x) {
      const std::uint8_t* p = &rgba[(std::size_t(y) * size + x) * 4];
      w.u8(p[2]), w.u8(p[1]), w.u8(p[0]), w.u8(p[3]);
    }
  }
  for (int y = size - 1; y >= 0; --y) {
    std::vector<std::uint8_t> row(maskStride, 0);
    for (int x = 0; x < size; ++x)
      if (rgba[(std::size_t(y) * size + x) * 4 + 3] == 0) row[x / 8] |= std::uint8_t(0x80 >> (x % 8));
    b.insert(b.end(), row.begin(), row.end());
  }
  return b;
}

}  // namespace

std::vector<std::uint8_t> BuildIcon(std::span<const int> sizes) {
  std::vector<std::vector<std::uint8_t>> images;
  for (int size : sizes) {
    const std::vector<std::uint8_t> rgba = ToBytes(RenderFace(size), true);
    images.push_back(size >= 256 ? EncodePng(rgba, size, size) : Dib(rgba, size));
  }
  std::vector<std::uint8_t> b;
  Writer w{b};
  w.u16(0);
  w.u16(1);  // icon, not cursor
  w.u16(unsigned(sizes.size()));
  std::uint32_t offset = std::uint32_t(6 + 16 * sizes.size());
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    w.u8(sizes[i] >= 256 ? 0 : unsigned(sizes[i]));  // 0 stands for 256
    w.u8(sizes[i] >= 256 ? 0 : unsigned(sizes[i]));
    w.u8(0);  // no palette
    w.u8(0);
    w.u16(1);   // planes
    w.u16(32);  // bits per pixel
    w.u32(std::uint32_t(images[i].size()));
    w.u32(offset);
    offset += std::uint32_t(images[i].size());
  }
  for (const auto& img : images) b.insert(b.end(), img.begin(), img.end());
  return b;
}

}  // namespace facegen
