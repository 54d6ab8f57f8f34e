// A form's xdg-shell toplevel on Wayland and the shared-memory buffers it is
// drawn into. See wayland_platform.h for what the backend targets.
#pragma once
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "forms/platform.h"

struct wl_buffer;
struct wl_callback;
struct wl_shm;
struct wl_surface;
struct wl_output;
struct wp_viewport;
struct wp_fractional_scale_v1;
struct xdg_surface;
struct xdg_toplevel;
struct zxdg_toplevel_decoration_v1;
struct libdecor_frame;
struct libdecor_configuration;

namespace forms::wayland {

class WaylandPlatform;

// Two buffers (a third while the compositor holds both), reused: one is
// shown while the next paint goes into the other. A buffer taken for a paint
// first gets the parts that changed since it was last shown, copied from the
// one shown now, so that a paint only draws what is invalid.
class TBufferChain {
 public:
  explicit TBufferChain(wl_shm* shm) : shm_(shm) {}
  ~TBufferChain();
  TBufferChain(const TBufferChain&) = delete;
  TBufferChain& operator=(const TBufferChain&) = delete;

  // Buffers of another size from now on; those of the old size go at once.
  void Resize(int width, int height);
  // True if a paint can start now: a buffer is free, or another can be made.
  bool Ready() const;
  // The pixels of the buffer the next paint goes into (row stride: the width),
  // up to date but for what the paint draws. Throws EPlatformError.
  std::uint32_t* Begin();
  // Ends the paint of Begin's buffer; `damage`: what it drew. The buffer to attach.
  wl_buffer* Finish(const std::vector<TRect>& damage);

 private:
  struct Buffer;
  static void Released(void* data, wl_buffer* buffer);
  Buffer* Make();
  void Drop(Buffer* b);

  wl_shm* shm_;
  int width_ = 0, height_ = 0;
  std::vector<Buffer*> buffers_;
  Buffer* front_ = nullptr;  // the one shown last
  Buffer* back_ = nullptr;   // the one being painted
};

// How the surface's buffer pixels map to the compositor's logical pixels:
// a whole scale, set as the surface's buffer scale, or any scale (in 120ths,
// as wp_fractional_scale_v1 gives it) through a viewport of the logical size
// onto a buffer of scale 1.
struct TSurfaceScale {
  int scale120 = 120;
  bool viewport = false;
  int BufferScale() const { return viewport ? 1 : std::max(1, scale120 / 120); }
  // The density the form is laid out at: 96 per logical inch.
  int PixelsPerInch() const;
  // A buffer side for `pixels`: within 1..8192 and, at a whole scale, up to a
  // whole number of logical pixels.
  int Fit(std::int64_t pixels) const;
  int ToBuffer(std::int64_t logical) const;
  int ToLogical(int pixels) const;
};

class WaylandWindow : public TPlatformWindow {
 public:
  WaylandWindow(WaylandPlatform& platform, TForm& form, const TWindowParams& params);
  ~WaylandWindow() override;
  void Show() override;
  // When the compositor is ready for a frame. The first frame is drawn
  // before the first configure, and held.
  bool CanPaint() const override { return (configured_ || shown_) && !held_ && !frame_ && buffers_.Ready(); }
  std::uint32_t* BandTarget(const TRect& band, int& stride) override;
  void Present(const TRect& area, const std::uint32_t* pixels, int stride) override;
  void EndPaint() override;

  TForm& form() const { return form_; }
  wl_surface* surface() const { return surface_; }
  // `surface` is this window's (TPlatform::FindWindow).
  bool Is(const wl_surface* surface) const { return surface_ == surface; }

 private:
  friend struct WindowListener;
  void MakeToplevel();
  void MakeDecorFrame();
  // The compositor asked for client-side decorations after all.
  void UseClientSideDecorations();
  void SayUndecorated();
  // The frame settings (wayland_frame.cpp): the fixed size as least and
  // greatest size, libdecor's buttons, and what the frame could not make.
  void LimitSize();
  void SetDecorFrame();
  void SayFrame(bool clientSide);
  // The buffer size `w` x `h` to take for the compositor's `width` x
  // `height` (logical pixels): the floating size where it leaves the size to
  // the client (0), the floating size remembered where the window is
  // `floating` (not maximized, fullscreen or tiled).
  void Resolve(int width, int height, bool floating, int& w, int& h);
  // The compositor's configure, in logical pixels (see Resolve).
  void Configure(int width, int height, bool floating);
  // A configure, acknowledged, of a buffer size of `w` x `h`.
  void Apply(int w, int h);
  // The compositor tells the scale the window is shown at: the first time,
  // the form is laid out again at that density if it was made for another.
  void ShownAt(int scale120);
  void Relayout(int scale120);
  // Buffers of the window's size from now on.
  void ResizeBuffers();
  // Shows `buffer`, `damage` of it new, and asks for the next frame.
  void Commit(wl_buffer* buffer, const std::vector<TRect>& damage);
  void DecorConfigure(libdecor_frame* frame, libdecor_configuration* configuration);

  WaylandPlatform& platform_;
  TForm& form_;
  TSurfaceScale scale_;
  int bufferScaleSet_ = 1;  // as the surface has it
  bool densityKnown_ = false;
  int width_, height_;                  // the client area, in buffer pixels
  int floatingWidth_, floatingHeight_;  // in buffer pixels
  std::string caption_;
  bool sizeable_, closeBox_, minimizeBox_;  // the frame settings
  wl_surface* surface_ = nullptr;
  xdg_surface* xdgSurface_ = nullptr;
  xdg_toplevel* toplevel_ = nullptr;
  zxdg_toplevel_decoration_v1* decoration_ = nullptr;
  wp_viewport* viewport_ = nullptr;
  wp_fractional_scale_v1* fractional_ = nullptr;
  int viewWidth_ = 0, viewHeight_ = 0;  // the viewport's destination, as set
  libdecor_frame* decorFrame_ = nullptr;
  wl_callback* frame_ = nullptr;  // the frame callback of the last commit, until done
  wl_buffer* held_ = nullptr;     // the first frame, until the first configure
  int pendingWidth_ = 0, pendingHeight_ = 0;
  bool pendingFloating_ = true;
  bool configured_ = false, shown_ = false, undecorated_ = false;
  TBufferChain buffers_;
  std::uint32_t* back_ = nullptr;
  std::vector<TRect> damage_;
};

}  // namespace forms::wayland
