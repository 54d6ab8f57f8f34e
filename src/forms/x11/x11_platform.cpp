// The X11 connection, the screen's density, and the event loop.
#include "forms/x11/x11_platform.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "forms/errors.h"
#include "forms/input.h"
#include "forms/messages.h"
#include "forms/unix/load_library.h"
#include "forms/unix/start_deadline.h"
#include "forms/xkeys/keysyms.h"

namespace forms::x11 {
namespace {

// The density the desktop publishes as Xft.dpi in `resources` (the
// RESOURCE_MANAGER property's text); 96 where it publishes none.
int ReadPixelsPerInch(const char* resources) {
  int ppi = 96;
  if (!resources) return ppi;
  XrmInitialize();
  XrmDatabase db = XrmGetStringDatabase(resources);
  char* type = nullptr;
  XrmValue value{};
  if (db && XrmGetResource(db, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr) {
    char* end = nullptr;
    const double dpi = std::strtod(value.addr, &end);
    // Positive, so adding a half and truncating rounds as lround does, and
    // the program needs nothing of libm.
    if (end != value.addr && dpi >= 1 && dpi <= 10000) ppi = int(dpi + 0.5);
  }
  if (db) XrmDestroyDatabase(db);
  return ppi;
}

// The line the exit handler writes, made while allocating is still safe.
char lostMessage[512];
std::size_t lostLength = 0;

// `line` into `buffer`, cut to fit; its length.
std::size_t Keep(const std::string& line, char (&buffer)[512]) {
  const std::size_t n = std::min(line.size(), sizeof buffer - 1);
  line.copy(buffer, n);
  buffer[n] = '\0';
  return n;
}

// The modifier bit that NumLock sets; 0 if no key sets one.
unsigned NumLockMask(Display* dpy) {
  unsigned mask = 0;
  const KeyCode numLock = XKeysymToKeycode(dpy, XK_Num_Lock);
  XModifierKeymap* map = XGetModifierMapping(dpy);
  if (!map) return 0;
  for (int m = 0; m < 8; ++m)
    for (int k = 0; k < map->max_keypermod; ++k)
      if (numLock != 0 && map->modifiermap[m * map->max_keypermod + k] == numLock) mask |= 1u << m;
  XFreeModifiermap(map);
  return mask;
}

// Protocol errors (a request about a window that is already gone, say) are
// not fatal to a game that only draws: ignore them rather than exit.
int IgnoreProtocolError(Display*, XErrorEvent*) { return 0; }
// The message comes from the exit handler, which ends the program.
int QuietIOError(Display*) { return 0; }

}  // namespace

X11Platform::X11Platform() {
  StartWaitsFor("loading libX11 does not finish");
  if (!LoadXlib()) {
    const char* name = std::getenv("DISPLAY");
    throw ENoDisplay("cannot open an X display: " + LoadFailureReason(), name ? name : "");
  }
  // A peer that accepts the connection and never answers (a hung tunnel)
  // would keep Xlib waiting for ever: the start's deadline ends the program.
  const char* displayName = XDisplayName(nullptr);
  const std::string name = displayName ? displayName : "";
  // Xlib reads the server's resource database (RESOURCE_MANAGER) while it
  // connects, into memory of its size, however large the desktop made it.
  StartWaitsFor("the X display " + Quoted(name) + " does not answer",
                "the X display " + Quoted(name) + " is still sending its resource database");
  dpy_ = XOpenDisplay(nullptr);
  StartWaitsFor("the X display " + Quoted(name) + " does not answer");
  if (!dpy_) throw ENoDisplay("cannot open the X display " + Quoted(name) + " (is DISPLAY set?)", name);
  XSetErrorHandler(IgnoreProtocolError);
  XSetIOErrorHandler(QuietIOError);
  lostLength = Keep(ProgramLine("lost the connection to the X server"), lostMessage);
  XSetIOErrorExitHandler(dpy_, OnConnectionLost, nullptr);

  if (!ChoosePixelFormat(dpy_, format_)) {
    XCloseDisplay(dpy_);
    dpy_ = nullptr;
    throw EPlatformError("the X display needs a TrueColor visual of 15 bits or more");
  }
  char* names[kAtomCount] = {const_cast<char*>("WM_PROTOCOLS"),      const_cast<char*>("WM_DELETE_WINDOW"),
                             const_cast<char*>("_NET_WM_PING"),      const_cast<char*>("_NET_WM_NAME"),
                             const_cast<char*>("_NET_WM_ICON_NAME"), const_cast<char*>("_NET_WM_ICON"),
                             const_cast<char*>("_NET_WM_PID"),       const_cast<char*>("UTF8_STRING"),
                             const_cast<char*>("_MOTIF_WM_HINTS"),   const_cast<char*>("_FORMS_FRAME_SHOWN")};
  XInternAtoms(dpy_, names, kAtomCount, False, atoms_);
  ppi_ = ReadPixelsPerInch(XResourceManagerString(dpy_));
  // A desktop that changes its density publishes a new Xft.dpi on the root.
  XSelectInput(dpy_, DefaultRootWindow(dpy_), PropertyChangeMask);
  // Only KeyPress is selected: a held key's repeats are one key-down each
  // whether the server sends them in press/release pairs or not, so no round
  // trip is spent asking for detectable auto-repeat.
}

X11Platform::~X11Platform() {
  if (!dpy_) return;
  if (format_.colormap) XFreeColormap(dpy_, format_.colormap);
  XCloseDisplay(dpy_);
}

void X11Platform::OnConnectionLost(Display*, void*) {
  // The program ends here, not in its loop: after a loss Xlib can spin
  // forever inside a request it was writing (a large property, say), so
  // returning is not safe. No Xlib call, no allocation: a message and out.
  [[maybe_unused]] const auto written = write(STDERR_FILENO, lostMessage, lostLength);
  _exit(1);
}

X11Window* X11Platform::Find(Window w) const { return FindWindow<X11Window>(w); }

void X11Platform::Pump(bool block) {
  bool dispatched = false;
  for (;;) {
    while (XPending(dpy_) > 0) {
      XEvent ev;
      XNextEvent(dpy_, &ev);
      Dispatch(ev);
      dispatched = true;
    }
    PaintRequested();
    XFlush(dpy_);
    if (dispatched || !block) return;
    // Any reply read while painting brings the events before it into Xlib's
    // queue, and those do not make the connection readable.
    if (XEventsQueued(dpy_, QueuedAlready) > 0) continue;
    pollfd p{ConnectionNumber(dpy_), POLLIN, 0};
    while (poll(&p, 1, -1) < 0 && errno == EINTR) {
    }
  }
}

void X11Platform::Dispatch(XEvent& ev) {
  using Handler = void (X11Platform::*)(XEvent&);
  static constexpr std::array<Handler, LASTEvent> handlers = [] {
    std::array<Handler, LASTEvent> h{};
    h[KeyPress] = &X11Platform::OnKeyPress;
    h[Expose] = &X11Platform::OnExpose;
    h[DestroyNotify] = &X11Platform::OnDestroy;
    h[ConfigureNotify] = &X11Platform::OnConfigure;
    h[ClientMessage] = &X11Platform::OnClientMessage;
    h[MappingNotify] = &X11Platform::OnMapping;
    h[PropertyNotify] = &X11Platform::OnProperty;
    return h;
  }();
  if (ev.type >= 0 && ev.type < LASTEvent && handlers[ev.type]) (this->*handlers[ev.type])(ev);
}

void X11Platform::OnKeyPress(XEvent& ev) {
  X11Window* w = Find(ev.xkey.window);
  if (!w) return;
  // The keysym as the event's modifiers select it: with NumLock off the
  // keypad's 8 is KP_Up, an arrow key, and with NumLock on it is a digit.
  KeySym sym = NoSymbol;
  unsigned int consumed = 0;
  XkbLookupKeySym(dpy_, KeyCode(ev.xkey.keycode), ev.xkey.state, &consumed, &sym);
  // With NumLock off a keypad key is its arrow, Home, End... whatever else
  // is held, as on the desktop. Without XKB (an untrusted ssh -X, say) the
  // core rules would let Shift pick the digit.
  if (IsKeypadKey(sym)) {
    // NumLock's bit is asked for at the first keypad key, not at start-up:
    // it costs the server's keyboard and modifier maps.
    if (!numLockMask_) numLockMask_ = NumLockMask(dpy_);
    if (!(ev.xkey.state & *numLockMask_))
      XkbLookupKeySym(dpy_, KeyCode(ev.xkey.keycode), ev.xkey.state & ~(ShiftMask | LockMask), &consumed,
                      &sym);
  }
  const Word key = KeysymToVirtualKey(std::uint32_t(sym));  // keysyms have 29 bits
  if (key == 0) return;
  TShiftState shift;
  if (ev.xkey.state & ShiftMask) shift = shift | ssShift;
  if (ev.xkey.state & ControlMask) shift = shift | ssCtrl;
  if (ev.xkey.state & Mod1Mask) shift = shift | ssAlt;
  InputKeyDown(w->form_, key, shift);
}

void X11Platform::OnExpose(XEvent& ev) {
  // The server has filled the area with the window's background pixel,
  // which is the form's colour, before telling us.
  if (X11Window* w = Find(ev.xexpose.window))
    InputExpose(w->form_,
                {ev.xexpose.x, ev.xexpose.y, std::int64_t(ev.xexpose.x) + ev.xexpose.width,
                 std::int64_t(ev.xexpose.y) + ev.xexpose.height},
                true);
}

void X11Platform::OnConfigure(XEvent& ev) {
  X11Window* w = Find(ev.xconfigure.window);
  if (!w || (ev.xconfigure.width == w->width_ && ev.xconfigure.height == w->height_)) return;
  w->width_ = ev.xconfigure.width;
  w->height_ = ev.xconfigure.height;
  InputResize(w->form_, w->width_, w->height_);
}

void X11Platform::OnClientMessage(XEvent& ev) {
  X11Window* w = Find(ev.xclient.window);
  if (!w) return;
  if (ev.xclient.message_type == atom(FRAME_SHOWN)) {
    w->OnFirstFrameShown();
    return;
  }
  if (ev.xclient.message_type != atom(WM_PROTOCOLS) || ev.xclient.format != 32) return;
  const Atom protocol = Atom(ev.xclient.data.l[0]);
  if (protocol == atom(WM_DELETE_WINDOW)) {
    InputCloseRequest(w->form_);
  } else if (protocol == atom(NET_WM_PING)) {
    XEvent reply = ev;
    reply.xclient.window = DefaultRootWindow(dpy_);
    XSendEvent(dpy_, reply.xclient.window, False, SubstructureNotifyMask | SubstructureRedirectMask, &reply);
  }
}

void X11Platform::OnDestroy(XEvent& ev) {
  // Destroyed by another client: nothing is left to show, and the user did
  // not close it, so the program ends as on a failure. Only the server says
  // so: another client can send any event (XSendEvent), the window still there.
  if (ev.xany.send_event) return;
  if (X11Window* w = Find(ev.xdestroywindow.window); w && ev.xdestroywindow.event == w->window_) {
    w->destroyed_ = true;
    throw EPlatformError("the window was destroyed by another program");
  }
}

void X11Platform::OnProperty(XEvent& ev) {
  if (ev.xproperty.window != DefaultRootWindow(dpy_) || ev.xproperty.atom != XA_RESOURCE_MANAGER) return;
  // Xlib keeps the text it read at connecting: the property is read anew.
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* text = nullptr;
  int ppi = 96;
  if (XGetWindowProperty(dpy_, DefaultRootWindow(dpy_), XA_RESOURCE_MANAGER, 0, 1 << 20, False, XA_STRING,
                         &type, &format, &count, &after, &text) == Success &&
      text && format == 8)
    ppi = ReadPixelsPerInch(reinterpret_cast<const char*>(text));
  if (text) XFree(text);
  if (ppi == ppi_) return;
  ppi_ = ppi;
  for (const TOpenWindow& o : Windows()) static_cast<X11Window*>(o.window)->Rescale();
}

void X11Platform::OnMapping(XEvent& ev) {
  if (ev.xmapping.request == MappingPointer) return;
  XRefreshKeyboardMapping(&ev.xmapping);
  numLockMask_.reset();  // asked for again at the next keypad key
}

}  // namespace forms::x11
