// How a Wayland surface's buffer pixels map to the compositor's logical ones.
#include <algorithm>
#include <numeric>

#include "forms/wayland/wayland_window.h"

namespace forms::wayland {

namespace {
// The largest side of a client area, in buffer pixels: an 8K screen's width,
// and a multiple of every whole scale. A compositor asking for more gets this much.
constexpr std::int64_t kMaxSide = 8192;

std::int64_t RoundedRatio(std::int64_t value, std::int64_t m, std::int64_t d) {
  return (value * m + d / 2) / d;
}
}  // namespace

int TSurfaceScale::PixelsPerInch() const { return int(RoundedRatio(96, scale120, 120)); }

int TSurfaceScale::Period() const {
  return Fractional() ? scale120 / std::gcd(scale120, 120) : BufferScale();
}

int TSurfaceScale::Fit(std::int64_t pixels) const {
  const std::int64_t period = Period();
  pixels = std::clamp<std::int64_t>(pixels, 1, kMaxSide);
  const std::int64_t fitted = (pixels + period - 1) / period * period;
  return int(fitted <= kMaxSide ? fitted : fitted - period);
}

int TSurfaceScale::ToBuffer(std::int64_t logical) const {
  // Clamped first: the compositor's numbers may be anything.
  logical = std::clamp<std::int64_t>(logical, 1, kMaxSide);
  const std::int64_t pixels = Fractional() ? RoundedRatio(logical, scale120, 120) : logical * BufferScale();
  return int(std::clamp<std::int64_t>(pixels, BufferScale(), kMaxSide / BufferScale() * BufferScale()));
}

int TSurfaceScale::ToLogical(int pixels) const {
  return int(
      std::max<std::int64_t>(1, Fractional() ? RoundedRatio(pixels, 120, scale120) : pixels / BufferScale()));
}

}  // namespace forms::wayland
