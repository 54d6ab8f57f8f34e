// The Xlib functions the X11 backend calls, as pointers filled by dlopen when
// the program runs on X11: the program links no X library, so a Wayland run
// maps nothing of them. The names below stand for the pointers, so the code
// reads as if linked. Include this before any other X header.
#pragma once
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>

// clang-format off
#define FORMS_XLIB_FUNCTIONS(X)                                                                 \
  X(XAllocClassHint) X(XAllocSizeHints) X(XAllocWMHints) X(XChangeProperty) X(XCloseDisplay)    \
  X(XCreateColormap) X(XCreateGC) X(XCreateWindow) X(XDestroyWindow) X(XDisplayName)            \
  X(XEventsQueued) X(XExtendedMaxRequestSize) X(XFlush) X(XFree) X(XFreeColormap) X(XFreeGC)    \
  X(XGetWindowProperty) X(XResizeWindow) X(XSelectInput)                                        \
  X(XFreeModifiermap) X(XGetModifierMapping) X(XInitImage) X(XInternAtoms) X(XKeysymToKeycode)  \
  X(XListPixmapFormats) X(XMapWindow) X(XMatchVisualInfo) X(XMaxRequestSize) X(XNextEvent)      \
  X(XOpenDisplay) X(XPending) X(XPutImage) X(XRefreshKeyboardMapping) X(XResourceManagerString) \
  X(XSendEvent) X(XSetClassHint) X(XSetErrorHandler) X(XSetIOErrorExitHandler)                  \
  X(XSetIOErrorHandler) X(XSetWMClientMachine) X(XSetWMHints) X(XSetWMNormalHints)              \
  X(XSetWMProtocols) X(XkbLookupKeySym) X(XrmDestroyDatabase) X(XrmGetResource)                 \
  X(XrmGetStringDatabase) X(XrmInitialize)
// clang-format on

namespace forms::x11 {

// Holds one pointer per name in the list above. Each takes its type from the X header's own
// declaration through decltype, so a call through it is checked against the real signature.
struct TXlibApi {
// The trailing underscore makes the member a different token from the function's name, so the
// defines below leave it alone. The struct has to come before them: after them, ::fn would itself
// be replaced by a pointer's name.
#define FORMS_XLIB_MEMBER(fn) decltype(&::fn) fn##_ = nullptr;
  // A new function needs two entries, here in the list and a define below. Without the define, its
  // plain name would refer to a libX11 symbol the program doesn't link; without the list entry,
  // the define would name a member that doesn't exist.
  FORMS_XLIB_FUNCTIONS(FORMS_XLIB_MEMBER)
#undef FORMS_XLIB_MEMBER
};
// Its pointers start out null, so LoadXlib must have returned true before any Xlib name is called.
extern TXlibApi xlib;

// Loads libX11, once; false if it is missing or lacks a function.
bool LoadXlib();

}  // namespace forms::x11

// Each name stands for its pointer.
#define XAllocClassHint forms::x11::xlib.XAllocClassHint_
// These macros take no parameters, so only the name is replaced and the arguments stay as written:
// XAllocSizeHints() becomes forms::x11::xlib.XAllocSizeHints_().
#define XAllocSizeHints forms::x11::xlib.XAllocSizeHints_
#define XAllocWMHints forms::x11::xlib.XAllocWMHints_
#define XChangeProperty forms::x11::xlib.XChangeProperty_
#define XCloseDisplay forms::x11::xlib.XCloseDisplay_
#define XCreateColormap forms::x11::xlib.XCreateColormap_
#define XCreateGC forms::x11::xlib.XCreateGC_
#define XCreateWindow forms::x11::xlib.XCreateWindow_
#define XDestroyWindow forms::x11::xlib.XDestroyWindow_
#define XDisplayName forms::x11::xlib.XDisplayName_
#define XEventsQueued forms::x11::xlib.XEventsQueued_
#define XExtendedMaxRequestSize forms::x11::xlib.XExtendedMaxRequestSize_
#define XFlush forms::x11::xlib.XFlush_
// The preprocessor replaces whole tokens only, so this one doesn't touch XFreeGC or XFreeColormap.
#define XFree forms::x11::xlib.XFree_
#define XFreeColormap forms::x11::xlib.XFreeColormap_
#define XFreeGC forms::x11::xlib.XFreeGC_
#define XFreeModifiermap forms::x11::xlib.XFreeModifiermap_
#define XGetModifierMapping forms::x11::xlib.XGetModifierMapping_
#define XInitImage forms::x11::xlib.XInitImage_
#define XInternAtoms forms::x11::xlib.XInternAtoms_
#define XKeysymToKeycode forms::x11::xlib.XKeysymToKeycode_
#define XListPixmapFormats forms::x11::xlib.XListPixmapFormats_
#define XMapWindow forms::x11::xlib.XMapWindow_
#define XMatchVisualInfo forms::x11::xlib.XMatchVisualInfo_
#define XMaxRequestSize forms::x11::xlib.XMaxRequestSize_
#define XNextEvent forms::x11::xlib.XNextEvent_
#define XOpenDisplay forms::x11::xlib.XOpenDisplay_
#define XPending forms::x11::xlib.XPending_
#define XPutImage forms::x11::xlib.XPutImage_
#define XRefreshKeyboardMapping forms::x11::xlib.XRefreshKeyboardMapping_
#define XResourceManagerString forms::x11::xlib.XResourceManagerString_
#define XSendEvent forms::x11::xlib.XSendEvent_
#define XSetClassHint forms::x11::xlib.XSetClassHint_
#define XSetErrorHandler forms::x11::xlib.XSetErrorHandler_
// A later addition to libX11 than its neighbours: a library too old to have it makes LoadXlib
// return false.
#define XSetIOErrorExitHandler forms::x11::xlib.XSetIOErrorExitHandler_
#define XSetIOErrorHandler forms::x11::xlib.XSetIOErrorHandler_
#define XSetWMClientMachine forms::x11::xlib.XSetWMClientMachine_
#define XSetWMHints forms::x11::xlib.XSetWMHints_
#define XSetWMNormalHints forms::x11::xlib.XSetWMNormalHints_
#define XSetWMProtocols forms::x11::xlib.XSetWMProtocols_
#define XGetWindowProperty forms::x11::xlib.XGetWindowProperty_
#define XResizeWindow forms::x11::xlib.XResizeWindow_
#define XSelectInput forms::x11::xlib.XSelectInput_
// The Xkb and Xrm functions are exported by libX11 itself, so they need no second library.
#define XkbLookupKeySym forms::x11::xlib.XkbLookupKeySym_
#define XrmDestroyDatabase forms::x11::xlib.XrmDestroyDatabase_
#define XrmGetResource forms::x11::xlib.XrmGetResource_
#define XrmGetStringDatabase forms::x11::xlib.XrmGetStringDatabase_
#define XrmInitialize forms::x11::xlib.XrmInitialize_
