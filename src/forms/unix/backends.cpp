// The table of the Linux program's backends: Wayland where the session names
// a compositor (in a build with FORMS_WAYLAND), X11 otherwise and as the
// fallback.
#include "forms/unix/backends.h"

#include "forms/messages.h"

#if FORMS_WAYLAND
#include "forms/wayland/wayland_platform.h"
#endif
#include "forms/x11/x11_platform.h"

namespace forms {
namespace {

#if FORMS_WAYLAND
std::unique_ptr<TPlatform> OpenWayland(TRefusal& refusal) {
  return wayland::WaylandPlatform::Open(refusal.why);
}
#endif

std::unique_ptr<TPlatform> OpenX11(TRefusal& refusal) {
  try {
    return std::make_unique<x11::X11Platform>();
  } catch (const x11::ENoDisplay& e) {
    refusal.what = "open the X display " + Quoted(e.name);
    refusal.message = e.what();
    return nullptr;
  }
}

bool Fallback() { return true; }  // X11 is tried last whatever the session names

// clang-format off
constexpr TBackend kBackends[] = {
#if FORMS_WAYLAND
    {"Wayland", wayland::WaylandPlatform::Named, OpenWayland},
#endif
    {"X11",     Fallback,                        OpenX11},
};
// clang-format on

}  // namespace

std::span<const TBackend> Backends() { return kBackends; }

}  // namespace forms
