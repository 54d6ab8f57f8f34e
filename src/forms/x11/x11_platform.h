// The X11 backend, on Xlib.
//
// Targets: any X server with a TrueColor visual of 15 bits or more (Xorg,
// Xvfb, Xwayland, VNC servers at depth 16, 10-bit desktops).
// Cannot: run on 8-bit or colormapped screens; draw outside the 16-bit
// coordinate space of the protocol (the forms layer clips every paint to the
// client area first); maximize a fixed frame, or take its close button away
// (forms.h says what the frame settings become).
// Depends on: libX11 with XKB, loaded at run time (xlib_api.h), so that a
// Wayland run maps none of it.
//
// The connection is read only when it is readable: between events the program
// sleeps in poll(). Events are translated and handed to the input layer;
// paints happen once the queue is drained, so a burst of keys gives one paint.
#pragma once
#include "forms/x11/xlib_api.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "forms/errors.h"
#include "forms/platform.h"

namespace forms::x11 {

// No connection to the X display `name` could be made at all, so where
// another windowing system was tried first, the message can name both.
struct ENoDisplay : EPlatformError {
  ENoDisplay(const std::string& message, std::string displayName)
      : EPlatformError(message), name(std::move(displayName)) {}
  std::string name;
};

class X11Window;

// The windows' visual, and how the layer's 0x00RRGGBB words become its pixels.
struct TPixelFormat {
  Visual* visual = nullptr;
  int depth = 24, bitsPerPixel = 32;
  Colormap colormap = 0;  // the visual's own, when it is not the screen's default
  bool asIs = true;       // 0x00RRGGBB words are the visual's pixels: no conversion
  std::array<std::uint32_t, 256> red{}, green{}, blue{};

  std::uint32_t Pixel(std::uint32_t rgb) const {
    return red[(rgb >> 16) & 0xFF] | green[(rgb >> 8) & 0xFF] | blue[rgb & 0xFF];
  }
  // A band of 0x00RRGGBB words as the visual's pixels, in an image's rows.
  void Convert(const std::uint32_t* pixels, int stride, int width, int height, std::vector<std::uint8_t>& out,
               int& bytesPerLine) const;
};
// The table of one channel: its 8-bit value moved into the visual's mask,
// cut to the mask's width, or widened by repeating its top bits (so white
// stays white on a 10-bit channel). All zeros for a mask with no bit in the
// pixel's 32.
void FillChannel(std::array<std::uint32_t, 256>& table, unsigned long mask);
// The default visual if it is TrueColor, else another TrueColor visual of the
// screen (with a colormap of its own); false if the screen has none.
bool ChoosePixelFormat(Display* dpy, TPixelFormat& format);

class X11Platform : public TPlatform {
 public:
  X11Platform();
  ~X11Platform() override;

  int ScreenPixelsPerInch() override { return ppi_; }
  std::unique_ptr<TPlatformWindow> OpenWindow(TForm& form, const TWindowParams& params) override;
  void WaitEvents() override { Pump(true); }
  void PollEvents() override { Pump(false); }

  // FRAME_SHOWN is the program's own: the event it sends itself behind a first frame.
  enum AtomId {
    WM_PROTOCOLS,
    WM_DELETE_WINDOW,
    NET_WM_PING,
    NET_WM_NAME,
    NET_WM_ICON_NAME,
    NET_WM_ICON,
    NET_WM_PID,
    UTF8_STRING,
    MOTIF_WM_HINTS,
    FRAME_SHOWN,
    kAtomCount
  };
  Atom atom(AtomId id) const { return atoms_[id]; }
  Display* display() const { return dpy_; }

 private:
  friend class X11Window;
  void Pump(bool block);
  void Dispatch(XEvent& ev);
  X11Window* Find(Window w) const;
  [[noreturn]] static void OnConnectionLost(Display*, void*);

  // Handlers indexed by event type.
  void OnKeyPress(XEvent& ev);
  void OnExpose(XEvent& ev);
  void OnConfigure(XEvent& ev);
  void OnClientMessage(XEvent& ev);
  void OnDestroy(XEvent& ev);
  void OnMapping(XEvent& ev);
  // The root's resources changed: a new Xft.dpi lays the windows out anew.
  void OnProperty(XEvent& ev);

  Display* dpy_ = nullptr;
  TPixelFormat format_;
  std::optional<unsigned> numLockMask_;  // NumLock's modifier bit, once asked for
  int ppi_ = 96;
  Atom atoms_[kAtomCount] = {};
};

class X11Window : public TPlatformWindow {
 public:
  X11Window(X11Platform& platform, TForm& form, const TWindowParams& params);
  ~X11Window() override;
  void Show() override;
  void Present(const TRect& area, const std::uint32_t* pixels, int stride) override;
  void EndPaint() override;
  void AfterFirstFrame() override;
  // The X window `w` is this one (TPlatform::FindWindow).
  bool Is(Window w) const { return window_ == w; }

 private:
  friend class X11Platform;
  void SetProperties(const TWindowParams& params);
  // The frame settings, for the window manager (x11_frame.cpp): a fixed
  // frame's size `width` x `height` as its least and greatest.
  void LimitSize(XSizeHints& size, int width, int height) const;
  void SetFrame(const TWindowParams& params);
  void SetIcon();
  void OnFirstFrameShown();
  // Laid out at the platform's density, which has changed: the window takes
  // the client area's new size.
  void Rescale();

  X11Platform& platform_;
  TForm& form_;
  Window window_ = 0;
  GC gc_ = nullptr;
  int width_, height_;
  std::vector<std::uint8_t> converted_;  // one band, for a visual that is not 0x00RRGGBB
  bool sizeable_;
  bool destroyed_ = false;  // destroyed by someone else
  bool iconSent_ = false;
};

}  // namespace forms::x11
