// A form's window on Wayland: an xdg-shell toplevel, decorated by the
// compositor (xdg-decoration) or by libdecor, painted from shared-memory
// buffers with one commit per paint.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>

#include "forms/forms.h"
#include "forms/input.h"
#include "forms/unix/start_deadline.h"
#include "forms/wayland/protocols.h"
#include "forms/wayland/wayland_platform.h"
#include "forms/wayland/wayland_window.h"

namespace forms::wayland {

namespace {
// The states in which the compositor sets the size.
constexpr int kNotFloating = LIBDECOR_WINDOW_STATE_MAXIMIZED | LIBDECOR_WINDOW_STATE_FULLSCREEN |
                             LIBDECOR_WINDOW_STATE_TILED_LEFT | LIBDECOR_WINDOW_STATE_TILED_RIGHT |
                             LIBDECOR_WINDOW_STATE_TILED_TOP | LIBDECOR_WINDOW_STATE_TILED_BOTTOM;
}  // namespace

struct WindowListener {
  static void SurfaceConfigure(void* data, xdg_surface* surface, std::uint32_t serial) {
    auto* w = static_cast<WaylandWindow*>(data);
    xdg_surface_ack_configure(surface, serial);
    // Applied once the dispatch is back, after any new scale told with it.
    const int width = w->pendingWidth_, height = w->pendingHeight_;
    const bool floating = w->pendingFloating_;
    w->platform_.Post([w, width, height, floating, role = w->role_] {
      if (role != w->role_) return;
      w->Follow();
      w->Configure(width, height, floating);
    });
  }
  static void ToplevelConfigure(void* data, xdg_toplevel*, std::int32_t width, std::int32_t height,
                                wl_array* states) {
    auto* w = static_cast<WaylandWindow*>(data);
    w->pendingWidth_ = width;
    w->pendingHeight_ = height;
    w->pendingFloating_ = true;
    const auto* state = static_cast<const std::uint32_t*>(states->data);
    for (std::size_t i = 0; i < states->size / sizeof *state; ++i)
      if (state[i] == XDG_TOPLEVEL_STATE_MAXIMIZED || state[i] == XDG_TOPLEVEL_STATE_FULLSCREEN ||
          (state[i] >= XDG_TOPLEVEL_STATE_TILED_LEFT && state[i] <= XDG_TOPLEVEL_STATE_TILED_BOTTOM))
        w->pendingFloating_ = false;
  }
  static void DecorationConfigure(void* data, zxdg_toplevel_decoration_v1*, std::uint32_t mode) {
    auto* w = static_cast<WaylandWindow*>(data);
    // The compositor may refuse to draw the frame: then the client does.
    if (mode == ZXDG_TOPLEVEL_DECORATION_V1_MODE_CLIENT_SIDE)
      w->platform_.Post([w] { w->UseClientSideDecorations(); });
    else
      w->SayFrame(false);
  }
  static void Close(void* data, xdg_toplevel*) {
    auto* w = static_cast<WaylandWindow*>(data);
    w->platform_.Post([w] { InputCloseRequest(w->form_); });
  }
  static void Bounds(void*, xdg_toplevel*, std::int32_t, std::int32_t) {}
  static void Capabilities(void*, xdg_toplevel*, wl_array*) {}
  static void FrameDone(void* data, wl_callback* callback, std::uint32_t) {
    auto* w = static_cast<WaylandWindow*>(data);
    wl_callback_destroy(callback);
    w->frame_ = nullptr;
  }
  static void DecorConfigure(libdecor_frame* frame, libdecor_configuration* configuration, void* data) {
    static_cast<WaylandWindow*>(data)->DecorConfigure(frame, configuration);
  }
  static void DecorClose(libdecor_frame*, void* data) { Close(data, nullptr); }
  static void DecorCommit(libdecor_frame*, void* data) {
    wl_surface_commit(static_cast<WaylandWindow*>(data)->surface_);
  }
  static void DecorDismissPopup(libdecor_frame*, const char*, void*) {}
  static void Enter(void* data, wl_surface*, wl_output* output) {
    auto* w = static_cast<WaylandWindow*>(data);
    if (std::find(w->outputs_.begin(), w->outputs_.end(), output) == w->outputs_.end())
      w->outputs_.push_back(output);
    w->PreferenceChanged();
  }
  static void Leave(void* data, wl_surface*, wl_output* output) {
    auto* w = static_cast<WaylandWindow*>(data);
    std::erase(w->outputs_, output);
    w->PreferenceChanged();
  }
  static void PreferredBufferScale(void* data, wl_surface*, std::int32_t factor) {
    auto* w = static_cast<WaylandWindow*>(data);
    w->preferredBuffer_ = std::clamp(factor, 1, 16);
    w->PreferenceChanged();
  }
  static void PreferredBufferTransform(void*, wl_surface*, std::uint32_t) {}
  static void PreferredScale(void* data, wp_fractional_scale_v1*, std::uint32_t scale120) {
    auto* w = static_cast<WaylandWindow*>(data);
    w->preferred120_ = int(std::clamp<std::uint32_t>(scale120, 120, 16 * 120));
    w->PreferenceChanged();
  }
  // wl_surface's events as of version 6 (wl_compositor 6), whatever version
  // the headers know: bound at 6 only where the protocol code has them.
  struct SurfaceEvents {
    void (*enter)(void*, wl_surface*, wl_output*);
    void (*leave)(void*, wl_surface*, wl_output*);
    void (*preferredBufferScale)(void*, wl_surface*, std::int32_t);
    void (*preferredBufferTransform)(void*, wl_surface*, std::uint32_t);
  };

  static constexpr xdg_surface_listener kSurface = {SurfaceConfigure};
  static constexpr xdg_toplevel_listener kToplevel = {ToplevelConfigure, Close, Bounds, Capabilities};
  static constexpr wl_callback_listener kFrame = {FrameDone};
  static constexpr zxdg_toplevel_decoration_v1_listener kDecoration = {DecorationConfigure};
  static constexpr SurfaceEvents kSurfaceEvents = {Enter, Leave, PreferredBufferScale,
                                                   PreferredBufferTransform};
  static constexpr wp_fractional_scale_v1_listener kFractional = {PreferredScale};
  static inline libdecor_frame_interface kDecor = [] {
    libdecor_frame_interface i{};  // and its reserved slots empty
    i.configure = DecorConfigure;
    i.close = DecorClose;
    i.commit = DecorCommit;
    i.dismiss_popup = DecorDismissPopup;
    return i;
  }();
};

WaylandWindow::WaylandWindow(WaylandPlatform& platform, TForm& form, const TWindowParams& params)
    : platform_(platform),
      form_(form),
      scale_{platform.Scale120(), platform.CanScaleFractionally()},
      width_(scale_.Fit(params.clientWidth)),
      height_(scale_.Fit(params.clientHeight)),
      floatingWidth_(width_),
      floatingHeight_(height_),
      caption_(params.caption),
      sizeable_(params.sizeable),
      closeBox_(params.systemMenu),
      minimizeBox_(params.minimize),
      buffers_(platform.shm()) {
  surface_ = wl_compositor_create_surface(platform_.compositor());
  wl_proxy_add_listener(reinterpret_cast<wl_proxy*>(surface_),
                        reinterpret_cast<void (**)(void)>(
                            const_cast<WindowListener::SurfaceEvents*>(&WindowListener::kSurfaceEvents)),
                        this);
  if (scale_.viewport) {
    viewport_ = wp_viewporter_get_viewport(platform_.viewporter(), surface_);
    fractional_ = wp_fractional_scale_manager_v1_get_fractional_scale(platform_.fractionalScales(), surface_);
    wp_fractional_scale_v1_add_listener(fractional_, &WindowListener::kFractional, this);
  }
  bufferScaleSet_ = scale_.BufferScale();
  wl_surface_set_buffer_scale(surface_, bufferScaleSet_);
  buffers_.Resize(width_, height_);
  // A client area of an odd size cannot be shown at scale 2: it grows by the
  // pixel that makes it whole, and the form learns its real size.
  if (width_ != params.clientWidth || height_ != params.clientHeight) InputResize(form_, width_, height_);
  if (!platform_.decorations() && platform_.Decor()) {
    MakeDecorFrame();
    // Its frame works all the same, without a title bar.
    if (!platform_.decorWhyNot().empty()) SayUndecorated();
  } else {
    MakeToplevel();
    if (!platform_.decorations()) {
      SayUndecorated();
      SayFrame(true);
    }
  }
  platform_.Register(*this, form_);
}

void WaylandWindow::SayUndecorated() {
  std::fputs(ProgramLine("the compositor draws no window decorations and " + platform_.decorWhyNot() +
                         "; the window has no title bar")
                 .c_str(),
             stderr);
}

void WaylandWindow::MakeToplevel() {
  xdgSurface_ = xdg_wm_base_get_xdg_surface(platform_.wmBase(), surface_);
  xdg_surface_add_listener(xdgSurface_, &WindowListener::kSurface, this);
  toplevel_ = xdg_surface_get_toplevel(xdgSurface_);
  xdg_toplevel_add_listener(toplevel_, &WindowListener::kToplevel, this);
  xdg_toplevel_set_title(toplevel_, caption_.c_str());
  // The desktop shows the icon of the entry so named for the window, and groups the window under it.
  if (!ProgramIdentity().appId.empty()) xdg_toplevel_set_app_id(toplevel_, ProgramIdentity().appId.c_str());
  LimitSize();
  if (platform_.decorations()) {
    decoration_ = zxdg_decoration_manager_v1_get_toplevel_decoration(platform_.decorations(), toplevel_);
    zxdg_toplevel_decoration_v1_add_listener(decoration_, &WindowListener::kDecoration, this);
    zxdg_toplevel_decoration_v1_set_mode(decoration_, ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE);
  }
}

void WaylandWindow::MakeDecorFrame() {
  decorFrame_ = libdecor_decorate(platform_.Decor(), surface_, &WindowListener::kDecor, this);
  libdecor_frame_set_title(decorFrame_, caption_.c_str());
  if (!ProgramIdentity().appId.empty())
    libdecor_frame_set_app_id(decorFrame_, ProgramIdentity().appId.c_str());
  SetDecorFrame();
}

void WaylandWindow::UseClientSideDecorations() {
  if (decorFrame_ || undecorated_) return;
  if (!platform_.Decor()) {
    undecorated_ = true;
    SayUndecorated();
    SayFrame(true);
    return;
  }
  // The toplevel goes, and libdecor makes its own on the same surface; a
  // surface that has a buffer cannot get a new role object, so it is
  // unmapped first, and waits for libdecor's first configure to be drawn.
  ++role_;
  zxdg_toplevel_decoration_v1_destroy(decoration_);
  xdg_toplevel_destroy(toplevel_);
  xdg_surface_destroy(xdgSurface_);
  decoration_ = nullptr;
  toplevel_ = nullptr;
  xdgSurface_ = nullptr;
  wl_surface_attach(surface_, nullptr, 0, 0);
  wl_surface_commit(surface_);
  if (frame_) wl_callback_destroy(frame_);
  frame_ = nullptr;
  configured_ = false;
  MakeDecorFrame();
  if (shown_) libdecor_frame_map(decorFrame_);
}

WaylandWindow::~WaylandWindow() {
  platform_.Unregister(*this);
  platform_.Forget(this);
  if (frame_) wl_callback_destroy(frame_);
  if (decorFrame_) libdecor_frame_unref(decorFrame_);
  if (decoration_) zxdg_toplevel_decoration_v1_destroy(decoration_);
  if (fractional_) wp_fractional_scale_v1_destroy(fractional_);
  if (viewport_) wp_viewport_destroy(viewport_);
  if (toplevel_) xdg_toplevel_destroy(toplevel_);
  if (xdgSurface_) xdg_surface_destroy(xdgSurface_);
  wl_surface_destroy(surface_);
  wl_display_flush(platform_.display());
}

void WaylandWindow::Show() {
  // The first commit carries no buffer: the compositor answers with the
  // first configure, and the window is drawn after that.
  shown_ = true;
  if (decorFrame_)
    libdecor_frame_map(decorFrame_);
  else
    wl_surface_commit(surface_);
  // Meanwhile the first frame is drawn at the size the window asks for; it
  // is shown as soon as the compositor agrees to that size.
  platform_.Post([this] { InputExpose(form_, {0, 0, width_, height_}); });
}

void WaylandWindow::Resolve(int width, int height, bool floating, int& w, int& h) {
  // A size of 0 leaves it to the client: the floating size, so that leaving
  // a maximized or tiled state restores it.
  // So does a floating size that is the one last shown, at a scale since
  // left: the compositor tells that size back (sway does, with the scale it
  // tells only after the first frame), and the new layout's size is the one
  // to show.
  const bool toldBack = floating && width == committed_.width && height == committed_.height &&
                        committed_.scale120 != scale_.scale120;
  if (width <= 0 || height <= 0 || toldBack) {
    w = floatingWidth_;
    h = floatingHeight_;
    fixedWidth_ = fixedHeight_ = 0;
    return;
  }
  // The size shown now, given back, keeps its buffer: at a fractional scale
  // more than one buffer size shows as the same logical size.
  // A floating size is the client's to choose: one that maps 1:1. Any other
  // is the compositor's, and kept as it asks.
  auto side = [this, floating](int logical, int current) {
    if (scale_.ToLogical(current) == logical) return current;
    return floating ? scale_.Fit(scale_.ToBuffer(logical)) : scale_.ToBuffer(logical);
  };
  w = side(width, width_);
  h = side(height, height_);
  fixedWidth_ = floating ? 0 : width;
  fixedHeight_ = floating ? 0 : height;
  if (floating) {
    floatingWidth_ = w;
    floatingHeight_ = h;
  }
}

void WaylandWindow::Configure(int width, int height, bool floating) {
  int w = 0, h = 0;
  Resolve(width, height, floating, w, h);
  Apply(w, h);
}

void WaylandWindow::Apply(int w, int h) {
  const bool first = !configured_;
  configured_ = true;
  platform_.Answered();
  if (w != width_ || h != height_) {
    width_ = w;
    height_ = h;
    ResizeBuffers();
    platform_.Post([this, w, h] {
      InputResize(form_, w, h);
      InputExpose(form_, {0, 0, w, h});  // new buffers: everything is drawn anew
    });
  } else if (first && held_) {
    Commit(std::exchange(held_, nullptr), {{0, 0, width_, height_}});
  } else if (first) {
    platform_.Post([this] { InputExpose(form_, {0, 0, width_, height_}); });
  } else {
    wl_surface_commit(surface_);  // applies the acknowledged configure
  }
}

void WaylandWindow::ResizeBuffers() {
  buffers_.Resize(width_, height_);
  held_ = nullptr;  // it was of the old size, and is gone
}

void WaylandWindow::DecorConfigure(libdecor_frame* frame, libdecor_configuration* configuration) {
  // libdecor's configuration lives only as long as this call: it is
  // acknowledged now, at the size of the present layout, and followed by
  // another state should a scale told with it change that.
  int width = 0, height = 0;
  if (!libdecor_configuration_get_content_size(configuration, frame, &width, &height)) width = height = 0;
  // The state this configuration brings; the frame's own is still the last
  // one committed (maximized, while a restore is being configured).
  libdecor_window_state state = LIBDECOR_WINDOW_STATE_NONE;
  const bool floating = libdecor_configuration_get_window_state(configuration, &state)
                            ? !(state & kNotFloating)
                            : libdecor_frame_is_floating(frame);
  int w = 0, h = 0;
  Resolve(width, height, floating, w, h);
  CommitDecorState(w, h, configuration);
  platform_.Post([this, width, height, floating, w, h] {
    if (!Follow()) return Apply(w, h);
    int w2 = 0, h2 = 0;
    Resolve(width, height, floating, w2, h2);
    CommitDecorState(w2, h2, nullptr);
    Apply(w2, h2);
  });
}

void WaylandWindow::CommitDecorState(int w, int h, libdecor_configuration* configuration) {
  libdecor_state* state = libdecor_state_new(scale_.ToLogical(w), scale_.ToLogical(h));
  libdecor_frame_commit(decorFrame_, state, configuration);  // acknowledges a configuration
  libdecor_state_free(state);
}

std::uint32_t* WaylandWindow::BandTarget(const TRect& band, int& stride) {
  // Composed straight into the shared memory the compositor reads.
  if (Intersect(band, {0, 0, width_, height_}) != band || band.IsEmpty()) return nullptr;
  if (!back_) back_ = buffers_.Begin();
  stride = width_;
  return back_ + band.Top * width_ + band.Left;
}

void WaylandWindow::Present(const TRect& area, const std::uint32_t* pixels, int stride) {
  const TRect r = Intersect(area, {0, 0, width_, height_});
  if (r.IsEmpty()) return;
  if (!back_) back_ = buffers_.Begin();
  if (pixels == back_ + area.Top * width_ + area.Left && r == area) {  // composed in place
    damage_.push_back(r);
    return;
  }
  for (std::int64_t y = r.Top; y < r.Bottom; ++y)
    std::memcpy(back_ + y * width_ + r.Left, pixels + (y - area.Top) * stride + (r.Left - area.Left),
                std::size_t(r.Width()) * 4);
  damage_.push_back(r);
}

void WaylandWindow::AfterFirstFrame() { StartDone(); }

void WaylandWindow::EndPaint() {
  if (!back_) return;
  back_ = nullptr;
  wl_buffer* buffer = buffers_.Finish(damage_);
  if (configured_)
    Commit(buffer, damage_);
  else
    held_ = buffer;  // the first frame, drawn while the compositor answers
  damage_.clear();
}

void WaylandWindow::Commit(wl_buffer* buffer, const std::vector<TRect>& damage) {
  // A new scale goes with the first buffer of the new size, never with one
  // that is not a multiple of it.
  if (scale_.BufferScale() != bufferScaleSet_) {
    bufferScaleSet_ = scale_.BufferScale();
    wl_surface_set_buffer_scale(surface_, bufferScaleSet_);
  }
  // The viewport's destination only at a fractional scale; at a whole one
  // the buffer scale says it, and the destination is unset (-1).
  const int viewWidth = scale_.Fractional() ? scale_.ToLogical(width_) : -1;
  const int viewHeight = scale_.Fractional() ? scale_.ToLogical(height_) : -1;
  if (viewport_ && (viewWidth != viewWidth_ || viewHeight != viewHeight_)) {
    viewWidth_ = viewWidth;
    viewHeight_ = viewHeight;
    wp_viewport_set_destination(viewport_, viewWidth_, viewHeight_);
  }
  wl_surface_attach(surface_, buffer, 0, 0);
  committed_ = {scale_.scale120, scale_.ToLogical(width_), scale_.ToLogical(height_)};
  for (const TRect& r : damage)
    wl_surface_damage_buffer(surface_, std::int32_t(r.Left), std::int32_t(r.Top), std::int32_t(r.Width()),
                             std::int32_t(r.Height()));
  // The next paint waits until the compositor has used this one.
  frame_ = wl_surface_frame(surface_);
  wl_callback_add_listener(frame_, &WindowListener::kFrame, this);
  wl_surface_commit(surface_);
}

}  // namespace forms::wayland
