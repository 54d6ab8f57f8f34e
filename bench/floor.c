// The X11 floor: the game's job in plain C on bare Xlib and libjpeg, the least that job can cost.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include "floor_sprite.h"
#include "layout.h"

typedef struct {
  Display* d;
  Window win;
  Atom protocols, delete_window;
  GC gc;
  Pixmap sprite;
  int x, y;              // where the keys have put the sprite
  int drawn_x, drawn_y;  // where the window shows it
  // The core keyboard map, fetched once the first frame is out.
  KeySym* keysyms;
  int min_keycode, max_keycode, per_keycode;
  unsigned numlock;  // the modifier bit that holds Num_Lock, 0 if none does
} Floor;

static int imin(int a, int b) { return a < b ? a : b; }
static int imax(int a, int b) { return a > b ? a : b; }

// Places an 8-bit channel value into a TrueColor visual's mask.
static unsigned long channel(unsigned v, unsigned long mask) {
  int shift = __builtin_ctzl(mask), bits = __builtin_popcountl(mask);
  return (unsigned long)(bits >= 8 ? v << (bits - 8) : v >> (8 - bits)) << shift;
}

// The sprite's shown square as a server pixmap, so each move is a copy inside the server.
static void load_sprite(Floor* f) {
  uint32_t* rgb = floor_sprite("floor");
  int s = DefaultScreen(f->d), depth = DefaultDepth(f->d, s);
  Visual* vis = DefaultVisual(f->d, s);
  XImage* img =
      XCreateImage(f->d, vis, (unsigned)depth, ZPixmap, 0, NULL, (unsigned)kShown, (unsigned)kShown, 32, 0);
  img->data = calloc((size_t)img->bytes_per_line, (size_t)kShown);
  if (!img->data) {
    fputs("floor: out of memory\n", stderr);
    exit(1);
  }
  for (int y = 0; y < kShown; ++y)
    for (int x = 0; x < kShown; ++x) {
      const uint32_t p = rgb[y * kShown + x];
      XPutPixel(img, x, y,
                channel(p >> 16, vis->red_mask) | channel(p >> 8 & 0xff, vis->green_mask) |
                    channel(p & 0xff, vis->blue_mask));
    }
  free(rgb);

  XGCValues gv;
  gv.foreground = WhitePixel(f->d, s);
  gv.graphics_exposures = False;  // copies from a pixmap never need NoExpose events
  f->gc = XCreateGC(f->d, f->win, GCForeground | GCGraphicsExposures, &gv);
  f->sprite = XCreatePixmap(f->d, f->win, (unsigned)kShown, (unsigned)kShown, (unsigned)depth);
  XPutImage(f->d, f->sprite, f->gc, img, 0, 0, 0, 0, (unsigned)kShown, (unsigned)kShown);
  XDestroyImage(img);  // frees the data too
}

static void open_window(Floor* f) {
  Display* d = f->d;
  int s = DefaultScreen(d);
  XSetWindowAttributes wa = {0};
  wa.background_pixel = WhitePixel(d, s);  // the server paints exposed parts white by itself
  wa.event_mask = ExposureMask | KeyPressMask;
  f->win = XCreateWindow(d, RootWindow(d, s), 0, 0, (unsigned)kClientW, (unsigned)kClientH, 0, CopyFromParent,
                         InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &wa);
  char* names[] = {"WM_PROTOCOLS", "WM_DELETE_WINDOW", "_NET_WM_NAME", "UTF8_STRING"};
  Atom atoms[4];
  XInternAtoms(d, names, 4, False, atoms);  // one round trip for all four
  f->protocols = atoms[0];
  f->delete_window = atoms[1];
  const unsigned char* title = (const unsigned char*)kTitle;
  XChangeProperty(d, f->win, XA_WM_NAME, atoms[3], 8, PropModeReplace, title, sizeof kTitle - 1);
  XChangeProperty(d, f->win, atoms[2], atoms[3], 8, PropModeReplace, title, sizeof kTitle - 1);
  XClassHint cls = {"floor", "Floor"};
  XSetClassHint(d, f->win, &cls);
  XChangeProperty(d, f->win, f->protocols, XA_ATOM, 32, PropModeReplace, (unsigned char*)&f->delete_window,
                  1);
  XMapWindow(d, f->win);
  XFlush(d);  // let the server map the window while the picture is decoded
}

// The core protocol's map: a round trip each for the keysyms and the modifiers.
static void load_keymap(Floor* f) {
  XFree(f->keysyms);
  XDisplayKeycodes(f->d, &f->min_keycode, &f->max_keycode);
  f->keysyms = XGetKeyboardMapping(f->d, (KeyCode)f->min_keycode, f->max_keycode - f->min_keycode + 1,
                                   &f->per_keycode);
  f->numlock = 0;
  XModifierKeymap* mods = XGetModifierMapping(f->d);
  for (int m = 0; m < 8; ++m)
    for (int i = 0; i < mods->max_keypermod; ++i) {
      KeyCode k = mods->modifiermap[m * mods->max_keypermod + i];
      for (int c = 0; k && f->keysyms && c < f->per_keycode; ++c)
        if (f->keysyms[(k - f->min_keycode) * f->per_keycode + c] == XK_Num_Lock) f->numlock = 1u << m;
    }
  XFreeModifiermap(mods);
}

// The core protocol's rule for the first group: a keypad key's second keysym
// while NumLock is on, unless Shift is held too; otherwise the first.
static KeySym lookup(Floor* f, const XKeyEvent* e) {
  if (!f->keysyms) load_keymap(f);
  if (!f->keysyms || (int)e->keycode < f->min_keycode || (int)e->keycode > f->max_keycode) return NoSymbol;
  const KeySym* k = f->keysyms + ((int)e->keycode - f->min_keycode) * f->per_keycode;
  if (f->per_keycode > 1 && (e->state & f->numlock) && IsKeypadKey(k[1]) && !(e->state & ShiftMask))
    return k[1];
  return k[0];
}

static void draw_sprite(Floor* f, int sx, int sy, int w, int h) {
  XCopyArea(f->d, f->sprite, f->win, f->gc, sx, sy, (unsigned)w, (unsigned)h, f->drawn_x + sx,
            f->drawn_y + sy);
}

// Whitens what the old square showed and the new one does not cover, then copies the sprite.
static void paint(Floor* f) {
  int dx = f->x - f->drawn_x, dy = f->y - f->drawn_y, adx = abs(dx), ady = abs(dy);
  XRectangle strips[2];
  int n = 0;
  if (adx >= kShown || ady >= kShown) {
    strips[n++] =
        (XRectangle){(short)f->drawn_x, (short)f->drawn_y, (unsigned short)kShown, (unsigned short)kShown};
  } else {
    if (dy)
      strips[n++] = (XRectangle){(short)f->drawn_x, (short)(dy > 0 ? f->drawn_y : f->y + kShown),
                                 (unsigned short)kShown, (unsigned short)ady};
    if (dx)  // only over the rows both squares share; the band above took the rest
      strips[n++] = (XRectangle){(short)(dx > 0 ? f->drawn_x : f->x + kShown), (short)imax(f->drawn_y, f->y),
                                 (unsigned short)adx, (unsigned short)(kShown - ady)};
  }
  XFillRectangles(f->d, f->win, f->gc, strips, n);
  f->drawn_x = f->x;
  f->drawn_y = f->y;
  draw_sprite(f, 0, 0, kShown, kShown);
}

// Returns 0 when the event ends the program.
static int handle(Floor* f, XEvent* e) {
  switch (e->type) {
    case Expose: {  // the server has whitened the area; put back the sprite's share of it
      const XExposeEvent* x = &e->xexpose;
      int x0 = imax(x->x, f->drawn_x), y0 = imax(x->y, f->drawn_y);
      int x1 = imin(x->x + x->width, f->drawn_x + kShown);
      int y1 = imin(x->y + x->height, f->drawn_y + kShown);
      if (x0 < x1 && y0 < y1) draw_sprite(f, x0 - f->drawn_x, y0 - f->drawn_y, x1 - x0, y1 - y0);
      return 1;
    }
    case KeyPress:
      switch (lookup(f, &e->xkey)) {
        case XK_Left:
        case XK_KP_Left: f->x -= kStep; break;
        case XK_Right:
        case XK_KP_Right: f->x += kStep; break;
        case XK_Up:
        case XK_KP_Up: f->y -= kStep; break;
        case XK_Down:
        case XK_KP_Down: f->y += kStep; break;
        case XK_F4: return !(e->xkey.state & Mod1Mask);
      }
      return 1;
    case MappingNotify:  // sent to every client; the next key fetches the new map
      if (e->xmapping.request != MappingPointer) {
        XFree(f->keysyms);
        f->keysyms = NULL;
      }
      return 1;
    case ClientMessage:
      return !(e->xclient.message_type == f->protocols && (Atom)e->xclient.data.l[0] == f->delete_window);
  }
  return 1;
}

int main(void) {
  Floor f = {0};
  f.d = XOpenDisplay(NULL);
  if (!f.d) {
    fputs("floor: cannot open the display\n", stderr);
    return 1;
  }
  f.x = f.drawn_x = kStartX;
  f.y = f.drawn_y = kStartY;
  open_window(&f);
  load_sprite(&f);
  // Blocks in XNextEvent, handles everything queued, then draws once.
  for (int running = 1; running;) {
    XEvent e;
    XNextEvent(f.d, &e);
    running = handle(&f, &e);
    while (running && XPending(f.d)) {
      XNextEvent(f.d, &e);
      running = handle(&f, &e);
    }
    if (running && (f.x != f.drawn_x || f.y != f.drawn_y)) paint(&f);
    // Fetching the keyboard map once the first frame is out keeps that wait
    // off both the start and the first key.
    if (running && !f.keysyms) {
      XFlush(f.d);
      load_keymap(&f);
    }
  }
  XFree(f.keysyms);
  XFreePixmap(f.d, f.sprite);
  XFreeGC(f.d, f.gc);
  XCloseDisplay(f.d);
  return 0;
}
