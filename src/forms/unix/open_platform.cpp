// The Linux program's backend: the session's Wayland compositor where there
// is one that the program can use, X11 otherwise. Unsetting WAYLAND_DISPLAY
// (or setting it empty) forces X11; the Wayland libraries are then not even
// loaded.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "forms/errors.h"

#include "forms/wayland/wayland_platform.h"
#include "forms/x11/x11_platform.h"

namespace forms {
namespace {

// Started with descriptor 0, 1 or 2 closed, the connection to the display
// would take it, and a library's warning to stderr would land in the X or
// Wayland stream. Each closed one is taken by /dev/null first.
void FillClosedStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd)
    if (fcntl(fd, F_GETFD) < 0 && errno == EBADF && open("/dev/null", O_RDWR) < 0) return;
}

}  // namespace

std::unique_ptr<TPlatform> OpenPlatform() {
  FillClosedStandardDescriptors();
  std::string whyNotWayland;
  if (auto wayland = wayland::WaylandPlatform::Open(whyNotWayland)) return wayland;
  // A Wayland session that cannot be used is passed over for X11 in silence;
  // if X11 fails too, the one message says what both were.
  try {
    return std::make_unique<x11::X11Platform>();
  } catch (const x11::ENoDisplay& e) {
    if (whyNotWayland.empty()) throw;
    throw EPlatformError("cannot use Wayland (" + whyNotWayland + ") nor open the X display \"" + e.name + "\"");
  }
}

}  // namespace forms
