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

// A wl_buffer of `width` x `height` pixels of 4 bytes in shared memory of
// its own, named `<program>-<purpose>`, its pixels mapped at `*pixels`
// (stride: the width); nullptr, with errno set, if it cannot be made.
wl_buffer* NewShmBuffer(wl_shm* shm, const char* purpose, int width, int height, std::uint32_t format,
                        void** pixels);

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
// a whole scale, set as the surface's buffer scale, or any other scale (in
// 120ths, as wp_fractional_scale_v1 gives it) through a viewport of the
// logical size onto a buffer of scale 1. Either way a laid-out size is made
// a whole number of logical pixels that scales to a whole number of device
// pixels, so that the compositor maps the buffer 1:1 and resamples nothing.
struct TSurfaceScale {
  int scale120 = 120;
  bool viewport = false;  // the compositor offers viewports and fractional scales
  // A scale that is not whole, drawn through the viewport.
  bool Fractional() const { return viewport && scale120 % 120 != 0; }
  int BufferScale() const { return Fractional() ? 1 : std::max(1, scale120 / 120); }
  // The fewest buffer pixels that are a whole number of logical ones: 5 at
  // 1.25 (4 logical), 3 at 1.5, the scale itself at a whole one.
  int Period() const;
  // The density the form is laid out at: 96 per logical inch.
  int PixelsPerInch() const;
  // A buffer side for a laid-out side of `pixels`: within 1..8192, and up to
  // the next whole period, the rest of the client area padded with background.
  int Fit(std::int64_t pixels) const;
  // The buffer side that shows as `logical` pixels, within 1..8192.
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
  // The first frame is committed: the start's deadline is over.
  void AfterFirstFrame() override;

  TForm& form() const { return form_; }
  // `surface` is this window's (TPlatform::FindWindow).
  bool Is(const wl_surface* surface) const { return surface_ == surface; }
  // The compositor told something that may change the scale it prefers for
  // the surface (see Preferred): the form follows it once the dispatch is back.
  void PreferenceChanged();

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
  // The scale the compositor prefers for the surface now, in 120ths: its
  // latest fractional scale where it offers them, else its latest preferred
  // buffer scale, else the largest scale of the outputs the surface is on;
  // the one laid out for until it tells one.
  int Preferred() const;
  // Lays the form out again if the preferred scale is another; true if so.
  bool Follow();
  void Relayout(int scale120);
  // The libdecor frame's size, for a configure or a new layout.
  void CommitDecorState(int w, int h, libdecor_configuration* configuration);
  // Buffers of the window's size from now on.
  void ResizeBuffers();
  // Shows `buffer`, `damage` of it new, and asks for the next frame.
  void Commit(wl_buffer* buffer, const std::vector<TRect>& damage);
  void DecorConfigure(libdecor_frame* frame, libdecor_configuration* configuration);

  WaylandPlatform& platform_;
  TForm& form_;
  TSurfaceScale scale_;
  int bufferScaleSet_ = 1;           // as the surface has it
  int preferred120_ = 0;             // the latest wp_fractional_scale_v1.preferred_scale, 0 before one
  int preferredBuffer_ = 0;          // the latest wl_surface.preferred_buffer_scale, 0 before one
  std::vector<wl_output*> outputs_;  // those the surface is on
  bool followPosted_ = false;
  // Counts the role objects the surface has had: a configure posted for one
  // that has gone is dropped.
  int role_ = 0;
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
  int viewWidth_ = -1, viewHeight_ = -1;  // the viewport's destination, as set (-1: unset)
  struct {
    int scale120 = 0, width = 0, height = 0;  // logical
  } committed_;                               // what the last buffer committed showed, at which scale
  libdecor_frame* decorFrame_ = nullptr;
  wl_callback* frame_ = nullptr;  // the frame callback of the last commit, until done
  wl_buffer* held_ = nullptr;     // the first frame, until the first configure
  int pendingWidth_ = 0, pendingHeight_ = 0;
  bool pendingFloating_ = true;
  // The last configure's size (logical) where the compositor sets it: kept
  // across a new layout.
  int fixedWidth_ = 0, fixedHeight_ = 0;
  bool configured_ = false, shown_ = false, undecorated_ = false;
  TBufferChain buffers_;
  std::uint32_t* back_ = nullptr;
  std::vector<TRect> damage_;
};

}  // namespace forms::wayland
