// Expected frames from the sprite the forms layer decodes, so that a test
// checks the pixels the player sees, not a copy of the drawing code.
#include "support/frames.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "forms/jpeg.h"
#include "support/wait.h"

namespace xtest {

// A file that cannot be opened reads as an empty string, with no error.
std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), {});
}

std::string TempFile(const std::string& stem) {
  // mkstemp replaces the X's in place, so `path` holds the real name afterwards.
  std::string path = testing::TempDir() + stem + "-XXXXXX";
  const int fd = mkstemp(path.data());
  if (fd < 0) throw std::runtime_error("mkstemp " + path);
  // Only the name is needed; the file stays, for the caller to fill and remove.
  close(fd);
  return path;
}

const Image& SpritePicture() {
  // Decoded at the first call and kept, so the reference stays valid for later callers.
  static const Image picture = [] {
    std::ifstream f(SMAYLOKHOD_ASSETS_DIR "sprite.jpg", std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(f)), {});
    forms::TJPEGImage jpeg;
    jpeg.LoadFromStream(bytes);
    const forms::TBitmap& b = jpeg.Bitmap();
    return Image{b.width, b.height, b.pixels};
  }();
  return picture;
}

// The picture is 58 x 59, so a control of 57 leaves out its last column and last two rows.
Image ExpectedFrame(int width, int height, int x0, int y0, int controlSize) {
  Image img{width, height, std::vector<std::uint32_t>(std::size_t(width) * height, 0xFFFFFF)};
  const Image& pic = SpritePicture();
  for (int y = 0; y < std::min(controlSize, pic.height); ++y)
    for (int x = 0; x < std::min(controlSize, pic.width); ++x) {
      // Wide enough that a position near the limit of int does not overflow. With x0 at -10, the
      // picture's first ten columns fall outside and are skipped.
      const long long sx = (long long)x0 + x, sy = (long long)y0 + y;
      if (sx >= 0 && sy >= 0 && sx < width && sy < height)
        img.pixels[std::size_t(sy) * width + std::size_t(sx)] = pic.at(x, y);
    }
  return img;
}

// Whole words are compared, so a difference in the top byte counts as well.
std::string Compare(const Image& got, const Image& want) {
  std::ostringstream out;
  if (got.width != want.width || got.height != want.height) {
    out << "size " << got.width << "x" << got.height << ", expected " << want.width << "x" << want.height;
    return out.str();
  }
  // Counts each differing pixel, but only the first is written out: "pixel 3,0 is ff not ffffff (2
  // pixels differ)".
  int wrong = 0;
  for (int y = 0; y < got.height; ++y)
    for (int x = 0; x < got.width; ++x)
      if (got.at(x, y) != want.at(x, y) && wrong++ == 0)
        out << "pixel " << x << "," << y << " is " << std::hex << got.at(x, y) << " not " << want.at(x, y)
            << std::dec;
  if (wrong) out << " (" << wrong << " pixels differ)";
  return out.str();
}

// The expected frame takes its size from the grabbed one, so a window of any size can match.
bool WaitForFace(const std::function<Image()>& grab, int x, int y, int controlSize,
                 std::chrono::milliseconds timeout, std::string* why) {
  // Stays as the reason if no grab ever returned pixels.
  std::string diff = "nothing shown";
  const bool ok = WaitFor(
      [&] {
        const Image got = grab();
        // A grab of nothing (a window gone, no frame yet) would match an
        // expected frame of nothing.
        if (got.pixels.empty()) return false;
        diff = Compare(got, ExpectedFrame(got.width, got.height, x, y, controlSize));
        return diff.empty();
      },
      timeout);
  // Empty after a match, so `why` can be printed either way.
  if (why) *why = diff;
  return ok;
}

}  // namespace xtest
