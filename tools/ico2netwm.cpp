// ico2netwm: writes the images of a Windows icon as the data of the X11
// window property _NET_WM_ICON, so the program sends it without decoding.
// Usage: ico2netwm ICON.ico OUT
// OUT holds, for each image from the smallest to the largest, its width, its
// height and its pixels (0xAARRGGBB, top row first), each a 32-bit
// little-endian word.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <vector>

#include "ico_reader.h"
#include "icon_file.h"

namespace {

void Put(std::vector<std::uint8_t>& out, std::uint32_t word) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(std::uint8_t(word >> shift));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: ico2netwm ICON.ico OUT\n");
    return 2;
  }
  std::vector<forms::TIconImage> images;
  if (!ReadIconFile("ico2netwm", argv[1], images)) return 1;
  // Smallest first: a server too small for every size takes the first ones.
  std::stable_sort(images.begin(), images.end(),
                   [](const auto& a, const auto& b) { return a.width < b.width; });
  std::vector<std::uint8_t> out;
  for (const forms::TIconImage& img : images) {
    Put(out, std::uint32_t(img.width));
    Put(out, std::uint32_t(img.height));
    for (std::uint32_t p : img.argb) Put(out, p);
  }
  std::ofstream file(argv[2], std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
  if (!file.flush()) {
    std::fprintf(stderr, "ico2netwm: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
