// A form's top-level X11 window: its properties for the window manager, its
// icon, and the presenting of composed pixels.
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <unistd.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "forms/errors.h"
#include "forms/forms.h"
#include "forms/input.h"
#include "forms/unix/start_deadline.h"
#include "forms/x11/x11_platform.h"

namespace forms::x11 {

X11Window::X11Window(X11Platform& platform, TForm& form, const TWindowParams& params)
    : platform_(platform),
      form_(form),
      width_(params.clientWidth),
      height_(params.clientHeight),
      sizeable_(params.sizeable) {
  Display* dpy = platform_.dpy_;
  const TPixelFormat& format = platform_.format_;
  XSetWindowAttributes a{};
  a.background_pixel = format.Pixel(params.background);
  a.bit_gravity = NorthWestGravity;  // a resize keeps what is drawn in place
  a.event_mask = KeyPressMask | ExposureMask | StructureNotifyMask;
  unsigned long mask = CWBackPixel | CWBitGravity | CWEventMask;
  if (format.colormap) {
    // A visual other than the root's needs its own colormap and border pixel.
    a.colormap = format.colormap;
    a.border_pixel = 0;
    mask |= CWColormap | CWBorderPixel;
  }
  // Created at 0,0 but placed by the window manager: no position hint is set.
  window_ = XCreateWindow(dpy, DefaultRootWindow(dpy), 0, 0, unsigned(width_), unsigned(height_), 0,
                          format.depth, InputOutput, format.visual, mask, &a);
  gc_ = XCreateGC(dpy, window_, 0, nullptr);
  SetProperties(params);
  platform_.Register(*this, form_);
}

X11Window::~X11Window() {
  platform_.Unregister(*this);
  XFreeGC(platform_.dpy_, gc_);
  if (!destroyed_) XDestroyWindow(platform_.dpy_, window_);
  XFlush(platform_.dpy_);
}

void X11Window::SetProperties(const TWindowParams& params) {
  Display* dpy = platform_.dpy_;
  XSizeHints* size = XAllocSizeHints();
  size->flags = PSize;  // the designed size; no position, and limits only for a fixed frame
  size->width = width_;
  size->height = height_;
  LimitSize(*size, width_, height_);
  XWMHints* wm = XAllocWMHints();
  wm->flags = InputHint | StateHint;
  wm->input = True;
  wm->initial_state = NormalState;
  XClassHint* cls = XAllocClassHint();
  cls->res_name = const_cast<char*>(ProgramIdentity().name.c_str());
  cls->res_class = const_cast<char*>(ProgramIdentity().className.c_str());
  XSetWMNormalHints(dpy, window_, size);
  XSetWMHints(dpy, window_, wm);
  XSetClassHint(dpy, window_, cls);
  XFree(size);
  XFree(wm);
  XFree(cls);
  char host[256] = {};
  if (gethostname(host, sizeof host - 1) == 0 && host[0]) {
    XTextProperty machine{reinterpret_cast<unsigned char*>(host), XA_STRING, 8, std::strlen(host)};
    XSetWMClientMachine(dpy, window_, &machine);
  }

  // The title as UTF-8 in the EWMH properties and in WM_NAME and
  // WM_ICON_NAME alike, which Xlib's text conversions read as they are.
  // (Xlib's own conversion to compound text would first load the locale
  // database at start-up, for text that is UTF-8 already.)
  const auto* caption = reinterpret_cast<const unsigned char*>(params.caption.data());
  for (Atom name : {XA_WM_NAME, XA_WM_ICON_NAME, platform_.atom(X11Platform::NET_WM_NAME),
                    platform_.atom(X11Platform::NET_WM_ICON_NAME)})
    XChangeProperty(dpy, window_, name, platform_.atom(X11Platform::UTF8_STRING), 8, PropModeReplace, caption,
                    int(params.caption.size()));
  const long pid = long(getpid());
  XChangeProperty(dpy, window_, platform_.atom(X11Platform::NET_WM_PID), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&pid), 1);
  Atom protocols[] = {platform_.atom(X11Platform::WM_DELETE_WINDOW),
                      platform_.atom(X11Platform::NET_WM_PING)};
  XSetWMProtocols(dpy, window_, protocols, 2);
  SetFrame(params);
}

void X11Window::Rescale() {
  InputDensity(form_, platform_.ppi_);
  const int width = std::clamp(form_.ClientWidth, 1, kMaxClientSide);
  const int height = std::clamp(form_.ClientHeight, 1, kMaxClientSide);
  if (!sizeable_) {
    XSizeHints* size = XAllocSizeHints();
    LimitSize(*size, width, height);
    XSetWMNormalHints(platform_.dpy_, window_, size);
    XFree(size);
  }
  // The form has its new size already; the server's answer (ConfigureNotify)
  // brings the window's, and exposes what it uncovers.
  XResizeWindow(platform_.dpy_, window_, unsigned(width), unsigned(height));
}

void X11Window::SetIcon() {
  // _NET_WM_ICON as the build converted it from the application icon: width,
  // height, then the ARGB pixels of each image, smallest first, each a 32-bit
  // little-endian word.
  const auto bytes = FindResourceBytes("NET_WM_ICON");
  const std::size_t words = bytes.size() / 4;
  const auto word = [&](std::size_t i) {
    return std::uint32_t(bytes[4 * i]) | std::uint32_t(bytes[4 * i + 1]) << 8 |
           std::uint32_t(bytes[4 * i + 2]) << 16 | std::uint32_t(bytes[4 * i + 3]) << 24;
  };
  // All the sizes need more than a plain request holds; drop the largest
  // images if even BIG-REQUESTS cannot.
  Display* dpy = platform_.dpy_;
  long room = XExtendedMaxRequestSize(dpy);
  if (room == 0) room = XMaxRequestSize(dpy);
  room -= 64;  // the request's own header
  std::size_t used = 0;
  while (used + 2 <= words) {
    const std::uint64_t next = used + 2 + std::uint64_t(word(used)) * word(used + 1);
    if (next > words || next > std::uint64_t(std::max(0L, room))) break;
    used = std::size_t(next);
  }
  if (used == 0) return;
  // Xlib wants format-32 data in C longs.
  std::vector<long> data(used);
  for (std::size_t i = 0; i < used; ++i) data[i] = long(word(i));
  XChangeProperty(dpy, window_, platform_.atom(X11Platform::NET_WM_ICON), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(data.data()), int(data.size()));
}

void X11Window::Show() {
  XMapWindow(platform_.dpy_, window_);
  XFlush(platform_.dpy_);
}

void X11Window::Present(const TRect& area, const std::uint32_t* pixels, int stride) {
  // The forms layer clips every paint to the client area, which fits the
  // protocol's 16-bit coordinates; check it all the same.
  if (area.IsEmpty() || area.Left < 0 || area.Top < 0 || area.Right > SHRT_MAX || area.Bottom > SHRT_MAX)
    return;
  Display* dpy = platform_.dpy_;
  const TPixelFormat& format = platform_.format_;
  XImage image{};
  image.width = int(area.Width());
  image.height = int(area.Height());
  image.format = ZPixmap;
  image.bitmap_unit = 32;
  image.bitmap_bit_order = MSBFirst;
  image.bitmap_pad = 32;
  image.depth = format.depth;
  image.bits_per_pixel = format.bitsPerPixel;
  image.red_mask = format.visual->red_mask;
  image.green_mask = format.visual->green_mask;
  image.blue_mask = format.visual->blue_mask;
  if (format.asIs) {
    // The composed words go out as they are.
    image.data = reinterpret_cast<char*>(const_cast<std::uint32_t*>(pixels));
    image.byte_order = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? LSBFirst : MSBFirst;
    image.bytes_per_line = stride * 4;
  } else {
    format.Convert(pixels, stride, image.width, image.height, converted_, image.bytes_per_line);
    image.data = reinterpret_cast<char*>(converted_.data());
    image.byte_order = LSBFirst;
  }
  if (!XInitImage(&image)) return;
  XPutImage(dpy, window_, gc_, &image, 0, 0, int(area.Left), int(area.Top), unsigned(image.width),
            unsigned(image.height));
}

void X11Window::EndPaint() { XFlush(platform_.dpy_); }

void X11Window::AfterFirstFrame() {
  // The icon follows the first frame, once the server has drawn it: an event
  // sent to ourselves comes back only after the frame's requests are done,
  // so sending every size of the icon never delays what the player sees.
  // Window managers take a new icon at any time.
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = window_;
  ev.xclient.message_type = platform_.atom(X11Platform::FRAME_SHOWN);
  ev.xclient.format = 32;
  XSendEvent(platform_.dpy_, window_, False, NoEventMask, &ev);  // no mask: to the window's creator
  XFlush(platform_.dpy_);
}

void X11Window::OnFirstFrameShown() {
  if (iconSent_) return;
  iconSent_ = true;
  StartDone();
  SetIcon();
  XFlush(platform_.dpy_);
  // Xlib fetches the server's keyboard map at the first key lookup: fetched
  // now, while nothing waits on it, the first key is as quick as any other.
  KeySym sym = NoSymbol;
  unsigned int consumed = 0;
  XkbLookupKeySym(platform_.dpy_, KeyCode(8), 0, &consumed, &sym);  // 8: the lowest key code there is
#ifdef __GLIBC__
  // Start-up is over: the description's and the icon's buffers are freed;
  // hand their pages back instead of keeping them for a game that won't
  // allocate that much again.
  malloc_trim(0);
#endif
}

std::unique_ptr<TPlatformWindow> X11Platform::OpenWindow(TForm& form, const TWindowParams& params) {
  return std::make_unique<X11Window>(*this, form, params);
}

}  // namespace forms::x11
