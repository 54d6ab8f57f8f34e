// TJPEGImage: the header at load, one decode at the first paint.
#include "forms/jpeg.h"

#include "forms/errors.h"
#include "forms/jpeg_codec.h"

namespace forms {

void TJPEGImage::LoadFromStream(std::span<const std::uint8_t> data) {
  char message[jpeg_codec::kMessageSize];
  int w = 0, h = 0;
  if (!jpeg_codec::ReadHeader(data.data(), data.size(), &w, &h, message))
    throw EInvalidGraphic(std::string("JPEG picture: ") + message);
  // Taken in 64 bits, since the product of two ints can overflow 32. 4096 x 4096 is exactly
  // kMaxPixels and passes; 4097 x 4096 is refused.
  if (w <= 0 || h <= 0 || std::int64_t(w) * h > kMaxPixels)
    throw EInvalidGraphic("JPEG picture: " + std::to_string(w) + " x " + std::to_string(h) +
                          " pixels is more than a picture may have");
  // Nothing is stored before both checks pass, so a refused stream leaves the earlier picture in
  // place.
  stream_.assign(data.begin(), data.end());
  width_ = w;
  height_ = h;
  // Makes the next Bitmap() decode the new stream; a reference it returned earlier dangles from
  // here.
  bitmap_.reset();
}

const TBitmap& TJPEGImage::Bitmap() {
  if (bitmap_) return *bitmap_;
  if (stream_.empty()) throw EInvalidGraphic("JPEG picture: nothing loaded");
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->width = width_;
  bitmap->height = height_;
  bitmap->pixels.resize(std::size_t(width_) * height_);
  char message[jpeg_codec::kMessageSize];
  if (!jpeg_codec::Decode(stream_.data(), stream_.size(), width_, height_, bitmap->pixels.data(), message))
    throw EInvalidGraphic(std::string("JPEG picture: ") + message);
  // Kept only after a full decode: a failure leaves bitmap_ empty, and the next call tries again.
  bitmap_ = std::move(bitmap);
  return *bitmap_;
}

void TJPEGImage::Draw(TCanvas& canvas, const TRect& dest) { canvas.Draw(dest.Left, dest.Top, Bitmap()); }

}  // namespace forms
