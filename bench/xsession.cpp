// The measurer's X session: events, damage, reads and keys.
#include "xsession.h"

#include <X11/extensions/XTest.h>
#include <poll.h>

#include <cstdio>
#include <stdexcept>

#include "support/xclient.h"

namespace {

int report_error(Display* d, XErrorEvent* e) {
  char text[128];
  XGetErrorText(d, e->error_code, text, sizeof text);
  std::fprintf(stderr, "measure: X error %s (request %d.%d)\n", text, e->request_code,
               e->minor_code);
  return 0;
}

}  // namespace

XSession::XSession(xtest::XServer& server)
    : dpy_(server.dpy()), injector_(XOpenDisplay(server.name().c_str())), reader_(dpy_) {
  if (!injector_) throw std::runtime_error("cannot open display " + server.name());
  XSetErrorHandler(report_error);
  int ev, err, major, minor;
  if (!XDamageQueryExtension(dpy_, &damage_event_, &err) ||
      !XTestQueryExtension(dpy_, &ev, &err, &major, &minor) ||
      !XTestQueryExtension(injector_, &ev, &err, &major, &minor))
    throw std::runtime_error("the X server lacks DAMAGE or XTEST");
  root_ = DefaultRootWindow(dpy_);
  Visual* v = DefaultVisual(dpy_, DefaultScreen(dpy_));
  fmt_ = {uint32_t(v->red_mask), uint32_t(v->green_mask), uint32_t(v->blue_mask)};
  // Damage on the root covers every window and subwindow a program may draw into.
  damage_ = XDamageCreate(dpy_, root_, XDamageReportNonEmpty);
  XSelectInput(dpy_, root_, SubstructureNotifyMask);
  protocols_ = XInternAtom(dpy_, "WM_PROTOCOLS", False);
  delete_ = XInternAtom(dpy_, "WM_DELETE_WINDOW", False);
  // The pointer sits in a corner, away from every window and its enter/leave events.
  XWarpPointer(dpy_, None, root_, 0, 0, 0, 0, DisplayWidth(dpy_, 0) - 1, DisplayHeight(dpy_, 0) - 1);
  XSync(dpy_, False);
}

XSession::~XSession() {
  XCloseDisplay(injector_);
  XDamageDestroy(dpy_, damage_);
  XSelectInput(dpy_, root_, NoEventMask);
}

bool XSession::next_event(XEvent& e, Clock::time_point deadline) {
  while (!XPending(dpy_)) {
    auto left = deadline - Clock::now();
    if (left <= Clock::duration::zero()) return false;
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
    timespec ts{time_t(ns / 1000000000), long(ns % 1000000000)};
    pollfd p{ConnectionNumber(dpy_), POLLIN, 0};
    ppoll(&p, 1, &ts, nullptr);
  }
  XNextEvent(dpy_, &e);
  if (e.type == damage_event_ + XDamageNotify) {
    XDamageSubtract(dpy_, damage_, None, None);  // re-arm: the next drawing reports again
    ++damage_reports_;
  } else {
    track(e);
  }
  return true;
}

void XSession::track(const XEvent& e) {
  switch (e.type) {
    case CreateNotify: {
      const XCreateWindowEvent& c = e.xcreatewindow;
      if (c.parent == root_) windows_[c.window] = {c.window, c.x, c.y, c.width, c.height, c.border_width};
      break;
    }
    case ConfigureNotify: {
      const XConfigureEvent& c = e.xconfigure;
      if (c.event == root_) windows_[c.window] = {c.window, c.x, c.y, c.width, c.height, c.border_width};
      break;
    }
    case MapNotify: {
      auto it = windows_.find(e.xmap.window);
      if (e.xmap.event == root_ && !e.xmap.override_redirect && it != windows_.end() &&
          it->second.w == kClientW && it->second.h == kClientH)
        mapped_ = it->first;
      break;
    }
    case DestroyNotify:
      if (e.xdestroywindow.event == root_) windows_.erase(e.xdestroywindow.window);
      if (e.xdestroywindow.window == mapped_) mapped_ = 0;
      break;
  }
}

std::optional<Window> XSession::wait_for_map(Clock::time_point deadline) {
  XEvent e;
  while (!mapped_)
    if (!next_event(e, deadline)) return std::nullopt;
  return mapped_;
}

bool XSession::wait_for_destroy(Window w, Clock::time_point deadline) {
  XEvent e;
  while (windows_.count(w))
    if (!next_event(e, deadline)) return false;
  return true;
}

const uint32_t* XSession::read(const TopLevel& win, Area area, int* stride) {
  return reader_.Read(win.x + win.border + area.x, win.y + win.border + area.y, area.w, area.h,
                      stride);
}

bool XSession::wait_damage(Clock::time_point deadline) {
  XEvent e;
  while (next_event(e, deadline))
    if (e.type == damage_event_ + XDamageNotify) return true;
  return false;
}

void XSession::settle(std::chrono::microseconds quiet, Clock::time_point deadline) {
  while (Clock::now() < deadline && wait_damage(std::min(deadline, Clock::now() + quiet))) {
  }
}

unsigned XSession::keycode(unsigned keysym) {
  auto [it, added] = keycodes_.try_emplace(keysym, 0);
  if (added) it->second = XKeysymToKeycode(dpy_, keysym);
  return it->second;
}

void XSession::key(unsigned keysym, bool press) {
  XTestFakeKeyEvent(dpy_, keycode(keysym), press, CurrentTime);
}

std::thread XSession::burst(const std::vector<std::pair<unsigned, bool>>& keys) {
  std::vector<std::pair<unsigned, bool>> codes;
  for (auto [sym, press] : keys) codes.emplace_back(keycode(sym), press);
  return std::thread([d = injector_, codes = std::move(codes)] {
    for (auto [code, press] : codes) XTestFakeKeyEvent(d, code, press, CurrentTime);
    XSync(d, False);
  });
}

void XSession::focus(Window w) { xtest::Focus(dpy_, w); }

void XSession::request_close(Window w) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = protocols_;
  e.xclient.format = 32;
  e.xclient.data.l[0] = long(delete_);
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(dpy_, w, False, NoEventMask, &e);
  XFlush(dpy_);
}

std::string XSession::title(Window w) { return xtest::WindowName(dpy_, w); }

std::string XSession::net_title(Window w) {
  return xtest::TextProperty(dpy_, w, "_NET_WM_NAME", "UTF8_STRING");
}

std::string XSession::wm_class(Window w) { return xtest::WindowClass(dpy_, w); }
