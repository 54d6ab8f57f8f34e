// What a test does to another program's window over Xlib: find it, give it
// the focus, press keys through XTest, read its pixels and properties.
// Needs the XTEST extension for keys; reads pixels with XGetImage (see
// shm_reader.h for the benchmark's shared-memory reads).
#pragma once
#include <X11/Xlib.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/image.h"

namespace xtest {

// The first window below `top` (itself included, depth first) whose WM_CLASS
// instance is `instance` and that is viewable if `viewable`; 0 if there is
// none. Window managers reparent: the window may lie deeper than the root's
// children. (By class, not by process: a test may start the game through a
// wrapper such as strace, or as Wine.)
Window FindWindow(Display* dpy, Window top, const std::string& instance, bool viewable = true);
// Waits until FindWindow finds a viewable one below the root; 0 if none came.
Window WaitForWindow(Display* dpy, const std::string& instance, std::chrono::milliseconds timeout);

// Gives `w` the keyboard focus, as a window manager would.
void Focus(Display* dpy, Window w);
// Each key of `keysyms` pressed and released in turn, `times` over, with the
// `modifiers` held; returns once the server has them. Throws for a keysym
// that no key of the keyboard makes.
void TypeKeys(Display* dpy, const std::vector<std::string>& keysyms,
              const std::vector<std::string>& modifiers = {}, int times = 1);
// One key, by its code, pressed and released `times` over.
void TapKeyCode(Display* dpy, unsigned keycode, int times = 1);

// The window's contents, 0x00RRGGBB on a 24-bit TrueColor screen; empty if
// they cannot be read.
Image Grab(Display* dpy, Window w);

// A property of 8-bit items of the given type, e.g. UTF8_STRING; "" if absent.
std::string TextProperty(Display* dpy, Window w, const char* name, const char* type);
std::vector<long> CardinalProperty(Display* dpy, Window w, const char* name);
// A property of 32-bit items of any type (_MOTIF_WM_HINTS, a list of atoms); empty if absent.
std::vector<long> LongProperty(Display* dpy, Window w, const char* name);
// WM_NAME converted to UTF-8 from whatever encoding it is in.
std::string WindowName(Display* dpy, Window w);
// WM_CLASS as "instance/class", "(none)" if it is not set.
std::string WindowClass(Display* dpy, Window w);

}  // namespace xtest
