// The Linux program's backend: the session's Wayland compositor where there
// is one that the program can use, X11 otherwise. Unsetting WAYLAND_DISPLAY
// (or setting it empty) forces X11; the Wayland libraries are then not even
// loaded.
#include "forms/wayland/wayland_platform.h"
#include "forms/x11/x11_platform.h"

namespace forms {

std::unique_ptr<TPlatform> OpenPlatform() {
  if (auto wayland = wayland::WaylandPlatform::Open()) return wayland;
  return std::make_unique<x11::X11Platform>();
}

}  // namespace forms
