// Drawing the face from signed distances, supersampled.
#include "face.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace facegen {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr int kSamples = 12;  // per pixel and axis: 144 samples a pixel

struct Colour {
  double r, g, b;
};
constexpr Colour Rgb(int r, int g, int b) { return {r / 255.0, g / 255.0, b / 255.0}; }

constexpr Colour kCentre = Rgb(255, 228, 64);   // warm yellow
constexpr Colour kRim = Rgb(246, 146, 28);      // orange towards the edge
constexpr Colour kCheek = Rgb(242, 112, 40);    // the soft blush
constexpr Colour kOutline = Rgb(214, 104, 14);  // keeps the disc apart from any background
constexpr Colour kInk = Rgb(88, 44, 14);        // eyes and mouth, dark brown

Colour Mix(Colour a, Colour b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

double SmoothStep(double e0, double e1, double x) {
  const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
  return t * t * (3 - 2 * t);
}

// Distance from p to the circular arc around c of radius r between angles
// a0 and a1 (y points down, so negative angles are above the centre), with
// round ends.
double ArcDistance(double x, double y, double cx, double cy, double r, double a0, double a1) {
  const double dx = x - cx, dy = y - cy;
  const double angle = std::atan2(dy, dx);
  if (angle >= a0 && angle <= a1) return std::abs(std::hypot(dx, dy) - r);
  const double e0 = std::hypot(x - (cx + r * std::cos(a0)), y - (cy + r * std::sin(a0)));
  const double e1 = std::hypot(x - (cx + r * std::cos(a1)), y - (cy + r * std::sin(a1)));
  return std::min(e0, e1);
}

// The face in its own units: disc of radius `radius` around the origin.
// `pixel` is one pixel in those units; strokes never get thinner than about
// a pixel, so the eyes and the smile survive at 16 x 16.
struct Face {
  double radius, pixel;

  // Colour at a point inside the disc.
  Colour At(double x, double y) const {
    const double d = std::hypot(x, y) / radius;
    // Light falls from the upper left: the gradient's centre sits there.
    const double lit = std::hypot(x + 0.18, y + 0.22) / (radius * 1.15);
    Colour c = Mix(kCentre, kRim, SmoothStep(0.3, 1.0, lit));
    for (double side : {-1.0, 1.0}) {
      const double cheek = std::hypot(x - side * 0.58, y - 0.28) / 0.22;
      c = Mix(c, kCheek, 0.85 * std::exp(-cheek * cheek));
    }
    const double outline = std::max(0.035, 0.6 * pixel);
    if (d > 1.0 - outline / radius) c = kOutline;
    const double eyeHalf = std::max(0.05, 0.55 * pixel);
    const double mouthHalf = std::max(0.06, 0.6 * pixel);
    for (double side : {-1.0, 1.0}) {
      // Closed, happy eyes: the upper part of a small circle, a "^".
      if (ArcDistance(x, y, side * 0.34, -0.10, 0.19, -kPi + 0.5, -0.5) < eyeHalf) return kInk;
    }
    // The smile: a wide arc, the lower part of a large circle.
    if (ArcDistance(x, y, 0.0, -0.06, 0.6, 0.45, kPi - 0.45) < mouthHalf) return kInk;
    return c;
  }
};

}  // namespace

Image RenderFace(int size) {
  Image img{size, size, std::vector<Rgba>(std::size_t(size) * size)};
  const double unitsPerPixel = 2.0 / size;
  // Half a pixel in from the square's edge, so the anti-aliased rim fits.
  const Face face{1.0 - 0.5 * unitsPerPixel, unitsPerPixel};
  for (int py = 0; py < size; ++py) {
    for (int px = 0; px < size; ++px) {
      Rgba sum;
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          const double x = (px + (sx + 0.5) / kSamples) * unitsPerPixel - 1.0;
          const double y = (py + (sy + 0.5) / kSamples) * unitsPerPixel - 1.0;
          if (std::hypot(x, y) > face.radius) continue;
          const Colour c = face.At(x, y);
          sum.r += c.r, sum.g += c.g, sum.b += c.b, sum.a += 1;
        }
      }
      const double n = kSamples * kSamples;
      img.at(px, py) = {sum.r / n, sum.g / n, sum.b / n, sum.a / n};
    }
  }
  return img;
}

Image OnWhite(const Image& face, int width, int height, int left, int top) {
  Image img{width, height, std::vector<Rgba>(std::size_t(width) * height, Rgba{1, 1, 1, 1})};
  for (int y = 0; y < face.height; ++y) {
    for (int x = 0; x < face.width; ++x) {
      if (x + left < 0 || x + left >= width || y + top < 0 || y + top >= height) continue;
      const Rgba& f = face.at(x, y);
      Rgba& o = img.at(x + left, y + top);
      o = {f.r + (1 - f.a) * o.r, f.g + (1 - f.a) * o.g, f.b + (1 - f.a) * o.b, 1};
    }
  }
  return img;
}

std::vector<std::uint8_t> ToBytes(const Image& img, bool alpha) {
  auto byte = [](double v) { return std::uint8_t(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
  std::vector<std::uint8_t> out;
  out.reserve(img.px.size() * (alpha ? 4 : 3));
  for (const Rgba& p : img.px) {
    const double a = p.a > 0 ? p.a : 1;  // fully transparent pixels are stored black
    out.push_back(byte(p.r / a));
    out.push_back(byte(p.g / a));
    out.push_back(byte(p.b / a));
    if (alpha) out.push_back(byte(p.a));
  }
  return out;
}

}  // namespace facegen
