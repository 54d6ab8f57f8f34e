// A form's frame settings for the X11 window manager: a fixed size as equal
// least and greatest sizes in WM_NORMAL_HINTS, the buttons and actions in
// _MOTIF_WM_HINTS, which is what window managers read from a client for them
// (_NET_WM_ALLOWED_ACTIONS is the window manager's own answer, never set by a
// client). Whether the window manager follows them is its choice.
#include "forms/input.h"
#include "forms/x11/x11_platform.h"

namespace forms::x11 {
namespace {

// _MOTIF_WM_HINTS: five 32-bit items, of which the first three are used:
// which of the next two are given, the actions allowed, the decorations.
constexpr long kHintFunctions = 1, kHintDecorations = 2;
constexpr long kFuncResize = 2, kFuncMove = 4, kFuncMinimize = 8, kFuncMaximize = 16, kFuncClose = 32;
constexpr long kDecorBorder = 2, kDecorResizeHandles = 4, kDecorTitle = 8, kDecorMenu = 16,
               kDecorMinimize = 32, kDecorMaximize = 64;

// Closing stays allowed without biSystemMenu: a window manager that forbids it
// also takes Alt+F4, and the window could not be closed at all. Window
// managers do not maximize a window of one size.
constexpr TFrameAbilities kFrame{.noClose = false, .maximizeFixed = false};

}  // namespace

void X11Window::LimitSize(XSizeHints& size, int width, int height) const {
  if (sizeable_) return;
  size.flags |= PMinSize | PMaxSize;
  size.min_width = size.max_width = width;
  size.min_height = size.max_height = height;
}

void X11Window::SetFrame(const TWindowParams& params) {
  // The designed frame (resizable, every button) is what a window without the
  // property gets: it is left unset.
  const bool maximize = params.maximize && params.sizeable;
  if (!params.sizeable || !params.systemMenu || !params.minimize || !maximize) {
    const long functions = kFuncMove | kFuncClose | (params.sizeable ? kFuncResize : 0) |
                           (params.minimize ? kFuncMinimize : 0) | (maximize ? kFuncMaximize : 0);
    const long decorations = kDecorBorder | kDecorTitle | (params.sizeable ? kDecorResizeHandles : 0) |
                             (params.systemMenu ? kDecorMenu : 0) | (params.minimize ? kDecorMinimize : 0) |
                             (maximize ? kDecorMaximize : 0);
    const long hints[5] = {kHintFunctions | kHintDecorations, functions, decorations, 0, 0};
    const Atom type = platform_.atom(X11Platform::MOTIF_WM_HINTS);
    XChangeProperty(platform_.dpy_, window_, type, type, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(hints), 5);
  }
  InputFrameMade(form_, kFrame);
}

}  // namespace forms::x11
