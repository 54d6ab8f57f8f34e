// The Wayland backend, on libwayland-client, xdg-shell and libxkbcommon, with
// libdecor for the title bar where the compositor draws none.
//
// Targets: Wayland compositors with xdg_wm_base, wl_shm (XRGB8888) and
// wl_compositor 4 or later (sway, weston, GNOME, KDE). Decorations come from
// the compositor through xdg-decoration where it offers them, elsewhere from
// libdecor (weston, GNOME) where the compositor offers wl_subcompositor.
// Cannot: place its window (the compositor does); show a floating client
// area that does not map 1:1 onto device pixels (it grows by less than one
// period of the scale: to even sizes at 2, to a multiple of 5 at 1.25), nor one
// of more than 8192 buffer pixels a side; draw its own title bar where neither
// xdg-decoration nor libdecor can (it says so, once); know the scale of a
// window that a compositor tells only once it is shown, where no output's
// logical size gives it away (until then the layout is that of the outputs'
// largest scale); hide
// the buttons of the compositor's decorations, or libdecor's maximize button
// apart from its resizing (forms.h says what the frame settings become).
// Depends on: libwayland-client and libxkbcommon, loaded at run time
// (wl_api.h), so that an X11 run maps none of them; libdecor and
// libwayland-cursor only when they are needed (protocols.h). None of them
// prints: the program's own line on stderr says what failed.
//
// The compositor must accept, answer and send the first configure within
// 10 s, as the X server must answer; the connection is never one of the
// descriptors 0-2.
// One poll() waits on the connection and on a timerfd that is armed only
// while a key is held: compositors do not repeat keys, the client does.
// Events are translated and handed to the input layer; paints happen once
// the queue is drained and a frame callback says the compositor wants one.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "forms/platform.h"
#include "forms/wayland/wayland_seat.h"

struct wl_display;
struct wl_callback;
struct wl_registry;
struct wl_compositor;
struct wl_shm;
struct wl_output;
struct wl_surface;
struct xdg_wm_base;
struct zxdg_decoration_manager_v1;
struct wp_viewporter;
struct wp_fractional_scale_manager_v1;
struct zxdg_output_manager_v1;
struct zxdg_output_v1;
struct libdecor;

namespace forms::wayland {

class WaylandWindow;

class WaylandPlatform : public TPlatform {
 public:
  // The compositor of the session, or nullptr where there is none that the
  // backend can use: the program then runs on X11. `whyNot` says why where
  // the environment names a compositor (WAYLAND_DISPLAY, WAYLAND_SOCKET) that
  // cannot be used, and stays empty where it names none. A compositor that
  // does not answer within the deadline throws EPlatformError.
  static std::unique_ptr<WaylandPlatform> Open(std::string& whyNot);
  // The environment names a compositor: WAYLAND_DISPLAY or WAYLAND_SOCKET is
  // set and not empty.
  static bool Named();
  ~WaylandPlatform() override;

  // The density the form is first laid out at: that of Scale120().
  int ScreenPixelsPerInch() override;
  std::unique_ptr<TPlatformWindow> OpenWindow(TForm& form, const TWindowParams& params) override;
  void WaitEvents() override { Pump(true); }
  void PollEvents() override { Pump(false); }

  wl_display* display() const { return display_; }
  wl_compositor* compositor() const { return compositor_; }
  wl_shm* shm() const { return shm_; }
  xdg_wm_base* wmBase() const { return wmBase_; }
  zxdg_decoration_manager_v1* decorations() const { return decorations_; }
  // libdecor's context, made on first use; nullptr where it is not installed
  // or cannot work here (its frames are subsurfaces).
  ::libdecor* Decor();
  // Why libdecor draws no title bar here, once Decor() was called: not
  // installed, or found no plugin that draws (in its own words), or the
  // compositor has no subsurfaces; empty where it draws one.
  const std::string& decorWhyNot() const { return decorWhyNot_; }
  wp_viewporter* viewporter() const { return viewporter_; }
  wp_fractional_scale_manager_v1* fractionalScales() const { return fractionalScales_; }
  // The compositor tells each surface's scale, in any fraction, and shows
  // buffers of scale 1 through viewports.
  bool CanScaleFractionally() const { return viewporter_ && fractionalScales_; }
  int OutputScale(wl_output* output) const;
  // A window has had its first configure: the compositor answers.
  void Answered() { answerBy_.reset(); }
  // The largest scale among the outputs, once the compositor has told them.
  int scale() {
    Settle();
    return scale_;
  }
  // The scale a new window is laid out for until the compositor tells its
  // own, in 120ths: where it scales fractionally, the largest of the outputs'
  // real scales (their modes against their logical sizes, which xdg-output
  // tells), since some compositors tell the window's only once it is shown;
  // elsewhere 120 × scale().
  int Scale120();
  WaylandWindow* Find(wl_surface* surface) const;
  // `window` is going: keys no longer go to it.
  void Forget(const WaylandWindow* window) { seat_.Forget(window); }
  // Runs `event` once the dispatch of the connection's events is back: the
  // input layer is called from C++ only, never from inside libwayland.
  void Post(std::function<void()> event) { posted_.push_back(std::move(event)); }
  // A failure seen in a callback, where no exception may pass through C code;
  // the loop throws it once the dispatch is back.
  void Fail(std::string message) {
    if (failure_.empty()) failure_ = std::move(message);
  }

 private:
  friend struct RegistryListener;
  using Clock = std::chrono::steady_clock;
  WaylandPlatform(wl_display* display, std::string where, Clock::time_point answerBy)
      : display_(display), where_(std::move(where)), answerBy_(answerBy), seat_(*this) {}
  // The globals and what they tell on binding; why not where they do not do.
  std::string Connect();
  void Roundtrip();
  // Asks for an answer that follows everything asked so far, and waits for
  // it (Settle), at once or later.
  void Sync();
  void Settle();
  // Milliseconds left for the compositor to answer, -1 for no limit; throws
  // once none are left.
  int TimeLeft() const;
  void Global(wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version);
  void GlobalRemove(std::uint32_t name);
  void Pump(bool block);
  // Reads from the connection and the repeat timer, waiting up to `timeout`
  // ms; the number of key-downs the timer gave.
  int Read(int timeout);
  void RunPosted();
  void Flush();
  [[noreturn]] void Lost();

  wl_display* display_;
  std::string where_;  // the connection, as messages name it
  std::optional<Clock::time_point> answerBy_;
  bool readPrepared_ = false;
  wl_callback* sync_ = nullptr;
  bool settled_ = true;
  bool hasSubcompositor_ = false;
  wl_registry* registry_ = nullptr;
  wl_compositor* compositor_ = nullptr;
  wl_shm* shm_ = nullptr;
  xdg_wm_base* wmBase_ = nullptr;
  zxdg_decoration_manager_v1* decorations_ = nullptr;
  wp_viewporter* viewporter_ = nullptr;
  wp_fractional_scale_manager_v1* fractionalScales_ = nullptr;
  ::libdecor* decor_ = nullptr;
  bool decorTried_ = false;
  zxdg_output_manager_v1* xdgOutputs_ = nullptr;
  // Of each output: its wl_output, scale, current mode (device pixels),
  // whether it is turned a quarter, and xdg-output's logical size.
  struct TOutput {
    wl_output* output;
    std::uint32_t name = 0;  // its global
    int scale = 1;
    int modeWidth = 0, logicalWidth = 0;
    bool quarterTurn = false;
    zxdg_output_v1* xdg = nullptr;
  };
  std::vector<TOutput> outputs_;
  void DescribeOutput(TOutput& o);
  static void ReleaseOutput(TOutput& o);
  std::string decorWhyNot_;
  int scale_ = 1;
  bool writeBlocked_ = false;
  WaylandSeat seat_;
  std::vector<std::function<void()>> posted_;
  std::string failure_;
};

}  // namespace forms::wayland
