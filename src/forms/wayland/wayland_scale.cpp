// The scale a Wayland window is laid out for, as the compositor prefers it,
// and how the surface's buffer pixels map to the compositor's logical ones.
#include <algorithm>
#include <numeric>
#include <utility>

#include "forms/forms.h"
#include "forms/input.h"
#include "forms/wayland/wayland_platform.h"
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

int WaylandWindow::Preferred() const {
  if (fractional_) return preferred120_ ? preferred120_ : scale_.scale120;
  if (preferredBuffer_) return 120 * preferredBuffer_;
  if (outputs_.empty()) return scale_.scale120;
  int largest = 1;
  for (wl_output* o : outputs_) largest = std::max(largest, platform_.OutputScale(o));
  return 120 * largest;
}

void WaylandWindow::PreferenceChanged() {
  if (std::exchange(followPosted_, true)) return;
  platform_.Post([this] {
    followPosted_ = false;
    Follow();
  });
}

bool WaylandWindow::Follow() {
  const int wanted = Preferred();
  if (wanted == scale_.scale120) return false;
  Relayout(wanted);
  return true;
}

void WaylandWindow::Relayout(int scale120) {
  scale_.scale120 = scale120;
  InputDensity(form_, scale_.PixelsPerInch());
  floatingWidth_ = scale_.Fit(form_.ClientWidth);
  floatingHeight_ = scale_.Fit(form_.ClientHeight);
  // A size the compositor set (maximized, tiled) stays that size; a
  // floating window takes the new layout's.
  width_ = fixedWidth_ > 0 ? scale_.ToBuffer(fixedWidth_) : floatingWidth_;
  height_ = fixedHeight_ > 0 ? scale_.ToBuffer(fixedHeight_) : floatingHeight_;
  if (width_ != form_.ClientWidth || height_ != form_.ClientHeight) InputResize(form_, width_, height_);
  LimitSize();
  if (decorFrame_ && configured_ && sizeable_) CommitDecorState(width_, height_, nullptr);
  ResizeBuffers();
  InputExpose(form_, {0, 0, width_, height_});
}

}  // namespace forms::wayland
