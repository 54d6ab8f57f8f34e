// A form's frame settings on Wayland. xdg_toplevel offers only a least and a
// greatest size, equal for a fixed frame, which compositors then neither
// resize nor maximize; the buttons of the compositor's own decorations cannot
// be asked for. libdecor (0.1.1) draws the close and minimize buttons as its
// capabilities say, and the maximize button only where it may resize.
#include "forms/input.h"
#include "forms/wayland/protocols.h"
#include "forms/wayland/wayland_platform.h"
#include "forms/wayland/wayland_window.h"

namespace forms::wayland {
namespace {

constexpr TFrameAbilities kToplevelFrame{false, false, false, false};
// Also a window without a title bar: it shows no button to take away.
constexpr TFrameAbilities kDecorFrame{.noMaximize = false, .maximizeFixed = false};

}  // namespace

void WaylandWindow::LimitSize() {
  if (sizeable_) return;
  const int w = scale_.ToLogical(width_), h = scale_.ToLogical(height_);
  if (toplevel_) {
    xdg_toplevel_set_min_size(toplevel_, w, h);
    xdg_toplevel_set_max_size(toplevel_, w, h);
  }
  if (decorFrame_) {
    libdecor_frame_set_min_content_size(decorFrame_, w, h);
    libdecor_frame_set_max_content_size(decorFrame_, w, h);
    // libdecor gives the limits to the compositor with a committed state:
    // once configured, a new layout's size does not wait for the next configure.
    if (configured_) {
      libdecor_state* state = libdecor_state_new(w, h);
      libdecor_frame_commit(decorFrame_, state, nullptr);
      libdecor_state_free(state);
    }
  }
}

void WaylandWindow::SetDecorFrame() {
  int off = 0;
  if (!sizeable_) off |= LIBDECOR_ACTION_RESIZE;
  if (!minimizeBox_) off |= LIBDECOR_ACTION_MINIMIZE;
  if (!closeBox_) off |= LIBDECOR_ACTION_CLOSE;
  if (off) libdecor_frame_unset_capabilities(decorFrame_, libdecor_capabilities(off));
  LimitSize();
  SayFrame(true);
}

void WaylandWindow::SayFrame(bool clientSide) {
  // Told from the compositor's events too: the form hears it after the dispatch.
  platform_.Post([this, clientSide] { InputFrameMade(form_, clientSide ? kDecorFrame : kToplevelFrame); });
}

}  // namespace forms::wayland
