// The floor: the leanest raw-Xlib program that does the game's job, so the
// game's figures can be read against the least the job can cost.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "jpeg_rgb.h"
#include "layout.h"
#include "sprite.h"

namespace {

// Places an 8-bit channel value into a TrueColor visual's mask.
unsigned long channel(unsigned v, unsigned long mask) {
  int shift = __builtin_ctzl(mask), bits = __builtin_popcountl(mask);
  return (bits >= 8 ? v << (bits - 8) : v >> (8 - bits)) << shift;
}

// The parts of the sprite's old square that its new square no longer covers.
int uncovered(Point a, Point b, XRectangle* out) {
  int dx = b.x - a.x, dy = b.y - a.y, adx = std::abs(dx), ady = std::abs(dy);
  if (adx >= kShown || ady >= kShown) {
    out[0] = {short(a.x), short(a.y), kShown, kShown};
    return 1;
  }
  int n = 0;
  if (dy)
    out[n++] = {short(a.x), short(dy > 0 ? a.y : b.y + kShown), kShown, (unsigned short)ady};
  if (dx)  // only over the rows both squares share; the band above took the rest
    out[n++] = {short(dx > 0 ? a.x : b.x + kShown), short(std::max(a.y, b.y)), (unsigned short)adx,
                (unsigned short)(kShown - ady)};
  return n;
}

class Floor {
 public:
  explicit Floor(Display* d) : d_(d) {
    int s = DefaultScreen(d);
    XSetWindowAttributes wa{};
    wa.background_pixel = WhitePixel(d, s);  // the server paints exposed parts white by itself
    wa.event_mask = ExposureMask | KeyPressMask;
    win_ = XCreateWindow(d, RootWindow(d, s), 0, 0, kClientW, kClientH, 0, CopyFromParent, InputOutput,
                         CopyFromParent, CWBackPixel | CWEventMask, &wa);
    const char* names[] = {"WM_PROTOCOLS", "WM_DELETE_WINDOW", "_NET_WM_NAME", "UTF8_STRING"};
    Atom atoms[4];
    XInternAtoms(d, const_cast<char**>(names), 4, False, atoms);  // one round trip for all four
    protocols_ = atoms[0];
    delete_ = atoms[1];
    auto title = reinterpret_cast<const unsigned char*>(kTitle);
    XChangeProperty(d, win_, XA_WM_NAME, atoms[3], 8, PropModeReplace, title, sizeof kTitle - 1);
    XChangeProperty(d, win_, atoms[2], atoms[3], 8, PropModeReplace, title, sizeof kTitle - 1);
    XClassHint cls{const_cast<char*>("floor"), const_cast<char*>("Floor")};
    XSetClassHint(d, win_, &cls);
    XChangeProperty(d, win_, protocols_, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&delete_), 1);
    XkbSetDetectableAutoRepeat(d, True, nullptr);
    XMapWindow(d, win_);
    XFlush(d);  // let the server map the window while the picture is decoded
    load_sprite(s);
  }

  ~Floor() {
    XFreePixmap(d_, pix_);
    XFreeGC(d_, gc_);
  }

  // Blocks in XNextEvent, handles everything queued, then draws once.
  int run() {
    XEvent e;
    for (;;) {
      XNextEvent(d_, &e);
      for (;;) {
        if (!handle(e)) return 0;
        if (!XPending(d_)) break;
        XNextEvent(d_, &e);
      }
      if (pos_ != drawn_) paint();
      if (!keymap_loaded_) load_keymap();
    }
  }

 private:
  void load_sprite(int s) {
    RgbImage pic = decode_jpeg(sprite_jpg, sprite_jpg_size);
    Visual* vis = DefaultVisual(d_, s);
    int depth = DefaultDepth(d_, s);
    XImage* img = XCreateImage(d_, vis, depth, ZPixmap, 0, nullptr, kShown, kShown, 32, 0);
    img->data = static_cast<char*>(std::malloc(std::size_t(img->bytes_per_line) * kShown));
    for (int y = 0; y < kShown; ++y)
      for (int x = 0; x < kShown; ++x) {
        const unsigned char* p = pic.at(x, y);
        XPutPixel(img, x, y,
                  channel(p[0], vis->red_mask) | channel(p[1], vis->green_mask) |
                      channel(p[2], vis->blue_mask));
      }
    XGCValues gv;
    gv.foreground = WhitePixel(d_, s);
    gv.graphics_exposures = False;  // copies from a pixmap never need NoExpose events
    gc_ = XCreateGC(d_, win_, GCForeground | GCGraphicsExposures, &gv);
    // A server-side copy: XCopyArea from it measured a few per cent faster per
    // move than sending the sprite with XPutImage each time.
    pix_ = XCreatePixmap(d_, win_, kShown, kShown, unsigned(depth));
    XPutImage(d_, pix_, gc_, img, 0, 0, 0, 0, kShown, kShown);
    XDestroyImage(img);
  }

  void draw_sprite(int sx, int sy, int w, int h) {
    XCopyArea(d_, pix_, win_, gc_, sx, sy, unsigned(w), unsigned(h), drawn_.x + sx, drawn_.y + sy);
  }

  // Xlib fetches the keyboard map on the first lookup; doing that once the
  // first frame is out keeps the wait off both the start and the first key.
  void load_keymap() {
    XFlush(d_);
    KeySym ks;
    unsigned used;
    XkbLookupKeySym(d_, KeyCode(XkbMinLegalKeyCode), 0, &used, &ks);
    keymap_loaded_ = true;
  }

  bool handle(const XEvent& e) {
    switch (e.type) {
      case Expose: {  // the server has whitened the area; put back the sprite's share of it
        int x0 = std::max(e.xexpose.x, drawn_.x), y0 = std::max(e.xexpose.y, drawn_.y);
        int x1 = std::min(e.xexpose.x + e.xexpose.width, drawn_.x + kShown);
        int y1 = std::min(e.xexpose.y + e.xexpose.height, drawn_.y + kShown);
        if (x0 < x1 && y0 < y1) draw_sprite(x0 - drawn_.x, y0 - drawn_.y, x1 - x0, y1 - y0);
        return true;
      }
      case KeyPress: {
        KeySym ks = NoSymbol;
        unsigned used;
        // Honours NumLock, so the keypad moves only while it is off; unlike
        // XLookupString it reads no locale tables on the first key.
        XkbLookupKeySym(d_, KeyCode(e.xkey.keycode), e.xkey.state, &used, &ks);
        switch (ks) {
          case XK_Left: case XK_KP_Left: pos_.x -= kStep; break;
          case XK_Right: case XK_KP_Right: pos_.x += kStep; break;
          case XK_Up: case XK_KP_Up: pos_.y -= kStep; break;
          case XK_Down: case XK_KP_Down: pos_.y += kStep; break;
          case XK_F4: return !(e.xkey.state & Mod1Mask);
        }
        return true;
      }
      case ClientMessage:
        return !(e.xclient.message_type == protocols_ && Atom(e.xclient.data.l[0]) == delete_);
    }
    return true;
  }

  void paint() {
    XRectangle strips[2];
    int n = uncovered(drawn_, pos_, strips);
    XFillRectangles(d_, win_, gc_, strips, n);
    drawn_ = pos_;
    draw_sprite(0, 0, kShown, kShown);
  }

  Display* d_;
  Window win_;
  Atom protocols_, delete_;
  GC gc_;
  Pixmap pix_;
  Point pos_ = kStart, drawn_ = kStart;
  bool keymap_loaded_ = false;
};

}  // namespace

int main() {
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fputs("floor: cannot open the display\n", stderr);
    return 1;
  }
  int rc = Floor(d).run();
  XCloseDisplay(d);
  return rc;
}
