// Any bytes as an ICO stream: either refused with EInvalidGraphic, or images
// within the sizes an icon may have, each with all its pixels.
#include <cstddef>
#include <cstdint>

#include "forms/errors.h"
#include "ico_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    for (const forms::TIconImage& img : forms::ReadIcon({data, size}))
      if (img.width < 1 || img.width > 256 || img.height < 1 || img.height > 256 ||
          img.argb.size() != std::size_t(img.width) * std::size_t(img.height))
        __builtin_trap();
  } catch (const forms::EInvalidGraphic&) {
  }
  return 0;
}
