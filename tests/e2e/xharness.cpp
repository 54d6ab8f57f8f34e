// The game under test and the frames it should show.
#include "xharness.h"

#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "forms/jpeg.h"

namespace e2e {

Game::Game(XServer& x, const Launch& launch, std::vector<std::string> env, const std::string& stderrPath) : x_(x) {
  const std::vector<std::string> display = x.ClientEnvironment();
  env.insert(env.end(), display.begin(), display.end());
  process_ = Process(launch.argv, env, stderrPath);
  window_ = xtest::WaitForWindow(x_.dpy(), launch.windowClass, launch.timeout);
  if (!window_) throw std::runtime_error("the window of " + launch.argv.back() + " did not appear");
  Focus();
}

bool Game::WaitForFace(int x, int y, std::string* why, int controlSize, std::chrono::milliseconds timeout) {
  std::string diff;
  const bool ok = WaitFor([&] {
    const Image got = Grab();
    diff = Compare(got, ExpectedFrame(got.width, got.height, x, y, controlSize));
    return diff.empty();
  }, timeout);
  if (why) *why = diff;
  return ok;
}

std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), {});
}

std::string TempFile(const std::string& stem) {
  std::string path = testing::TempDir() + stem + "-XXXXXX";
  const int fd = mkstemp(path.data());
  if (fd < 0) throw std::runtime_error("mkstemp " + path);
  close(fd);
  return path;
}

testing::AssertionResult FaceAt(Game& g, int x, int y, int controlSize) {
  std::string why;
  if (g.WaitForFace(x, y, &why, controlSize)) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "the face is not at " << x << "," << y << ": " << why;
}

const Image& SpritePicture() {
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

Image ExpectedFrame(int width, int height, int x0, int y0, int controlSize) {
  Image img{width, height, std::vector<std::uint32_t>(std::size_t(width) * height, 0xFFFFFF)};
  const Image& pic = SpritePicture();
  for (int y = 0; y < std::min(controlSize, pic.height); ++y)
    for (int x = 0; x < std::min(controlSize, pic.width); ++x) {
      const long long sx = (long long)x0 + x, sy = (long long)y0 + y;
      if (sx >= 0 && sy >= 0 && sx < width && sy < height)
        img.pixels[std::size_t(sy) * width + std::size_t(sx)] = pic.at(x, y);
    }
  return img;
}

std::string Compare(const Image& got, const Image& want) {
  std::ostringstream out;
  if (got.width != want.width || got.height != want.height) {
    out << "size " << got.width << "x" << got.height << ", expected " << want.width << "x" << want.height;
    return out.str();
  }
  int wrong = 0;
  for (int y = 0; y < got.height; ++y)
    for (int x = 0; x < got.width; ++x)
      if (got.at(x, y) != want.at(x, y) && wrong++ == 0)
        out << "pixel " << x << "," << y << " is " << std::hex << got.at(x, y) << " not " << want.at(x, y)
            << std::dec;
  if (wrong) out << " (" << wrong << " pixels differ)";
  return out.str();
}

}  // namespace e2e
