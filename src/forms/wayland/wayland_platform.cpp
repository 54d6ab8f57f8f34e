// The Wayland connection, its globals, the outputs' scale and the event loop.
#include "forms/wayland/wayland_platform.h"

#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <utility>

#include "forms/errors.h"
#include "forms/messages.h"
#include "forms/unix/load_library.h"
#include "forms/unix/start_deadline.h"
#include "forms/wayland/protocols.h"
#include "forms/wayland/wayland_window.h"

namespace forms::wayland {

namespace {
WaylandPlatform* decorOwner = nullptr;  // libdecor's error callback carries no data

bool Set(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

// libwayland's own lines on stderr ("error marshalling...", a protocol
// error's text) would stand beside the program's one line about the same
// failure, or appear when the program then runs on X11: they go nowhere.
void QuietWaylandLog(const char*, va_list) {}

// What `step` writes to stderr, which it writes to a file of its own
// meanwhile; up to a few lines of it.
std::string CaptureStderr(const std::function<void()>& step) {
  std::fflush(stderr);
  const int saved = dup(STDERR_FILENO);
  const int file = memfd_create((ProgramIdentity().name + "-stderr").c_str(), MFD_CLOEXEC);
  if (saved < 0 || file < 0 || dup2(file, STDERR_FILENO) < 0) {
    if (saved >= 0) close(saved);
    if (file >= 0) close(file);
    step();
    return {};
  }
  step();
  std::fflush(stderr);
  dup2(saved, STDERR_FILENO);
  close(saved);
  std::string text(1024, '\0');
  const ssize_t n = pread(file, text.data(), text.size(), 0);
  close(file);
  text.resize(n > 0 ? std::size_t(n) : 0);
  return text;
}

std::string NoAnswer(const std::string& where) {
  return "the Wayland compositor " + where + " does not answer";
}

// The connection the environment names, as a message names it, or why it
// cannot be one; the checks libwayland would make, without its side effects:
// it takes over (and on failure closes) whatever descriptor WAYLAND_SOCKET
// names, and descriptors 0-2 are the program's standard streams.
bool FindConnection(std::string& where, std::string& whyNot) {
  const char* socket = std::getenv("WAYLAND_SOCKET");
  if (socket && !*socket) {
    unsetenv("WAYLAND_SOCKET");  // empty is unset here; libwayland would read it as descriptor 0
    socket = nullptr;
  }
  if (socket) {
    const std::string named = "WAYLAND_SOCKET=" + Escaped(socket);
    char* end = nullptr;
    errno = 0;
    const long fd = std::strtol(socket, &end, 10);
    struct stat file = {};
    if (*end || errno || fd < 0 || fd > INT32_MAX) {
      whyNot = named + " is not a descriptor";
    } else if (fd <= 2) {
      whyNot = named + " is a standard descriptor";
    } else if (fstat(int(fd), &file) != 0 || !S_ISSOCK(file.st_mode)) {
      whyNot = named + " is not a socket";
    } else {
      where = "on descriptor " + std::to_string(fd);
      return true;
    }
    return false;
  }
  const std::string name = std::getenv("WAYLAND_DISPLAY");
  if (name[0] == '/') {
    where = "at " + Quoted(name);
  } else if (!Set("XDG_RUNTIME_DIR")) {
    whyNot = "XDG_RUNTIME_DIR is not set";
    return false;
  } else {
    where = "at " + Quoted(std::string(std::getenv("XDG_RUNTIME_DIR")) + "/" + name);
  }
  return true;
}
}  // namespace

struct RegistryListener {
  static void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                     std::uint32_t version) {
    static_cast<WaylandPlatform*>(data)->Global(registry, name, interface, version);
  }
  static void GlobalRemove(void* data, wl_registry*, std::uint32_t name) {
    static_cast<WaylandPlatform*>(data)->GlobalRemove(name);
  }
  static void Ping(void*, xdg_wm_base* base, std::uint32_t serial) { xdg_wm_base_pong(base, serial); }
  static WaylandPlatform::TOutput* Find(void* data, wl_output* output) {
    for (auto& o : static_cast<WaylandPlatform*>(data)->outputs_)
      if (o.output == output) return &o;
    return nullptr;
  }
  static void OutputScale(void* data, wl_output* output, std::int32_t factor) {
    if (auto* o = Find(data, output)) o->scale = std::clamp(factor, 1, 16);
  }
  static void OutputGeometry(void* data, wl_output* output, std::int32_t, std::int32_t, std::int32_t,
                             std::int32_t, std::int32_t, const char*, const char*, std::int32_t transform) {
    if (auto* o = Find(data, output)) o->quarterTurn = transform % 2 == 1;  // 90, 270 and their flips
  }
  static void OutputMode(void* data, wl_output* output, std::uint32_t flags, std::int32_t width,
                         std::int32_t height, std::int32_t) {
    if (auto* o = Find(data, output); o && (flags & WL_OUTPUT_MODE_CURRENT))
      o->modeWidth = o->quarterTurn ? height : width;
  }
  static void XdgOutputSize(void* data, zxdg_output_v1* xdg, std::int32_t width, std::int32_t) {
    for (auto& o : static_cast<WaylandPlatform*>(data)->outputs_)
      if (o.xdg == xdg) o.logicalWidth = width;
  }
  static void XdgOutputPosition(void*, zxdg_output_v1*, std::int32_t, std::int32_t) {}
  static void XdgOutputDone(void*, zxdg_output_v1*) {}
  static void XdgOutputName(void*, zxdg_output_v1*, const char*) {}
  static void OutputDone(void* data, wl_output*) {
    // A scale changed: the windows shown there may follow it.
    for (const auto& o : static_cast<WaylandPlatform*>(data)->Windows())
      static_cast<WaylandWindow*>(o.window)->PreferenceChanged();
  }
  static void OutputName(void*, wl_output*, const char*) {}
  static void SyncDone(void* data, wl_callback* callback, std::uint32_t) {
    auto* p = static_cast<WaylandPlatform*>(data);
    wl_callback_destroy(callback);
    p->sync_ = nullptr;
  }
  static void DecorError(::libdecor*, libdecor_error, const char* message) {
    if (decorOwner) decorOwner->Fail("the window decorations failed: " + Escaped(message ? message : ""));
  }

  static constexpr wl_registry_listener kRegistry = {Global, GlobalRemove};
  static constexpr xdg_wm_base_listener kWmBase = {Ping};
  static constexpr wl_callback_listener kSync = {SyncDone};
  static constexpr wl_output_listener kOutput = {OutputGeometry, OutputMode, OutputDone,
                                                 OutputScale,    OutputName, OutputName};
  static constexpr zxdg_output_v1_listener kXdgOutput = {XdgOutputPosition, XdgOutputSize, XdgOutputDone,
                                                         XdgOutputName, XdgOutputName};
  static inline libdecor_interface kDecor = [] {
    libdecor_interface i{};  // and its reserved slots empty
    i.error = DecorError;
    return i;
  }();
};

bool WaylandPlatform::Named() { return Set("WAYLAND_DISPLAY") || Set("WAYLAND_SOCKET"); }

std::unique_ptr<WaylandPlatform> WaylandPlatform::Open(std::string& whyNot) {
  // Without either the program does not even load the libraries.
  if (!Named()) return nullptr;
  std::string where;
  if (!FindConnection(where, whyNot)) return nullptr;
  StartWaitsFor("loading libwayland-client and libxkbcommon does not finish");
  if (!LoadClientLibraries()) {
    whyNot = LoadFailureReason();
    return nullptr;
  }
  wl_log_set_handler_client(QuietWaylandLog);
  // The compositor must accept, answer the first roundtrips and send the
  // first configure within the start's deadline, as the X server must.
  StartWaitsFor(NoAnswer(where));
  const Clock::time_point answerBy = StartDeadline();
  errno = 0;
  wl_display* display = wl_display_connect(nullptr);
  if (!display) {
    const int error = errno;
    whyNot =
        (error == ENOENT || error == ECONNREFUSED ? "no compositor " : "cannot connect to the compositor ") +
        where + (error ? std::string(": ") + std::strerror(error) : "");
    return nullptr;
  }
  std::unique_ptr<WaylandPlatform> p(new WaylandPlatform(display, where, answerBy));
  whyNot = p->Connect();
  if (!whyNot.empty()) return nullptr;
  return p;
}

std::string WaylandPlatform::Connect() {
  registry_ = wl_display_get_registry(display_);
  wl_registry_add_listener(registry_, &RegistryListener::kRegistry, this);
  // The globals, then what they tell on binding: outputs' scales, the seat.
  Roundtrip();
  if (!compositor_) return "the compositor " + where_ + " offers no wl_compositor of version 4 or later";
  if (!shm_) return "the compositor " + where_ + " offers no wl_shm";
  if (!wmBase_) return "the compositor " + where_ + " offers no xdg_wm_base";
  for (TOutput& o : outputs_) DescribeOutput(o);  // whatever order the globals came in
  // The second answer is awaited only when the scale is first needed: the
  // form reads its description and decodes its picture meanwhile.
  Sync();
  Flush();
  return {};
}

void WaylandPlatform::Roundtrip() {
  Sync();
  Settle();
}

void WaylandPlatform::Sync() {
  sync_ = wl_display_sync(display_);
  wl_callback_add_listener(sync_, &RegistryListener::kSync, this);
  settled_ = false;
}

void WaylandPlatform::Settle() {
  while (sync_) {
    Read(TimeLeft());
    if (wl_display_dispatch_pending(display_) < 0) Lost();
  }
  if (settled_) return;
  settled_ = true;
  for (const TOutput& o : outputs_) scale_ = std::max(scale_, o.scale);
}

int WaylandPlatform::TimeLeft() const {
  if (!answerBy_) return -1;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(*answerBy_ - Clock::now()).count();
  if (left <= 0) throw EPlatformError(NoAnswer(where_) + " (" + std::to_string(kStartTime.count()) + " s)");
  return int(left);
}

void WaylandPlatform::Global(wl_registry* registry, std::uint32_t name, const char* interface,
                             std::uint32_t version) {
  auto bind = [&](const wl_interface* type, std::uint32_t wanted) {
    return wl_registry_bind(registry, name, type, std::min(version, wanted));
  };
  const std::string_view id = interface;
  if (id == wl_subcompositor_interface.name) {
    hasSubcompositor_ = true;  // never bound here: libdecor binds its own
  } else if (id == wl_compositor_interface.name && !compositor_ && version >= 4) {  // damage_buffer
    // 6 tells each surface's preferred buffer scale, where the protocol code knows it.
    compositor_ = static_cast<wl_compositor*>(
        bind(&wl_compositor_interface, wl_compositor_interface.version >= 6 ? 6 : 4));
  } else if (id == wl_shm_interface.name && !shm_) {
    shm_ = static_cast<wl_shm*>(bind(&wl_shm_interface, 1));  // XRGB8888 is always there
  } else if (id == xdg_wm_base_interface.name && !wmBase_) {
    wmBase_ = static_cast<xdg_wm_base*>(bind(&xdg_wm_base_interface, 2));
    xdg_wm_base_add_listener(wmBase_, &RegistryListener::kWmBase, this);
  } else if (id == zxdg_decoration_manager_v1_interface.name && !decorations_) {
    decorations_ = static_cast<zxdg_decoration_manager_v1*>(bind(&zxdg_decoration_manager_v1_interface, 1));
  } else if (id == wp_viewporter_interface.name && !viewporter_) {
    viewporter_ = static_cast<wp_viewporter*>(bind(&wp_viewporter_interface, 1));
  } else if (id == wp_fractional_scale_manager_v1_interface.name && !fractionalScales_) {
    fractionalScales_ =
        static_cast<wp_fractional_scale_manager_v1*>(bind(&wp_fractional_scale_manager_v1_interface, 1));
  } else if (id == wl_seat_interface.name) {
    seat_.Offer(static_cast<wl_seat*>(bind(&wl_seat_interface, 5)));
  } else if (id == zxdg_output_manager_v1_interface.name && !xdgOutputs_) {
    xdgOutputs_ = static_cast<zxdg_output_manager_v1*>(bind(&zxdg_output_manager_v1_interface, 3));
    for (TOutput& o : outputs_) DescribeOutput(o);
  } else if (id == wl_output_interface.name) {
    auto* output = static_cast<wl_output*>(bind(&wl_output_interface, 3));  // 3: release
    outputs_.push_back({output, name});
    wl_output_add_listener(output, &RegistryListener::kOutput, this);
    DescribeOutput(outputs_.back());
  }
}

void WaylandPlatform::DescribeOutput(TOutput& o) {
  // Only a compositor that scales fractionally is asked: elsewhere the
  // integer scale is the whole answer. Its answer comes before the second sync's.
  if (!xdgOutputs_ || o.xdg || !CanScaleFractionally()) return;
  o.xdg = zxdg_output_manager_v1_get_xdg_output(xdgOutputs_, o.output);
  zxdg_output_v1_add_listener(o.xdg, &RegistryListener::kXdgOutput, this);
}

void WaylandPlatform::GlobalRemove(std::uint32_t name) {
  // A monitor unplugged: what was bound to it goes, so that outputs coming
  // and going leave as many as there are.
  const auto gone =
      std::find_if(outputs_.begin(), outputs_.end(), [name](const TOutput& o) { return o.name == name; });
  if (gone == outputs_.end()) return;
  ReleaseOutput(*gone);
  outputs_.erase(gone);
}

void WaylandPlatform::ReleaseOutput(TOutput& o) {
  if (o.xdg) zxdg_output_v1_destroy(o.xdg);
  if (wl_output_get_version(o.output) >= WL_OUTPUT_RELEASE_SINCE_VERSION)
    wl_output_release(o.output);
  else
    wl_output_destroy(o.output);
}

WaylandPlatform::~WaylandPlatform() {
  if (sync_) wl_callback_destroy(sync_);
  seat_.Close();
  if (decor_) libdecor_unref(decor_);
  if (decorOwner == this) decorOwner = nullptr;
  for (TOutput& o : outputs_) ReleaseOutput(o);
  if (xdgOutputs_) zxdg_output_manager_v1_destroy(xdgOutputs_);
  if (decorations_) zxdg_decoration_manager_v1_destroy(decorations_);
  if (viewporter_) wp_viewporter_destroy(viewporter_);
  if (fractionalScales_) wp_fractional_scale_manager_v1_destroy(fractionalScales_);
  if (wmBase_) xdg_wm_base_destroy(wmBase_);
  if (shm_) wl_shm_destroy(shm_);
  if (compositor_) wl_compositor_destroy(compositor_);
  if (registry_) wl_registry_destroy(registry_);
  wl_display_disconnect(display_);
}

::libdecor* WaylandPlatform::Decor() {
  if (!decorTried_) {
    decorTried_ = true;
    // libdecor draws its frame in subsurfaces; without them its plugins
    // fail on a null object.
    // Its plugins are loaded from a folder the environment may name.
    StartWaitsFor("loading libdecor and its plugins does not finish");
    if (!hasSubcompositor_) {
      decorWhyNot_ = "offers no way to draw them";
    } else if (!LoadDecorLibrary()) {
      decorWhyNot_ = LoadFailureReason();
    } else {
      decorOwner = this;
      // libdecor tells stderr of the plugins it cannot load or does not
      // find: the program's own line says what that means for the window.
      const std::string said =
          CaptureStderr([this] { decor_ = libdecor_new(display_, &RegistryListener::kDecor); });
      if (!decor_)
        decorWhyNot_ = "libdecor cannot start";
      else if (said.find("falling back on no decorations") != std::string::npos)
        decorWhyNot_ = "libdecor draws none here (" + Escaped(said.substr(0, said.find('\n'))) + ")";
    }
    StartWaitsFor(NoAnswer(where_));
  }
  return decor_;
}

std::unique_ptr<TPlatformWindow> WaylandPlatform::OpenWindow(TForm& form, const TWindowParams& params) {
  return std::make_unique<WaylandWindow>(*this, form, params);
}

int WaylandPlatform::OutputScale(wl_output* output) const {
  for (const TOutput& o : outputs_)
    if (o.output == output) return o.scale;
  return scale_;
}

int WaylandPlatform::ScreenPixelsPerInch() { return TSurfaceScale{Scale120()}.PixelsPerInch(); }

int WaylandPlatform::Scale120() {
  Settle();
  if (!CanScaleFractionally()) return 120 * scale_;
  int largest = 120;
  for (const TOutput& o : outputs_) {
    int s = 120 * o.scale;
    if (o.modeWidth > 0 && o.logicalWidth > 0)
      s = int((std::int64_t(o.modeWidth) * 120 + o.logicalWidth / 2) / o.logicalWidth);
    largest = std::max(largest, std::clamp(s, 120, 16 * 120));
  }
  return largest;
}

WaylandWindow* WaylandPlatform::Find(wl_surface* surface) const { return FindWindow<WaylandWindow>(surface); }

void WaylandPlatform::Lost() {
  if (readPrepared_) wl_display_cancel_read(display_);
  readPrepared_ = false;
  const int error = wl_display_get_error(display_);
  if (error == EPROTO) {
    const wl_interface* type = nullptr;
    std::uint32_t id = 0;
    const std::uint32_t code = wl_display_get_protocol_error(display_, &type, &id);
    throw EPlatformError("the Wayland compositor reported protocol error " + std::to_string(code) + " on " +
                         (type ? type->name : "an unknown object"));
  }
  // A compositor that went away is the usual case; anything else is named.
  const bool gone = error == 0 || error == EPIPE || error == ECONNRESET;
  throw EPlatformError(std::string("lost the connection to the Wayland compositor") +
                       (gone ? "" : std::string(" (") + std::strerror(error) + ")"));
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
  readPrepared_ = true;
  Flush();
  seat_.ArmRepeat();
  if (handled > 0) timeout = 0;
  pollfd fds[2] = {{wl_display_get_fd(display_), short(POLLIN | (writeBlocked_ ? POLLOUT : 0)), 0},
                   {seat_.TimerFd(), POLLIN, 0}};
  const nfds_t count = seat_.TimerFd() >= 0 ? 2 : 1;
  int ready;
  while ((ready = poll(fds, count, timeout)) < 0 && errno == EINTR) {
  }
  readPrepared_ = false;
  if (ready > 0 && (fds[0].revents & (POLLIN | POLLERR | POLLHUP))) {
    if (wl_display_read_events(display_) < 0) Lost();
  } else {
    wl_display_cancel_read(display_);
  }
  if (ready > 0 && (fds[0].revents & POLLOUT)) Flush();
  if (count == 2 && (fds[1].revents & POLLIN)) handled += seat_.OnTimer();
  return handled;
}

void WaylandPlatform::RunPosted() {
  // Events may post more events (none do today): take them in turns.
  while (!posted_.empty()) {
    auto events = std::exchange(posted_, {});
    for (auto& e : events) e();
  }
}

void WaylandPlatform::Pump(bool block) {
  // Work already waiting (posted events, a paint) is done before any wait;
  // otherwise a blocking pump waits at once, without a first look that
  // would only find nothing.
  const bool pending = !posted_.empty() || writeBlocked_ ||
                       std::any_of(Windows().begin(), Windows().end(),
                                   [](const TOpenWindow& o) { return o.window->PaintDue(); });
  int timeout = block && !pending ? TimeLeft() : 0;
  for (;;) {
    int handled = Read(timeout);
    const int n = wl_display_dispatch_pending(display_);
    if (n < 0) Lost();
    handled += n;
    // libdecor's plugins may keep work of their own (a toolkit's loop).
    if (decor_) {
      const int more = libdecor_dispatch(decor_, 0);
      if (more < 0) Lost();
      handled += more;
    }
    if (!failure_.empty()) throw EPlatformError(std::exchange(failure_, {}));
    RunPosted();
    PaintRequested();
    Flush();
    if (handled > 0 || !block) return;
    timeout = TimeLeft();  // until the first configure, the compositor must answer
  }
}

}  // namespace forms::wayland
