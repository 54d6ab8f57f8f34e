// The X11 backend, on Xlib.
//
// Targets: any X server with a 24-bit TrueColor visual (Xorg, Xvfb, Xwayland).
// Cannot: run on other visuals; draw outside the 16-bit coordinate space of
// the protocol (the forms layer clips every paint to the client area first).
// Depends on: libX11 with XKB, fontconfig and FreeType for font metrics.
//
// The connection is read only when it is readable: between events the program
// sleeps in poll(). Events are translated and handed to the input layer;
// paints happen once the queue is drained, so a burst of keys gives one paint.
#pragma once
#include <X11/Xlib.h>

#include <memory>
#include <vector>

#include "forms/platform.h"

namespace forms::x11 {

class X11Window;

class X11Platform : public TPlatform {
 public:
  X11Platform();
  ~X11Platform() override;

  int ScreenPixelsPerInch() override { return ppi_; }
  int FontTextHeight(const TFontSpec& font) override;
  std::unique_ptr<TPlatformWindow> OpenWindow(TForm& form, const TWindowParams& params) override;
  void WaitEvents() override { Pump(true); }
  void PollEvents() override { Pump(false); }

  enum AtomId { WM_PROTOCOLS, WM_DELETE_WINDOW, NET_WM_PING, NET_WM_NAME, NET_WM_ICON_NAME,
                NET_WM_ICON, NET_WM_PID, UTF8_STRING, kAtomCount };
  Atom atom(AtomId id) const { return atoms_[id]; }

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

  Display* dpy_ = nullptr;
  int ppi_ = 96;
  Atom atoms_[kAtomCount] = {};
  std::vector<X11Window*> windows_;
};

class X11Window : public TPlatformWindow {
 public:
  X11Window(X11Platform& platform, TForm& form, const TWindowParams& params);
  ~X11Window() override;
  void Show() override;
  void RequestPaint() override { paintRequested_ = true; }
  void Present(const TRect& area, const std::uint32_t* pixels, int stride) override;
  void EndPaint() override;
  void DefaultKeyDown(Word key, TShiftState shift) override;

 private:
  friend class X11Platform;
  void SetProperties(const TWindowParams& params);
  void SetIcon();

  X11Platform& platform_;
  TForm& form_;
  Window window_ = 0;
  GC gc_ = nullptr;
  int width_, height_;
  bool paintRequested_ = false;
  bool iconPending_ = true;
  bool destroyed_ = false;  // destroyed by someone else
};

}  // namespace forms::x11
