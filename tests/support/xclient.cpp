// Windows, keys, pixels and properties of another program, over Xlib and XTest.
#include "support/xclient.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <stdexcept>

#include "support/wait.h"

namespace xtest {

// A window is found by its WM_CLASS instance, then given input or read, all over the connection
// the caller passes in. WaitForWindow polls FindWindow, which tests a window before its children
// and also goes down through windows that do not match. Keys made by XTest reach whichever window
// has the focus, so Focus comes before TypeKeys and TapKeyCode. The property readers copy what
// Xlib returns into strings and vectors and free Xlib's memory before they return.
Window FindWindow(Display* dpy, Window w, const std::string& instance, bool viewable) {
  XClassHint hint{};
  if (XGetClassHint(dpy, w, &hint)) {
    bool match = hint.res_name && instance == hint.res_name;
    XFree(hint.res_name);
    XFree(hint.res_class);
    XWindowAttributes a;
    if (match && viewable) match = XGetWindowAttributes(dpy, w, &a) && a.map_state == IsViewable;
    if (match) return w;
  }
  Window rootRet, parent, *children = nullptr;
  unsigned n = 0;
  Window found = 0;
  if (XQueryTree(dpy, w, &rootRet, &parent, &children, &n)) {
    // XQueryTree lists children from the bottom of the stack up, so among matching siblings the
    // lowest wins.
    for (unsigned i = 0; i < n && !found; ++i) found = FindWindow(dpy, children[i], instance, viewable);
    if (children) XFree(children);
  }
  return found;
}

Window WaitForWindow(Display* dpy, const std::string& instance, std::chrono::milliseconds timeout) {
  Window w = 0;
  WaitFor([&] { return (w = FindWindow(dpy, DefaultRootWindow(dpy), instance, true)) != 0; }, timeout);
  return w;
}

void Focus(Display* dpy, Window w) {
  XSetInputFocus(dpy, w, RevertToParent, CurrentTime);
  XSync(dpy, False);
}

// All names become keycodes before the first event is sent, so one without a key throws while no
// modifier is down. Keys a, b with Control_L and times = 2 give a, b, a, b under a single press of
// Control_L.
void TypeKeys(Display* dpy, const std::vector<std::string>& keysyms, const std::vector<std::string>& modifiers,
              int times) {
  auto code = [dpy](const std::string& name) {
    const unsigned c = XKeysymToKeycode(dpy, XStringToKeysym(name.c_str()));
    if (c == 0) throw std::runtime_error("no key for " + name);
    return c;
  };
  std::vector<unsigned> mods, keys;
  for (const auto& m : modifiers) mods.push_back(code(m));
  for (const auto& k : keysyms) keys.push_back(code(k));
  for (unsigned m : mods) XTestFakeKeyEvent(dpy, m, True, 0);
  for (int i = 0; i < times; ++i)
    for (unsigned k : keys) {
      XTestFakeKeyEvent(dpy, k, True, 0);
      XTestFakeKeyEvent(dpy, k, False, 0);
    }
  for (auto m = mods.rbegin(); m != mods.rend(); ++m) XTestFakeKeyEvent(dpy, *m, False, 0);
  XSync(dpy, False);
}

// The code goes out as given, with no look into the keyboard map, so a key without a keysym can be
// pressed too.
void TapKeyCode(Display* dpy, unsigned keycode, int times) {
  for (int i = 0; i < times; ++i) {
    XTestFakeKeyEvent(dpy, keycode, True, 0);
    XTestFakeKeyEvent(dpy, keycode, False, 0);
  }
  XSync(dpy, False);
}

Image Grab(Display* dpy, Window w) {
  XWindowAttributes a;
  if (!XGetWindowAttributes(dpy, w, &a)) return {};
  Image img{a.width, a.height, {}};
  XImage* xi = XGetImage(dpy, w, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
  // Here the image keeps the window's size but has no pixels; test `pixels`, not the width, for
  // failure.
  if (!xi) return img;
  img.pixels.resize(std::size_t(a.width) * a.height);
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) img.pixels[std::size_t(y) * a.width + x] = XGetPixel(xi, x, y) & 0xFFFFFF;
  XDestroyImage(xi);
  return img;
}

std::string TextProperty(Display* dpy, Window w, const char* name, const char* type) {
  Atom actual;
  int format;
  unsigned long n, after;
  unsigned char* data = nullptr;
  // The length counts 32-bit units, so 1 << 20 allows 4 MiB of text.
  XGetWindowProperty(dpy, w, XInternAtom(dpy, name, False), 0, 1 << 20, False, XInternAtom(dpy, type, False),
                     &actual, &format, &n, &after, &data);
  std::string s = data && format == 8 ? std::string(reinterpret_cast<char*>(data), n) : std::string();
  if (data) XFree(data);
  return s;
}

namespace {
std::vector<long> Property32(Display* dpy, Window w, const char* name, Atom type) {
  Atom actual;
  int format;
  unsigned long n, after;
  unsigned char* data = nullptr;
  XGetWindowProperty(dpy, w, XInternAtom(dpy, name, False), 0, 1 << 24, False, type, &actual, &format, &n,
                     &after, &data);
  std::vector<long> v;
  // Xlib hands out 32-bit items as longs, 8 bytes each on 64-bit Linux, so the array must be read
  // as long and not as a 32-bit type.
  if (data && format == 32) v.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + n);
  if (data) XFree(data);
  return v;
}
}  // namespace

std::vector<long> CardinalProperty(Display* dpy, Window w, const char* name) {
  return Property32(dpy, w, name, XA_CARDINAL);
}

std::vector<long> LongProperty(Display* dpy, Window w, const char* name) {
  return Property32(dpy, w, name, AnyPropertyType);
}

std::string WindowName(Display* dpy, Window w) {
  XTextProperty tp{};
  std::string out;
  if (!XGetWMName(dpy, w, &tp)) return out;
  char** list = nullptr;
  int n = 0;
  // A positive result counts characters that could not be converted and still comes with a list;
  // only negative ones are errors.
  if (Xutf8TextPropertyToTextList(dpy, &tp, &list, &n) >= Success && n > 0) out = list[0];
  if (list) XFreeStringList(list);
  XFree(tp.value);
  return out;
}

std::string WindowClass(Display* dpy, Window w) {
  XClassHint h{};
  if (!XGetClassHint(dpy, w, &h)) return "(none)";
  std::string out = std::string(h.res_name ? h.res_name : "") + "/" + (h.res_class ? h.res_class : "");
  XFree(h.res_name);
  XFree(h.res_class);
  return out;
}

}  // namespace xtest
