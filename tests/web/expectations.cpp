// Writes what the web tests expect, as JSON on stdout: the layouts the
// desktop tests check (support/layouts.h) and the sprite as the desktop's
// forms layer decodes it, so the page is held to the desktop's pixels.
#include <cstdio>

#include "support/frames.h"
#include "support/layouts.h"

int main() {
  std::printf("{\"layouts\": [");
  const char* sep = "";
  for (const xtest::LayoutCase& c : xtest::kLayouts) {
    std::printf("%s\n  {\"dpi\": %d, \"width\": %d, \"height\": %d, \"left\": %d, \"top\": %d, \"controlSize\": %d}",
                sep, c.dpi, c.width, c.height, c.left, c.top, c.controlSize);
    sep = ",";
  }
  const xtest::Image& sprite = xtest::SpritePicture();
  std::printf("],\n\"sprite\": {\"width\": %d, \"height\": %d, \"pixels\": [", sprite.width, sprite.height);
  sep = "";
  for (const std::uint32_t p : sprite.pixels) {
    std::printf("%s%u", sep, p);
    sep = ",";
  }
  std::printf("]}}\n");
  return 0;
}
