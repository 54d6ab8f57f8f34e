// The measurer's private Xvfb: pixels over MIT-SHM, damage reports, XTest keys.
#include "xsession.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

namespace {

// The timeout applies to each byte, not to the whole line. On a timeout, end of file or error the
// result is false and `line` keeps whatever had arrived.
bool read_line(int fd, std::string& line, int timeout_ms) {
  pollfd p{fd, POLLIN, 0};
  char c;
  while (poll(&p, 1, timeout_ms) > 0 && read(fd, &c, 1) == 1) {
    if (c == '\n') return true;
    line += c;
  }
  return false;
}

// Xlib's default handler ends the process on a protocol error; this one prints the error and
// returns, so the run goes on.
int report_error(Display* d, XErrorEvent* e) {
  char text[128];
  XGetErrorText(d, e->error_code, text, sizeof text);
  std::fprintf(stderr, "measure: X error %s (request %d.%d)\n", text, e->request_code,
               e->minor_code);
  return 0;
}

}  // namespace

Xvfb::Xvfb() {
  // The process id spreads parallel runs over different displays: pid 4321 gives 90 + 21 = 111, so
  // :111 to :130 are tried. A lock file rules a number out before a server is started for it.
  for (int n = 90 + getpid() % 100, tries = 0; tries < 20; ++n, ++tries) {
    char lock[32];
    std::snprintf(lock, sizeof lock, "/tmp/.X%d-lock", n);
    if (access(lock, F_OK) == 0) continue;
    int fds[2];
    if (pipe(fds) != 0) break;
    char disp[16], fd[16];
    std::snprintf(disp, sizeof disp, ":%d", n);
    // The child inherits the pipe's write end under the same number, so its decimal text can be
    // handed to -displayfd, where Xvfb writes its display number once it is ready.
    std::snprintf(fd, sizeof fd, "%d", fds[1]);
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);  // never outlive the measurer
      close(fds[0]);
      int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(null, 2);  // its keymap compiler's warnings are noise here
      execlp("Xvfb", "Xvfb", disp, "-displayfd", fd, "-dpi", "96", "-screen", "0",
             "1280x1024x24", "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
      _exit(127);
    }
    // The parent must drop its copy of the write end: then a child that exits early causes end of
    // file, and read_line fails at once instead of waiting out the ten seconds.
    close(fds[1]);
    std::string line;
    bool up = read_line(fds[0], line, 10000);
    close(fds[0]);
    if (up) {
      name_ = ":" + line;
      return;
    }
    kill(pid_, SIGTERM);  // the display was taken after all, or Xvfb is missing
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  throw std::runtime_error("could not start Xvfb");
}

Xvfb::~Xvfb() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
}

struct XSession::ShmImage {
  ShmImage(Display* d, int w, int h) : dpy(d) {
    int s = DefaultScreen(d);
    img = XShmCreateImage(d, DefaultVisual(d, s), DefaultDepth(d, s), ZPixmap, nullptr, &seg, w, h);
    if (!img || img->bits_per_pixel != 32) throw std::runtime_error("need a 32-bit pixel screen");
    // Xlib has worked out the row length by now, so the segment fits exactly: 640 by 480 at 32
    // bits is 2560 * 480 = 1228800 bytes.
    seg.shmid = shmget(IPC_PRIVATE, std::size_t(img->bytes_per_line) * h, IPC_CREAT | 0600);
    seg.shmaddr = img->data = static_cast<char*>(shmat(seg.shmid, nullptr, 0));
    seg.readOnly = False;
    XShmAttach(d, &seg);
    // The server must have attached before the segment is marked for removal below, so wait until
    // it has handled the request.
    XSync(d, False);
    shmctl(seg.shmid, IPC_RMID, nullptr);  // goes away once both sides detach
  }
  ~ShmImage() {
    XShmDetach(dpy, &seg);
    shmdt(seg.shmaddr);
    img->data = nullptr;  // not XDestroyImage's to free
    XDestroyImage(img);
  }
  Display* dpy;
  XShmSegmentInfo seg{};
  XImage* img;
};

XSession::XSession(const std::string& display) {
  dpy_ = XOpenDisplay(display.c_str());
  // The second connection belongs to the thread that burst() starts, so that thread and the event
  // loop never use one Display at the same time.
  injector_ = XOpenDisplay(display.c_str());
  if (!dpy_ || !injector_) throw std::runtime_error("cannot open display " + display);
  XSetErrorHandler(report_error);
  int ev, err, major, minor;
  if (!XShmQueryExtension(dpy_) || !XDamageQueryExtension(dpy_, &damage_event_, &err) ||
      !XTestQueryExtension(dpy_, &ev, &err, &major, &minor) ||
      !XTestQueryExtension(injector_, &ev, &err, &major, &minor))
    throw std::runtime_error("the X server lacks MIT-SHM, DAMAGE or XTEST");
  root_ = DefaultRootWindow(dpy_);
  Visual* v = DefaultVisual(dpy_, DefaultScreen(dpy_));
  fmt_ = {uint32_t(v->red_mask), uint32_t(v->green_mask), uint32_t(v->blue_mask)};
  // Damage on the root covers every window and subwindow a program may draw into.
  damage_ = XDamageCreate(dpy_, root_, XDamageReportNonEmpty);
  // From here the root reports the creation, configuration, mapping and destruction of its
  // children. Windows that existed earlier are not listed in windows_ unless they are configured
  // later.
  XSelectInput(dpy_, root_, SubstructureNotifyMask);
  const char* names[] = {"WM_PROTOCOLS", "WM_DELETE_WINDOW", "_NET_WM_NAME", "UTF8_STRING"};
  Atom atoms[4];
  XInternAtoms(dpy_, const_cast<char**>(names), 4, False, atoms);
  protocols_ = atoms[0];
  delete_ = atoms[1];
  net_name_ = atoms[2];
  utf8_ = atoms[3];
  // The pointer sits in a corner, away from every window and its enter/leave events.
  XWarpPointer(dpy_, None, root_, 0, 0, 0, 0, DisplayWidth(dpy_, 0) - 1, DisplayHeight(dpy_, 0) - 1);
  // Once this returns, the server has the damage object and event selection in place, so a program
  // started afterwards cannot map a window unnoticed.
  XSync(dpy_, False);
}

XSession::~XSession() {
  // Each image detaches its segment through dpy_, so the images go before the connection closes. A
  // thread from burst() must have been joined by now, as it uses injector_.
  images_.clear();
  XCloseDisplay(injector_);
  XCloseDisplay(dpy_);
}

// All the waits run through here, so window events are tracked and damage is counted whichever
// wait is active. An event already queued is returned even if the deadline has passed.
bool XSession::next_event(XEvent& e, Clock::time_point deadline) {
  // With an empty queue XPending also flushes the output buffer, which sends requests such as
  // key() and XDamageSubtract before the wait begins.
  while (!XPending(dpy_)) {
    auto left = deadline - Clock::now();
    if (left <= Clock::duration::zero()) return false;
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
    // ppoll keeps the wait finer than poll's milliseconds: 1.5 s left becomes 1 s and 500000000
    // ns. An early wake-up just goes round the loop and recomputes the time left.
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
      // The size compared is the one from the latest create or configure event, so menus, tooltips
      // and helper windows of other sizes do not count. A later match replaces an earlier one.
      if (e.xmap.event == root_ && !e.xmap.override_redirect && it != windows_.end() &&
          it->second.w == kClientW && it->second.h == kClientH)
        mapped_ = it->first;
      break;
    }
    case DestroyNotify:
      if (e.xdestroywindow.event == root_) windows_.erase(e.xdestroywindow.window);
      // Clearing this makes wait_for_map wait for a new window instead of returning one that is
      // gone.
      if (e.xdestroywindow.window == mapped_) mapped_ = 0;
      break;
  }
}

std::optional<Window> XSession::wait_for_map(Clock::time_point deadline) {
  XEvent e;
  // A window mapped before the call is returned at once, without reading events.
  while (!mapped_)
    if (!next_event(e, deadline)) return std::nullopt;
  return mapped_;
}

bool XSession::wait_for_destroy(Window w, Clock::time_point deadline) {
  XEvent e;
  // A window that was never tracked counts as destroyed, so this returns true immediately for it.
  while (windows_.count(w))
    if (!next_event(e, deadline)) return false;
  return true;
}

const uint32_t* XSession::read(const TopLevel& win, Area area, int* stride) {
  auto& slot = images_[{area.w, area.h}];
  if (!slot) slot = std::make_unique<ShmImage>(dpy_, area.w, area.h);
  // The tracked position is the outer corner of the border, so the border width is added to reach
  // the client area: x 100, border 2 and area.x 10 read from root column 112. The rectangle must
  // lie on the screen.
  XShmGetImage(dpy_, root_, slot->img, win.x + win.border + area.x, win.y + win.border + area.y,
               AllPlanes);
  *stride = slot->img->bytes_per_line / 4;
  return reinterpret_cast<const uint32_t*>(slot->img->data);
}

bool XSession::wait_damage(Clock::time_point deadline) {
  XEvent e;
  while (next_event(e, deadline))
    if (e.type == damage_event_ + XDamageNotify) return true;
  return false;
}

// Each report restarts the quiet period. With 50 ms of quiet and reports at 0, 30 and 60 ms, it
// returns at about 110 ms, unless the deadline comes first; the caller is not told which.
void XSession::settle(std::chrono::microseconds quiet, Clock::time_point deadline) {
  while (Clock::now() < deadline && wait_damage(std::min(deadline, Clock::now() + quiet))) {
  }
}

unsigned XSession::keycode(unsigned keysym) {
  // The lookup is made once per keysym. A keysym the keyboard lacks yields 0, which is cached as
  // well.
  auto [it, added] = keycodes_.try_emplace(keysym, 0);
  if (added) it->second = XKeysymToKeycode(dpy_, keysym);
  return it->second;
}

void XSession::key(unsigned keysym, bool press) {
  // This only queues the request; it leaves with the next flush, for instance when next_event
  // finds its queue empty.
  XTestFakeKeyEvent(dpy_, keycode(keysym), press, CurrentTime);
}

std::thread XSession::burst(const std::vector<std::pair<unsigned, bool>>& keys) {
  std::vector<std::pair<unsigned, bool>> codes;
  // Keycodes are resolved on the calling thread, because keycode() uses dpy_ and the cache. The
  // new thread gets its own list and touches only injector_.
  for (auto [sym, press] : keys) codes.emplace_back(keycode(sym), press);
  return std::thread([d = injector_, codes = std::move(codes)] {
    for (auto [code, press] : codes) XTestFakeKeyEvent(d, code, press, CurrentTime);
    // The thread ends only after the server has handled the whole burst, so joining it means that
    // every key was injected. Join it before starting another burst.
    XSync(d, False);
  });
}

void XSession::focus(Window w) {
  XSetInputFocus(dpy_, w, RevertToPointerRoot, CurrentTime);
  // Keys sent by burst() travel on another connection, so the focus change must be complete before
  // this returns. The window has to be viewable.
  XSync(dpy_, False);
}

void XSession::request_close(Window w) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = protocols_;
  e.xclient.format = 32;
  e.xclient.data.l[0] = long(delete_);
  e.xclient.data.l[1] = CurrentTime;
  // An empty event mask delivers the message to the client that created the window. The program
  // decides whether to close; wait_for_destroy shows whether it did.
  XSendEvent(dpy_, w, False, NoEventMask, &e);
  XFlush(dpy_);
}

std::string XSession::title(Window w) {
  XTextProperty tp{};
  std::string out;
  if (!XGetWMName(dpy_, w, &tp)) return out;
  char** list = nullptr;
  int n = 0;
  // A positive result counts characters that could not be converted, with the text still usable;
  // only negative values are errors.
  if (Xutf8TextPropertyToTextList(dpy_, &tp, &list, &n) >= Success && n > 0) out = list[0];
  if (list) XFreeStringList(list);
  XFree(tp.value);
  return out;
}

std::string XSession::net_title(Window w) {
  Atom type;
  int format;
  unsigned long n, after;
  unsigned char* data = nullptr;
  std::string out;
  // The length is in 32-bit units, so at most 4096 bytes are read. A missing property or one of
  // another type leaves the result empty.
  if (XGetWindowProperty(dpy_, w, net_name_, 0, 1024, False, utf8_, &type, &format, &n, &after,
                         &data) == Success && data && format == 8)
    out.assign(reinterpret_cast<char*>(data), n);
  if (data) XFree(data);
  return out;
}

std::string XSession::wm_class(Window w) {
  XClassHint h{};
  if (!XGetClassHint(dpy_, w, &h)) return "(none)";
  std::string out = std::string(h.res_name ? h.res_name : "") + "/" + (h.res_class ? h.res_class : "");
  XFree(h.res_name);
  XFree(h.res_class);
  return out;
}
