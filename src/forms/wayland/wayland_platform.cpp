// The Wayland connection, its globals, the outputs' scale and the event loop.
#include "forms/wayland/wayland_platform.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "forms/errors.h"
#include "forms/linux/fontmetrics.h"
#include "forms/input.h"
#include "forms/wayland/protocols.h"
#include "forms/wayland/wayland_window.h"

namespace forms::wayland {

namespace {
WaylandPlatform* decorOwner = nullptr;  // libdecor's error callback carries no data

bool Set(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}
}  // namespace

struct RegistryListener {
  static void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                     std::uint32_t version) {
    static_cast<WaylandPlatform*>(data)->Global(registry, name, interface, version);
  }
  static void GlobalRemove(void*, wl_registry*, std::uint32_t) {}
  static void Ping(void*, xdg_wm_base* base, std::uint32_t serial) { xdg_wm_base_pong(base, serial); }
  static void OutputScale(void* data, wl_output* output, std::int32_t factor) {
    auto* p = static_cast<WaylandPlatform*>(data);
    for (std::size_t i = 0; i < p->outputs_.size(); ++i)
      if (p->outputs_[i] == output) p->outputScales_[i] = std::clamp(factor, 1, 16);
  }
  static void OutputGeometry(void*, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                             std::int32_t, const char*, const char*, std::int32_t) {}
  static void OutputMode(void*, wl_output*, std::uint32_t, std::int32_t, std::int32_t, std::int32_t) {}
  static void OutputDone(void*, wl_output*) {}
  static void OutputName(void*, wl_output*, const char*) {}
  static void DecorError(::libdecor*, libdecor_error, const char* message) {
    if (decorOwner) decorOwner->Fail(std::string("the window decorations failed: ") + (message ? message : ""));
  }

  static constexpr wl_registry_listener kRegistry = {Global, GlobalRemove};
  static constexpr xdg_wm_base_listener kWmBase = {Ping};
  static constexpr wl_output_listener kOutput = {OutputGeometry, OutputMode, OutputDone, OutputScale,
                                                 OutputName, OutputName};
  static inline libdecor_interface kDecor = [] {
    libdecor_interface i{};  // and its reserved slots empty
    i.error = DecorError;
    return i;
  }();
};

std::unique_ptr<WaylandPlatform> WaylandPlatform::Open() {
  // The session's compositor is named by these, as libwayland reads them;
  // without either the program does not even load the libraries.
  if (!Set("WAYLAND_DISPLAY") && !Set("WAYLAND_SOCKET")) return nullptr;
  if (!LoadClientLibraries()) return nullptr;
  wl_display* display = wl_display_connect(nullptr);
  if (!display) return nullptr;
  std::unique_ptr<WaylandPlatform> p(new WaylandPlatform(display));
  if (!p->Connect()) return nullptr;
  return p;
}

bool WaylandPlatform::Connect() {
  registry_ = wl_display_get_registry(display_);
  wl_registry_add_listener(registry_, &RegistryListener::kRegistry, this);
  // The globals, then what they tell on binding: outputs' scales, the seat.
  if (wl_display_roundtrip(display_) < 0 || !compositor_ || !shm_ || !wmBase_) return false;
  if (wl_display_roundtrip(display_) < 0) return false;
  for (int s : outputScales_) scale_ = std::max(scale_, s);
  return true;
}

void WaylandPlatform::Global(wl_registry* registry, std::uint32_t name, const char* interface,
                             std::uint32_t version) {
  auto bind = [&](const wl_interface* type, std::uint32_t wanted) {
    return wl_registry_bind(registry, name, type, std::min(version, wanted));
  };
  const std::string_view id = interface;
  if (id == wl_compositor_interface.name && !compositor_ && version >= 3) {
    compositor_ = static_cast<wl_compositor*>(bind(&wl_compositor_interface, 4));
  } else if (id == wl_shm_interface.name && !shm_) {
    shm_ = static_cast<wl_shm*>(bind(&wl_shm_interface, 1));  // XRGB8888 is always there
  } else if (id == xdg_wm_base_interface.name && !wmBase_) {
    wmBase_ = static_cast<xdg_wm_base*>(bind(&xdg_wm_base_interface, 2));
    xdg_wm_base_add_listener(wmBase_, &RegistryListener::kWmBase, this);
  } else if (id == zxdg_decoration_manager_v1_interface.name && !decorations_) {
    decorations_ = static_cast<zxdg_decoration_manager_v1*>(bind(&zxdg_decoration_manager_v1_interface, 1));
  } else if (id == wl_seat_interface.name) {
    keyboard_.SetSeat(static_cast<wl_seat*>(bind(&wl_seat_interface, 5)));
  } else if (id == wl_output_interface.name) {
    auto* output = static_cast<wl_output*>(bind(&wl_output_interface, 2));
    outputs_.push_back(output);
    outputScales_.push_back(1);
    wl_output_add_listener(output, &RegistryListener::kOutput, this);
  }
}

WaylandPlatform::~WaylandPlatform() {
  keyboard_.SetSeat(nullptr);
  if (decor_) libdecor_unref(decor_);
  if (decorOwner == this) decorOwner = nullptr;
  for (wl_output* o : outputs_) wl_output_destroy(o);
  if (decorations_) zxdg_decoration_manager_v1_destroy(decorations_);
  if (wmBase_) xdg_wm_base_destroy(wmBase_);
  if (shm_) wl_shm_destroy(shm_);
  if (compositor_) wl_compositor_destroy(compositor_);
  if (registry_) wl_registry_destroy(registry_);
  wl_display_disconnect(display_);
}

int WaylandPlatform::FontTextHeight(const TFontSpec& font) { return CarriedTextHeight(font); }

::libdecor* WaylandPlatform::Decor() {
  if (!decorTried_) {
    decorTried_ = true;
    if (LoadDecorLibrary()) {
      decorOwner = this;
      decor_ = libdecor_new(display_, &RegistryListener::kDecor);
    }
  }
  return decor_;
}

std::unique_ptr<TPlatformWindow> WaylandPlatform::OpenWindow(TForm& form, const TWindowParams& params) {
  return std::make_unique<WaylandWindow>(*this, form, params);
}

WaylandWindow* WaylandPlatform::Find(wl_surface* surface) const {
  for (WaylandWindow* w : windows_)
    if (w->surface() == surface) return w;
  return nullptr;
}

void WaylandPlatform::Lost() {
  const int error = wl_display_get_error(display_);
  if (error == EPROTO) {
    const wl_interface* type = nullptr;
    std::uint32_t id = 0;
    const std::uint32_t code = wl_display_get_protocol_error(display_, &type, &id);
    throw EPlatformError("the Wayland compositor reported protocol error " + std::to_string(code) + " on " +
                         (type ? type->name : "an unknown object"));
  }
  throw EPlatformError("lost the connection to the Wayland compositor");
}

void WaylandPlatform::Flush() {
  writeBlocked_ = false;
  if (wl_display_flush(display_) >= 0) return;
  if (errno == EAGAIN) {
    writeBlocked_ = true;  // the socket is full: the rest goes when it can take it
    return;
  }
  Lost();
}

int WaylandPlatform::Read(int timeout) {
  int handled = 0;
  while (wl_display_prepare_read(display_) != 0) {
    const int n = wl_display_dispatch_pending(display_);
    if (n < 0) Lost();
    handled += n;
  }
  Flush();
  if (handled > 0) timeout = 0;
  pollfd fds[2] = {{wl_display_get_fd(display_), short(POLLIN | (writeBlocked_ ? POLLOUT : 0)), 0},
                   {keyboard_.TimerFd(), POLLIN, 0}};
  const nfds_t count = keyboard_.TimerFd() >= 0 ? 2 : 1;
  int ready;
  while ((ready = poll(fds, count, timeout)) < 0 && errno == EINTR) {
  }
  if (ready > 0 && (fds[0].revents & (POLLIN | POLLERR | POLLHUP))) {
    if (wl_display_read_events(display_) < 0) Lost();
  } else {
    wl_display_cancel_read(display_);
  }
  if (ready > 0 && (fds[0].revents & POLLOUT)) Flush();
  if (count == 2 && (fds[1].revents & POLLIN)) handled += keyboard_.OnTimer();
  return handled;
}

void WaylandPlatform::RunPosted() {
  // Events may post more events (none do today): take them in turns.
  while (!posted_.empty()) {
    auto events = std::exchange(posted_, {});
    for (auto& e : events) e();
  }
}

void WaylandPlatform::PaintReady() {
  for (WaylandWindow* w : windows_) {
    if (!w->PaintDue()) continue;
    w->TakePaint();
    InputPaint(w->form());
  }
}

void WaylandPlatform::Pump(bool block) {
  int timeout = 0;  // first only what is there already
  for (;;) {
    int handled = Read(timeout);
    const int n = wl_display_dispatch_pending(display_);
    if (n < 0) Lost();
    if (!failure_.empty()) throw EPlatformError(std::exchange(failure_, {}));
    handled += n;
    RunPosted();
    PaintReady();
    Flush();
    if (handled > 0 || !block) return;
    timeout = -1;
  }
}

}  // namespace forms::wayland
