// Colours as pixels, clipped canvas drawing, and TPicture's graphic classes.
#include "forms/graphics.h"

#include <algorithm>
#include <cstring>

#include "forms/errors.h"
#include "forms/jpeg.h"

namespace forms {

// Converts colours to the pixel format of the canvas, draws fills and bitmaps into one band's
// buffer, and creates a picture's graphic from its class tag. Both drawing calls shift their
// coordinates by the origin, cut the result to the clip rectangle, and only then subtract the
// band's corner to find the buffer address.
std::uint32_t ColorToPixel(TColor c) {
  // System colours resolve to the classic desktop scheme's values.
  struct SysColor {
    TColor color;
    std::uint32_t pixel;
  };
  static const SysColor kSystem[] = {{clWindowText, 0x000000}, {clBtnFace, 0xF0F0F0}, {clWindow, 0xFFFFFF}};
  if ((std::uint32_t(c) >> 24) == 0xFF) {
    for (const auto& s : kSystem)
      if (s.color == c) return s.pixel;
    return 0;
  }
  const std::uint32_t bgr = std::uint32_t(c) & 0xFFFFFF;
  // Red and blue swap places and green stays: 0x0000FF becomes 0xFF0000.
  return ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | (bgr >> 16);
}

void TCanvas::FillRect(const TRect& local, std::uint32_t pixel) {
  const TRect r = Intersect(OffsetRect(local, originX_, originY_), clip_);
  for (std::int64_t y = r.Top; y < r.Bottom; ++y) {
    std::uint32_t* row = pixels_ + (y - band_.Top) * stride_ + (r.Left - band_.Left);
    std::fill_n(row, r.Width(), pixel);
  }
}

void TCanvas::Draw(std::int64_t x, std::int64_t y, const TBitmap& bitmap) {
  const TRect placed{originX_ + x, originY_ + y, originX_ + x + bitmap.width, originY_ + y + bitmap.height};
  const TRect r = Intersect(placed, clip_);
  for (std::int64_t row = r.Top; row < r.Bottom; ++row) {
    // Skips what the clip cut off: a bitmap placed at Left -10 and clipped at 0 is read from
    // column 10. Source rows are bitmap.width apart, target rows stride_ apart.
    const std::uint32_t* src =
        bitmap.pixels.data() + (row - placed.Top) * bitmap.width + (r.Left - placed.Left);
    std::uint32_t* dst = pixels_ + (row - band_.Top) * stride_ + (r.Left - band_.Left);
    std::memcpy(dst, src, std::size_t(r.Width()) * sizeof(std::uint32_t));
  }
}

namespace {
struct TGraphicClass {
  const char* name;
  std::unique_ptr<TGraphic> (*create)();
};
const TGraphicClass kGraphicClasses[] = {
    {"TJPEGImage", [] { return std::unique_ptr<TGraphic>(new TJPEGImage); }},
};
}  // namespace

void TPicture::LoadFromData(const std::string& graphicClass, std::span<const std::uint8_t> data) {
  for (const auto& c : kGraphicClasses) {
    if (graphicClass != c.name) continue;
    auto graphic = c.create();
    graphic->LoadFromStream(data);
    // Replaced only once the stream has loaded, so a throw above leaves the previous graphic in
    // place.
    graphic_ = std::move(graphic);
    return;
  }
  throw EInvalidGraphic("unknown graphic class " + graphicClass);
}

}  // namespace forms
