// facegen OUTPUT-DIR [PREVIEW-DIR]
// Writes sprite.jpg and smaylokhod.ico into OUTPUT-DIR; with PREVIEW-DIR also
// enlarged PNGs of both, to look at the drawing.
#include <cstdio>
#include <exception>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "face.h"
#include "icon.h"
#include "png_out.h"
#include "sprite.h"

namespace {

using namespace facegen;

// Luma: clean strokes at 50 pixels in a few KB. Chroma: quantisation steps of
// one, the only ones fine enough for the edge fix to land exactly on white.
constexpr int kJpegQuality = 90, kChromaQuality = 100;

void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  if (!f.flush()) throw std::runtime_error("cannot write " + path);
  std::printf("%s: %zu bytes\n", path.c_str(), bytes.size());
}

// Nearest-neighbour enlargement of RGB or RGBA bytes, laid over a checkerboard
// so that transparency and the anti-aliased rim show.
std::vector<std::uint8_t> Enlarge(const std::vector<std::uint8_t>& px, int channels, int w, int h, int k) {
  std::vector<std::uint8_t> out;
  for (int y = 0; y < h * k; ++y) {
    for (int x = 0; x < w * k; ++x) {
      const std::uint8_t* p = &px[(std::size_t(y / k) * w + x / k) * channels];
      const double a = channels == 4 ? p[3] / 255.0 : 1.0;
      const double back = ((x / 16 + y / 16) % 2) ? 90 : 160;
      for (int c = 0; c < 3; ++c) out.push_back(std::uint8_t(p[c] * a + back * (1 - a) + 0.5));
      out.push_back(255);
    }
  }
  return out;
}

void Previews(const std::string& dir, const std::vector<std::uint8_t>& spriteRgb) {
  WritePng(dir + "/sprite-x8.png", Enlarge(spriteRgb, 3, kSpriteWidth, kSpriteHeight, 8),
           kSpriteWidth * 8, kSpriteHeight * 8);
  for (int size : kIconSizes) {
    const int k = 256 / size;
    WritePng(dir + "/icon-" + std::to_string(size) + ".png",
             Enlarge(ToBytes(RenderFace(size), true), 4, size, size, k), size * k, size * k);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: facegen OUTPUT-DIR [PREVIEW-DIR]\n");
    return 2;
  }
  try {
    const std::string out = argv[1];
    const Image sprite =
        OnWhite(RenderFace(kFaceSize), kSpriteWidth, kSpriteHeight, kFaceLeft, kFaceTop);
    const std::vector<std::uint8_t> jpeg = EncodeSprite(sprite, kJpegQuality, kChromaQuality);
    const std::vector<std::uint8_t> decoded = DecodeSprite(jpeg);
    if (!EdgesWhite(decoded))
      throw std::runtime_error("the sprite's last column or last two rows do not decode pure white; "
                               "change the quality or the face's place");
    WriteFile(out + "/sprite.jpg", jpeg);
    WriteFile(out + "/smaylokhod.ico", BuildIcon(kIconSizes));
    if (argc == 3) Previews(argv[2], decoded);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "facegen: %s\n", e.what());
    return 1;
  }
  return 0;
}
