// Reading Windows icon (.ico) streams, PNG and DIB entries alike.
// Every offset, size and count comes from the stream, so each is checked in
// 64-bit arithmetic before use. Each image's own header (PNG or DIB) decides
// its size: the directory's width and height bytes are only hints, since
// writers disagree about them and 0 stands for 256.
#include "ico_reader.h"

#include <cstring>
#include <string>

#include <png.h>

#include "forms/errors.h"

namespace forms {
namespace {

constexpr std::int64_t kMaxSide = 256;
// Bounds on what a damaged directory can make the reader do: entries may all
// point at the same data, so the images' total is bounded as well.
constexpr std::int64_t kMaxImages = 256;
constexpr std::int64_t kMaxTotalPixels = 64 * kMaxSide * kMaxSide;

[[noreturn]] void Fail(const std::string& what) { throw EInvalidGraphic("icon: " + what); }

std::uint32_t U16(std::span<const std::uint8_t> b, std::size_t at) {
  return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8;
}
std::uint32_t U32(std::span<const std::uint8_t> b, std::size_t at) {
  return U16(b, at) | U16(b, at + 2) << 16;
}
std::int32_t I32(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::int32_t>(U32(b, at));
}

bool IsPng(std::span<const std::uint8_t> data) {
  static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  return data.size() >= 8 && std::memcmp(data.data(), kSignature, 8) == 0;
}

// libpng's simplified API reports failure by return value, never by longjmp
// into our frames.
TIconImage DecodePng(std::span<const std::uint8_t> data, const std::string& entry) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, data.data(), data.size()))
    Fail(entry + ": damaged PNG (" + png.message + ")");
  if (png.width < 1 || png.width > kMaxSide || png.height < 1 || png.height > kMaxSide) {
    png_image_free(&png);
    Fail(entry + ": a PNG of " + std::to_string(png.width) + " x " + std::to_string(png.height) +
         " is larger than an icon image may be");
  }
  TIconImage img{int(png.width), int(png.height), {}};
  img.argb.resize(std::size_t(png.width) * png.height);
  // B, G, R, A in memory is 0xAARRGGBB in a little-endian 32-bit word.
  png.format = PNG_FORMAT_BGRA;
  if (!png_image_finish_read(&png, nullptr, img.argb.data(), 0, nullptr))
    Fail(entry + ": damaged PNG (" + png.message + ")");
  return img;
}

// A classic entry: BITMAPINFOHEADER (or a later, larger header), bottom-up
// colour rows, then the 1-bit AND mask, the DIB's height counting both.
TIconImage DecodeDib(std::span<const std::uint8_t> data, const std::string& entry) {
  if (data.size() < 40) Fail(entry + ": bitmap header truncated");
  const std::uint64_t headerSize = U32(data, 0);
  const std::int64_t width = I32(data, 4), doubledHeight = I32(data, 8);
  const std::uint32_t bits = U16(data, 14), compression = U32(data, 16);
  if (headerSize < 40 || headerSize > data.size()) Fail(entry + ": bad bitmap header size");
  if (width < 1 || width > kMaxSide || doubledHeight < 2 || doubledHeight > 2 * kMaxSide ||
      doubledHeight % 2 != 0)
    Fail(entry + ": bad bitmap size " + std::to_string(width) + " x " + std::to_string(doubledHeight));
  if (bits != 32) Fail(entry + ": " + std::to_string(bits) + " bits per pixel is not supported, only 32");
  if (compression != 0) Fail(entry + ": compressed bitmaps are not supported");
  const std::int64_t height = doubledHeight / 2;
  const std::uint64_t colourBytes = std::uint64_t(width * height * 4);
  const std::uint64_t maskStride = std::uint64_t((width + 31) / 32 * 4);
  if (headerSize + colourBytes + maskStride * std::uint64_t(height) > data.size())
    Fail(entry + ": bitmap data truncated");

  TIconImage img{int(width), int(height), std::vector<std::uint32_t>(std::size_t(width * height))};
  bool anyAlpha = false;
  for (std::int64_t y = 0; y < height; ++y) {
    const std::size_t row = std::size_t(headerSize + std::uint64_t((height - 1 - y) * width * 4));
    for (std::int64_t x = 0; x < width; ++x) {
      const std::uint32_t p = U32(data, row + std::size_t(x * 4));  // B, G, R, A
      img.argb[std::size_t(y * width + x)] = p;
      anyAlpha = anyAlpha || (p >> 24) != 0;
    }
  }
  // Old 32-bit icons leave alpha at zero and mean the AND mask: opaque where clear.
  if (!anyAlpha) {
    const std::uint64_t mask = headerSize + colourBytes;
    for (std::int64_t y = 0; y < height; ++y) {
      const std::size_t row = std::size_t(mask + std::uint64_t(height - 1 - y) * maskStride);
      for (std::int64_t x = 0; x < width; ++x) {
        const bool transparent = (data[row + std::size_t(x / 8)] >> (7 - x % 8)) & 1;
        if (!transparent) img.argb[std::size_t(y * width + x)] |= 0xFF000000u;
      }
    }
  }
  return img;
}

}  // namespace

std::vector<TIconImage> ReadIcon(std::span<const std::uint8_t> ico) {
  if (ico.size() < 6) Fail("stream too short for an icon header");
  if (U16(ico, 0) != 0 || U16(ico, 2) != 1) Fail("not an icon (bad header)");
  const std::uint64_t count = U16(ico, 4);
  if (count == 0) Fail("the icon holds no images");
  if (count > kMaxImages) Fail("the icon claims " + std::to_string(count) + " images");
  if (6 + 16 * count > ico.size()) Fail("directory truncated");

  std::vector<TIconImage> images;
  std::int64_t totalPixels = 0;
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::size_t at = std::size_t(6 + 16 * i);
    const std::string entry = "image " + std::to_string(i + 1);
    const std::uint64_t size = U32(ico, at + 8), offset = U32(ico, at + 12);
    if (size == 0) Fail(entry + ": no data");
    if (offset + size > ico.size()) Fail(entry + ": data lies outside the stream");
    const auto data = ico.subspan(std::size_t(offset), std::size_t(size));
    TIconImage img = IsPng(data) ? DecodePng(data, entry) : DecodeDib(data, entry);
    totalPixels += std::int64_t(img.width) * img.height;
    if (totalPixels > kMaxTotalPixels) Fail("the icon's images are too large in total");
    images.push_back(std::move(img));
  }
  return images;
}

}  // namespace forms
