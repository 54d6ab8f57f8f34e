// The measurer's side of the X server (tests/support's Xvfb): the windows
// as the root's events tell of them, pixel reads over MIT-SHM, damage
// reports, and key injection through XTest.
#pragma once
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "frame.h"
#include "support/shm_reader.h"
#include "support/xserver.h"

using Clock = std::chrono::steady_clock;

// A top-level window as the root's SubstructureNotify events describe it.
struct TopLevel {
  Window id = 0;
  int x = 0, y = 0, w = 0, h = 0, border = 0;
};

// Windows are followed through SubstructureNotify rather than looked up, so
// that the moment of mapping is measured and a program that replaces its
// window (SDL does, for OpenGL) is followed to the new one.
class XSession {
 public:
  // Takes over the server's own connection.
  explicit XSession(xtest::XServer& server);
  ~XSession();
  XSession(const XSession&) = delete;
  XSession& operator=(const XSession&) = delete;

  Display* dpy() const { return dpy_; }
  PixelFormat format() const { return fmt_; }

  // The top-level window of the client area's size mapped last, once there is one.
  std::optional<Window> wait_for_map(Clock::time_point deadline);
  bool wait_for_destroy(Window w, Clock::time_point deadline);
  const TopLevel& window(Window w) const { return windows_.at(w); }
  bool has_window(Window w) const { return windows_.count(w) != 0; }

  // Reads `area` of the client area of `win` from the framebuffer (through the
  // root window, so whatever the window's depth); the pixels stay valid until
  // the next read of an area of the same size.
  const uint32_t* read(const TopLevel& win, Area area, int* stride);

  // Waits for the next damage report anywhere on the screen and re-arms it.
  bool wait_damage(Clock::time_point deadline);
  // Takes damage reports until none came for `quiet`.
  void settle(std::chrono::microseconds quiet, Clock::time_point deadline);
  long damage_reports() const { return damage_reports_; }

  void key(unsigned keysym, bool press);
  // Sends all the (keysym, press) events in one burst from a second connection,
  // so that damage reports keep being read while they go out.
  std::thread burst(const std::vector<std::pair<unsigned, bool>>& keys);
  void focus(Window w);
  void request_close(Window w);
  std::string title(Window w);     // WM_NAME, decoded
  std::string net_title(Window w); // _NET_WM_NAME
  std::string wm_class(Window w);  // "instance/class"

 private:
  bool next_event(XEvent& e, Clock::time_point deadline);
  void track(const XEvent& e);

  unsigned keycode(unsigned keysym);

  Display* dpy_;
  Display* injector_;
  Window root_;
  PixelFormat fmt_{};
  Damage damage_;
  int damage_event_;
  long damage_reports_ = 0;
  xtest::ShmReader reader_;
  std::map<Window, TopLevel> windows_;
  Window mapped_ = 0;
  std::map<unsigned, unsigned> keycodes_;
  Atom protocols_, delete_;
};
