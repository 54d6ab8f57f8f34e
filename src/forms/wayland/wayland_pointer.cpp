// The seat's pointer on Wayland, for one thing only: over the game's window
// it shows the cursor theme's default arrow. A compositor leaves the pointer
// as the last surface set it (a resize arrow at the window's edge, say)
// until the client under it sets its own, on every enter. The arrow is read
// by the program (cursor_theme.h), so that no theme can cost the game more
// than one small picture; where no theme is installed at all, the cursor
// library's own arrow. Any trouble leaves the compositor's cursor.
#include <sys/mman.h>

#include <cstdlib>
#include <cstring>

#include "forms/wayland/cursor_theme.h"
#include "forms/wayland/protocols.h"
#include "forms/wayland/wayland_platform.h"
#include "forms/wayland/wayland_window.h"

namespace forms::wayland {

namespace {
// XCURSOR_SIZE as cursor themes read it, within what a theme may hold.
int CursorSize() {
  const char* value = std::getenv("XCURSOR_SIZE");
  const long size = value && *value ? std::strtol(value, nullptr, 10) : 0;
  return size > 0 && size <= 256 ? int(size) : 24;
}

// `image` in a buffer of its own; nullptr if it cannot be made.
wl_buffer* ArrowBuffer(wl_shm* shm, const TCursorImage& image) {
  const std::size_t bytes = image.pixels.size() * 4;
  void* memory = nullptr;
  wl_buffer* buffer = NewShmBuffer(shm, "cursor", image.width, image.height, WL_SHM_FORMAT_ARGB8888, &memory);
  if (buffer) {
    std::memcpy(memory, image.pixels.data(), bytes);
    munmap(memory, bytes);
  }
  return buffer;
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

  // Bound at version 5: the events of later versions never come. Each
  // libwayland adds the members of newer versions, so those stay empty
  // rather than listed.
  static constexpr wl_pointer_listener kPointer = [] {
    wl_pointer_listener l{};
    l.enter = Enter;
    l.leave = Leave;
    l.motion = Motion;
    l.button = Button;
    l.axis = Axis;
    l.frame = Frame;
    l.axis_source = AxisSource;
    l.axis_stop = AxisStop;
    l.axis_discrete = AxisDiscrete;
    return l;
  }();
};

void WaylandPointer::Close() {
  SetPointer(false, nullptr);
  if (surface_) wl_surface_destroy(surface_);
  if (buffer_) wl_buffer_destroy(buffer_);
  if (theme_) wl_cursor_theme_destroy(theme_);
  surface_ = nullptr;
  buffer_ = nullptr;
  theme_ = nullptr;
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
  if (tried_) return surface_ != nullptr;
  tried_ = true;
  // Only once the pointer first comes over the window: a run without a
  // pointer, or before it moves, reads no theme.
  scale_ = platform_.scale();
  const int size = CursorSize() * scale_;
  const char* theme = std::getenv("XCURSOR_THEME");
  const TCursorSearch found = FindArrow(theme, size);
  wl_buffer* buffer = nullptr;
  if (found.arrow) {
    buffer = buffer_ = ArrowBuffer(platform_.shm(), *found.arrow);
    width_ = found.arrow->width;
    height_ = found.arrow->height;
    hotspotX_ = found.arrow->hotspotX;
    hotspotY_ = found.arrow->hotspotY;
  } else if (found.noTheme) {
    buffer = BuiltInArrow(theme, size);
  }
  if (!buffer) return false;
  surface_ = wl_compositor_create_surface(platform_.compositor());
  wl_surface_set_buffer_scale(surface_, scale_);
  wl_surface_attach(surface_, buffer, 0, 0);
  wl_surface_damage_buffer(surface_, 0, 0, width_, height_);
  wl_surface_commit(surface_);
  return true;
}

wl_buffer* WaylandPointer::BuiltInArrow(const char* theme, int size) {
  // The library searches the same folders for the same theme and finds
  // nothing there, so it reads no file: its arrow is compiled in.
  if (!LoadCursorLibrary()) return nullptr;
  theme_ = wl_cursor_theme_load(theme && *theme ? theme : nullptr, size, platform_.shm());
  wl_cursor* arrow = theme_ ? wl_cursor_theme_get_cursor(theme_, "left_ptr") : nullptr;
  if (!arrow || arrow->image_count == 0) return nullptr;
  wl_cursor_image* image = arrow->images[0];
  width_ = std::int32_t(image->width);
  height_ = std::int32_t(image->height);
  hotspotX_ = std::int32_t(image->hotspot_x);
  hotspotY_ = std::int32_t(image->hotspot_y);
  return wl_cursor_image_get_buffer(image);
}

void WaylandPointer::Enter(std::uint32_t serial, wl_surface* surface) {
  // Over libdecor's frame, libdecor sets its own cursors.
  if (!platform_.Find(surface) || !Load()) return;
  wl_pointer_set_cursor(pointer_, serial, surface_, hotspotX_ / scale_, hotspotY_ / scale_);
}

}  // namespace forms::wayland
