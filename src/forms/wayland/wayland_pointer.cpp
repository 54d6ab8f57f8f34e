// The seat's pointer on Wayland, for one thing only: over the game's window
// it shows the cursor theme's default arrow. A compositor leaves the pointer
// as the last surface set it (a resize arrow at the window's edge, say)
// until the client under it sets its own, on every enter.
#include <cstdlib>

#include "forms/wayland/protocols.h"
#include "forms/wayland/wayland_platform.h"

namespace forms::wayland {

namespace {
// XCURSOR_SIZE as cursor themes read it, within what a theme may hold.
int CursorSize() {
  const char* value = std::getenv("XCURSOR_SIZE");
  const long size = value && *value ? std::strtol(value, nullptr, 10) : 0;
  return size > 0 && size <= 256 ? int(size) : 24;
}
}  // namespace

struct PointerListener {
  static WaylandPointer& Of(void* data) { return *static_cast<WaylandPointer*>(data); }
  static void Enter(void* data, wl_pointer*, std::uint32_t serial, wl_surface* surface, wl_fixed_t,
                    wl_fixed_t) {
    Of(data).Enter(serial, surface);
  }
  static void Leave(void*, wl_pointer*, std::uint32_t, wl_surface*) {}
  static void Motion(void*, wl_pointer*, std::uint32_t, wl_fixed_t, wl_fixed_t) {}
  static void Button(void*, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {}
  static void Axis(void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {}
  static void Frame(void*, wl_pointer*) {}
  static void AxisSource(void*, wl_pointer*, std::uint32_t) {}
  static void AxisStop(void*, wl_pointer*, std::uint32_t, std::uint32_t) {}
  static void AxisDiscrete(void*, wl_pointer*, std::uint32_t, std::int32_t) {}

  // Bound at version 5: the events of later versions never come.
  static constexpr wl_pointer_listener kPointer = {Enter, Leave,      Motion,   Button,       Axis,
                                                   Frame, AxisSource, AxisStop, AxisDiscrete, nullptr};
};

void WaylandPointer::Close() {
  SetPointer(false, nullptr);
  if (surface_) wl_surface_destroy(surface_);
  if (theme_) wl_cursor_theme_destroy(theme_);
  surface_ = nullptr;
  theme_ = nullptr;
  image_ = nullptr;
}

void WaylandPointer::SetPointer(bool has, wl_seat* seat) {
  if (has && !pointer_) {
    pointer_ = wl_seat_get_pointer(seat);
    wl_pointer_add_listener(pointer_, &PointerListener::kPointer, this);
  } else if (!has && pointer_) {
    if (wl_pointer_get_version(pointer_) >= WL_POINTER_RELEASE_SINCE_VERSION)
      wl_pointer_release(pointer_);
    else
      wl_pointer_destroy(pointer_);
    pointer_ = nullptr;
  }
}

bool WaylandPointer::Load() {
  if (tried_) return image_ != nullptr;
  tried_ = true;
  // Only once the pointer first comes over the window: a run without a
  // pointer, or before it moves, loads no cursor library or theme.
  if (!LoadCursorLibrary()) return false;
  scale_ = platform_.scale();
  theme_ = wl_cursor_theme_load(std::getenv("XCURSOR_THEME"), CursorSize() * scale_, platform_.shm());
  if (!theme_) return false;
  wl_cursor* arrow = wl_cursor_theme_get_cursor(theme_, "left_ptr");
  if (!arrow) arrow = wl_cursor_theme_get_cursor(theme_, "default");
  if (!arrow || arrow->image_count == 0) return false;
  image_ = arrow->images[0];
  wl_buffer* buffer = wl_cursor_image_get_buffer(image_);
  if (!buffer) {
    image_ = nullptr;
    return false;
  }
  surface_ = wl_compositor_create_surface(platform_.compositor());
  wl_surface_set_buffer_scale(surface_, scale_);
  wl_surface_attach(surface_, buffer, 0, 0);
  wl_surface_damage_buffer(surface_, 0, 0, std::int32_t(image_->width), std::int32_t(image_->height));
  wl_surface_commit(surface_);
  return true;
}

void WaylandPointer::Enter(std::uint32_t serial, wl_surface* surface) {
  // Over libdecor's frame, libdecor sets its own cursors.
  if (!platform_.Find(surface) || !Load()) return;
  wl_pointer_set_cursor(pointer_, serial, surface_, std::int32_t(image_->hotspot_x) / scale_,
                        std::int32_t(image_->hotspot_y) / scale_);
}

}  // namespace forms::wayland
