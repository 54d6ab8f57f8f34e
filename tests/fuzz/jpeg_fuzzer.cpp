// Any bytes as a JPEG picture: loaded (the header only), then decoded. Both
// may refuse with EInvalidGraphic; what they accept must hold together.
#include <cstddef>
#include <cstdint>

#include "forms/errors.h"
#include "forms/jpeg.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  forms::TJPEGImage jpeg;
  try {
    jpeg.LoadFromStream({data, size});
  } catch (const forms::EInvalidGraphic&) {
    return 0;
  }
  if (jpeg.Width() <= 0 || jpeg.Height() <= 0) __builtin_trap();
  try {
    const forms::TBitmap& b = jpeg.Bitmap();
    if (b.width != jpeg.Width() || b.height != jpeg.Height() ||
        b.pixels.size() != std::size_t(b.width) * std::size_t(b.height))
      __builtin_trap();
    for (std::uint32_t p : b.pixels)
      if (p >> 24) __builtin_trap();  // 0x00RRGGBB, the one pixel format
  } catch (const forms::EInvalidGraphic&) {
  }
  return 0;
}
