// X servers for tests, tools and the benchmark (Linux, Xlib): a private Xvfb
// that picks its own display number, and Openbox on it when a test wants a
// window manager. Needs Xvfb, and openbox for WindowManager.
#pragma once
#include <X11/Xlib.h>

#include <string>
#include <vector>

#include "support/process.h"

namespace xtest {

// Xvfb on a display it chooses itself (-displayfd), with one connection of
// ours; ended when the object goes, and with us if we crash.
class XServer {
 public:
  // `screen` is Xvfb's WIDTHxHEIGHTxDEPTH; `extraArgs` go to Xvfb as they
  // are (e.g. -cc 5 for a DirectColor default visual); the server's standard
  // error goes to `stderrPath` if one is given ("/dev/null" for its keymap
  // warnings).
  explicit XServer(int dpi = 96, const std::string& screen = "1280x1024x24",
                   const std::vector<std::string>& extraArgs = {}, const std::string& stderrPath = {});
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;
  const std::string& name() const { return name_; }  // ":N"
  Display* dpy() const { return dpy_; }
  Window root() const { return DefaultRootWindow(dpy_); }
  // The environment changes (for Process) that make a client connect here,
  // and not to a Wayland compositor of the session the tests run in.
  std::vector<std::string> ClientEnvironment() const { return {"DISPLAY=" + name_, "WAYLAND_DISPLAY"}; }
  // Publishes Xft.dpi in the resource database, as a desktop does.
  void SetXftDpi(int dpi);
  // Kills the server under its clients.
  void Kill();

 private:
  Process server_;
  std::string name_;
  Display* dpy_ = nullptr;
};

// Openbox on the server, ready to manage windows.
class WindowManager {
 public:
  explicit WindowManager(XServer& x);
  void Kill();

 private:
  Process wm_;
};

}  // namespace xtest
