// ico2png: writes chosen sizes of a Windows icon as PNG files, for the icon
// theme of a desktop installation. The ICO stays the one source of the icon.
// Usage: ico2png ICON.ico OUT_DIR SIZE...   (writes OUT_DIR/<SIZE>x<SIZE>.png)
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "ico_reader.h"
#include "icon_file.h"
#include "facegen/png_out.h"

namespace {

// PNG bytes go in R, G, B, A order whatever the host's byte order is.
std::vector<std::uint8_t> Rgba(const forms::TIconImage& img) {
  std::vector<std::uint8_t> rgba;
  rgba.reserve(img.argb.size() * 4);
  for (std::uint32_t p : img.argb)
    for (int shift : {16, 8, 0, 24}) rgba.push_back(std::uint8_t(p >> shift));
  return rgba;
}

// Writes DIR/<size>x<size>.png from the first image of that size (an ICO
// holds one per size as a rule); false, with the reason on stderr, if it cannot.
bool WriteSize(const std::vector<forms::TIconImage>& images, int size, const std::string& dir) {
  const auto it = std::find_if(images.begin(), images.end(),
                               [&](const auto& img) { return img.width == size && img.height == size; });
  if (it == images.end()) {
    std::fprintf(stderr, "ico2png: the icon has no %d x %d image\n", size, size);
    return false;
  }
  const std::string side = std::to_string(size);
  try {
    facegen::WritePng(dir + "/" + side + "x" + side + ".png", Rgba(*it), size, size);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "ico2png: %s\n", e.what());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: ico2png ICON.ico OUT_DIR SIZE...\n");
    return 2;
  }
  std::vector<forms::TIconImage> images;
  if (!ReadIconFile("ico2png", argv[1], images)) return 1;
  int status = 0;
  for (int i = 3; i < argc; ++i)
    if (!WriteSize(images, std::atoi(argv[i]), argv[2])) status = 1;
  return status;
}
