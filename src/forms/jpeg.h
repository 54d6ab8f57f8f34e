// TJPEGImage: a JPEG picture that keeps its compressed stream, learns its size
// from the header when loaded, and decodes once, at its first paint.
#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "forms/graphics.h"

namespace forms {

class TJPEGImage : public TGraphic {
 public:
  // Largest picture accepted, in pixels: a bound on what a damaged header can
  // make the decoder allocate.
  static constexpr std::int64_t kMaxPixels = 16 * 1024 * 1024;

  // Keeps a copy of the stream and reads its header. Throws EInvalidGraphic.
  void LoadFromStream(std::span<const std::uint8_t> data) override;
  int Width() const override { return width_; }
  int Height() const override { return height_; }
  void Draw(TCanvas& canvas, const TRect& dest) override;

  // The decoded picture; decodes on the first call. Throws EInvalidGraphic.
  const TBitmap& Bitmap();

 private:
  std::vector<std::uint8_t> stream_;
  int width_ = 0, height_ = 0;
  std::unique_ptr<TBitmap> bitmap_;
};

}  // namespace forms
