// The visual the windows are drawn in, and the conversion of the layer's
// 0x00RRGGBB words to its pixels.
//
// Targets: TrueColor visuals of 15 bits or more (15, 16, 24 and 30-bit
// screens; a screen whose default visual is DirectColor but which has a
// TrueColor one). Cannot: draw on 8-bit or colormapped visuals, which would
// need colours allocated one by one.
// Depends on: Xlib only.
#include <X11/Xutil.h>

#include <algorithm>
#include <bit>

#include "forms/x11/x11_platform.h"

namespace forms::x11 {

void FillChannel(std::array<std::uint32_t, 256>& table, unsigned long mask) {
  const int shift = std::countr_zero(mask);
  // No bit in the pixel's 32: shifting by the mask's 64 zeros is undefined.
  if (shift >= 32) {
    table.fill(0);
    return;
  }
  const int bits = std::min(16, std::popcount(mask));
  for (std::uint32_t v = 0; v < 256; ++v) {
    const std::uint32_t scaled = bits <= 8 ? v >> (8 - bits) : (v << (bits - 8)) | (v >> (16 - bits));
    table[v] = (scaled << shift) & std::uint32_t(mask);
  }
}

namespace {

int BitsPerPixel(Display* dpy, int depth) {
  int count = 0, bpp = 0;
  if (XPixmapFormatValues* formats = XListPixmapFormats(dpy, &count)) {
    for (int i = 0; i < count; ++i)
      if (formats[i].depth == depth) bpp = formats[i].bits_per_pixel;
    XFree(formats);
  }
  return bpp;
}

}  // namespace

bool ChoosePixelFormat(Display* dpy, TPixelFormat& format) {
  const int screen = DefaultScreen(dpy);
  Visual* visual = DefaultVisual(dpy, screen);
  int depth = DefaultDepth(dpy, screen);
  if (visual->c_class != TrueColor || depth < 15) {
    // Another visual of the screen: its default depth first, then the usual ones.
    visual = nullptr;
    XVisualInfo info;
    for (int d : {DefaultDepth(dpy, screen), 24, 30, 16, 15})
      if (d >= 15 && XMatchVisualInfo(dpy, screen, d, TrueColor, &info)) {
        visual = info.visual;
        depth = info.depth;
        break;
      }
    if (!visual) return false;
  }
  const int bpp = BitsPerPixel(dpy, depth);
  if (bpp != 16 && bpp != 24 && bpp != 32) return false;
  format.visual = visual;
  format.depth = depth;
  format.bitsPerPixel = bpp;
  format.asIs =
      bpp == 32 && visual->red_mask == 0xFF0000 && visual->green_mask == 0xFF00 && visual->blue_mask == 0xFF;
  FillChannel(format.red, visual->red_mask);
  FillChannel(format.green, visual->green_mask);
  FillChannel(format.blue, visual->blue_mask);
  if (visual != DefaultVisual(dpy, screen))
    format.colormap = XCreateColormap(dpy, RootWindow(dpy, screen), visual, AllocNone);
  return true;
}

void TPixelFormat::Convert(const std::uint32_t* pixels, int stride, int width, int height,
                           std::vector<std::uint8_t>& out, int& bytesPerLine) const {
  // Written byte by byte, least significant first; the image says so and
  // Xlib reorders it for a server of the other byte order.
  const int bytes = bitsPerPixel / 8;
  bytesPerLine = (width * bytes + 3) & ~3;
  out.resize(std::size_t(bytesPerLine) * std::size_t(height));
  for (int y = 0; y < height; ++y) {
    const std::uint32_t* src = pixels + std::size_t(y) * std::size_t(stride);
    std::uint8_t* dst = out.data() + std::size_t(y) * std::size_t(bytesPerLine);
    for (int x = 0; x < width; ++x) {
      const std::uint32_t p = Pixel(src[x]);
      for (int b = 0; b < bytes; ++b) *dst++ = std::uint8_t(p >> (8 * b));
    }
  }
}

}  // namespace forms::x11
