// The Wayland floor: the game's job in plain C on libwayland-client, xdg-shell, shm buffers,
// libjpeg and xkbcommon, the least that job can cost on Wayland.
#define _GNU_SOURCE  // memfd_create
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include "floor_sprite.h"
#include "layout.h"
#include "xdg-decoration-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

// One of two buffers in one shared memory pool. A compositor may read the buffer it shows until
// a later commit brings another (sway does), so each frame goes into whichever is released.
typedef struct {
  struct wl_buffer* wl;
  uint32_t* pixels;  // kClientW x kClientH, 0x00RRGGBB
  int busy;          // attached and not released yet
  int filled;        // its pixels hold white with the sprite at x, y
  int x, y;
} Buffer;

typedef struct {
  struct wl_compositor* compositor;
  struct wl_shm* shm;
  struct xdg_wm_base* wm_base;
  struct zxdg_decoration_manager_v1* decorations;
  struct wl_seat* seat;
  struct wl_keyboard* keyboard;
  struct xkb_context* xkb;
  struct xkb_keymap* keymap;
  struct xkb_state* keys;

  struct wl_surface* surface;
  Buffer buffers[2];
  uint32_t* sprite;       // the shown square of the picture, kShown x kShown
  int configured, shown;  // shown: a first frame has been committed
  int x, y;               // where the keys have put the sprite
  int drawn_x, drawn_y;   // where the last commit shows it
  int running;
} Floor;

static void fail(const char* what) {
  fprintf(stderr, "wayland_floor: %s\n", what);
  exit(1);
}

static int imin(int a, int b) { return a < b ? a : b; }
static int imax(int a, int b) { return a > b ? a : b; }

// The part of a kShown square at x, y that lies in the client area, or 0 if none does.
static int clip(int x, int y, int* x0, int* y0, int* x1, int* y1) {
  *x0 = imax(x, 0), *y0 = imax(y, 0);
  *x1 = imin(x + kShown, kClientW), *y1 = imin(y + kShown, kClientH);
  return *x0 < *x1 && *y0 < *y1;
}

// Fills a kShown square at x, y with the sprite or with white.
static void put_square(const Floor* f, Buffer* b, int x, int y, int with_sprite) {
  int x0, y0, x1, y1;
  if (!clip(x, y, &x0, &y0, &x1, &y1)) return;
  for (int row = y0; row < y1; ++row) {
    uint32_t* out = b->pixels + (size_t)row * (size_t)kClientW;
    for (int col = x0; col < x1; ++col)
      out[col] = with_sprite ? f->sprite[(row - y) * kShown + (col - x)] : 0xffffff;
  }
}

static void damage_square(const Floor* f, int x, int y) {
  int x0, y0, x1, y1;
  if (clip(x, y, &x0, &y0, &x1, &y1)) wl_surface_damage(f->surface, x0, y0, x1 - x0, y1 - y0);
}

// Brings a released buffer to the sprite's place and commits it, damaging what changed since
// the last commit.
static void present(Floor* f, Buffer* b) {
  if (!b->filled) {
    for (size_t i = 0; i < (size_t)kClientW * (size_t)kClientH; ++i) b->pixels[i] = 0xffffff;
    put_square(f, b, f->x, f->y, 1);
    b->filled = 1;
  } else if (b->x != f->x || b->y != f->y) {
    put_square(f, b, b->x, b->y, 0);
    put_square(f, b, f->x, f->y, 1);
  }
  b->x = f->x;
  b->y = f->y;
  if (f->shown) {
    damage_square(f, f->drawn_x, f->drawn_y);
    damage_square(f, f->x, f->y);
  } else {
    wl_surface_damage(f->surface, 0, 0, kClientW, kClientH);
  }
  f->drawn_x = f->x;
  f->drawn_y = f->y;
  wl_surface_attach(f->surface, b->wl, 0, 0);
  wl_surface_commit(f->surface);
  f->shown = b->busy = 1;
}

static void buffer_release(void* data, struct wl_buffer* buffer) {
  (void)buffer;
  ((Buffer*)data)->busy = 0;
}
static const struct wl_buffer_listener buffer_listener = {buffer_release};

// Two XRGB8888 buffers in one memfd. The first gets the first frame now, while the compositor
// configures the window; the second is filled when it is first drawn into.
static void make_buffers(Floor* f) {
  const int stride = kClientW * 4, size = stride * kClientH;
  int fd = memfd_create("wayland_floor", MFD_CLOEXEC);
  if (fd < 0 || ftruncate(fd, 2 * size) != 0) fail("cannot make the shared buffers");
  uint32_t* memory = mmap(NULL, 2 * (size_t)size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (memory == MAP_FAILED) fail("cannot map the shared buffers");
  struct wl_shm_pool* pool = wl_shm_create_pool(f->shm, fd, 2 * size);
  for (int i = 0; i < 2; ++i) {
    Buffer* b = &f->buffers[i];
    b->pixels = memory + (size_t)i * (size_t)kClientW * (size_t)kClientH;
    b->wl = wl_shm_pool_create_buffer(pool, i * size, kClientW, kClientH, stride, WL_SHM_FORMAT_XRGB8888);
    wl_buffer_add_listener(b->wl, &buffer_listener, b);
  }
  wl_shm_pool_destroy(pool);  // the buffers keep the memory
  close(fd);
  Buffer* first = &f->buffers[0];
  for (size_t i = 0; i < (size_t)kClientW * (size_t)kClientH; ++i) first->pixels[i] = 0xffffff;
  put_square(f, first, kStartX, kStartY, 1);
  first->filled = 1;
  first->x = kStartX;
  first->y = kStartY;
}

static void keymap(void* data, struct wl_keyboard* kb, uint32_t format, int32_t fd, uint32_t size) {
  (void)kb;
  Floor* f = data;
  if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1) {
    char* text = mmap(NULL, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (text != MAP_FAILED) {
      // The compositor's keymap is complete: nothing to look up on disk.
      if (!f->xkb)
        f->xkb = xkb_context_new(XKB_CONTEXT_NO_DEFAULT_INCLUDES | XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
      struct xkb_keymap* map = xkb_keymap_new_from_buffer(
          f->xkb, text, strnlen(text, size), XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
      munmap(text, size);
      if (map) {
        xkb_state_unref(f->keys);
        xkb_keymap_unref(f->keymap);
        f->keymap = map;
        f->keys = xkb_state_new(map);
      }
    }
  }
  close(fd);
}

static void enter(void* data, struct wl_keyboard* kb, uint32_t serial, struct wl_surface* s,
                  struct wl_array* pressed) {
  (void)data, (void)kb, (void)serial, (void)s, (void)pressed;
}

static void leave(void* data, struct wl_keyboard* kb, uint32_t serial, struct wl_surface* s) {
  (void)data, (void)kb, (void)serial, (void)s;
}

static void key(void* data, struct wl_keyboard* kb, uint32_t serial, uint32_t time, uint32_t code,
                uint32_t state) {
  (void)kb, (void)serial, (void)time;
  Floor* f = data;
  if (!f->keys || state != WL_KEYBOARD_KEY_STATE_PRESSED) return;
  switch (xkb_state_key_get_one_sym(f->keys, code + 8)) {  // evdev codes are X keycodes less 8
    case XKB_KEY_Left:
    case XKB_KEY_KP_Left: f->x -= kStep; break;
    case XKB_KEY_Right:
    case XKB_KEY_KP_Right: f->x += kStep; break;
    case XKB_KEY_Up:
    case XKB_KEY_KP_Up: f->y -= kStep; break;
    case XKB_KEY_Down:
    case XKB_KEY_KP_Down: f->y += kStep; break;
  }
}

static void modifiers(void* data, struct wl_keyboard* kb, uint32_t serial, uint32_t depressed,
                      uint32_t latched, uint32_t locked, uint32_t group) {
  (void)kb, (void)serial;
  Floor* f = data;
  if (f->keys) xkb_state_update_mask(f->keys, depressed, latched, locked, 0, 0, group);
}

static void repeat_info(void* data, struct wl_keyboard* kb, int32_t rate, int32_t delay) {
  (void)data, (void)kb, (void)rate, (void)delay;
}

static const struct wl_keyboard_listener keyboard_listener = {keymap, enter,     leave,
                                                              key,    modifiers, repeat_info};

static void seat_capabilities(void* data, struct wl_seat* seat, uint32_t caps) {
  Floor* f = data;
  if ((caps & WL_SEAT_CAPABILITY_KEYBOARD) && !f->keyboard) {
    f->keyboard = wl_seat_get_keyboard(seat);
    wl_keyboard_add_listener(f->keyboard, &keyboard_listener, f);
  } else if (!(caps & WL_SEAT_CAPABILITY_KEYBOARD) && f->keyboard) {
    wl_keyboard_destroy(f->keyboard);
    f->keyboard = NULL;
  }
}

static void seat_name(void* data, struct wl_seat* seat, const char* name) {
  (void)data, (void)seat, (void)name;
}

static const struct wl_seat_listener seat_listener = {seat_capabilities, seat_name};

static void ping(void* data, struct xdg_wm_base* wm, uint32_t serial) {
  (void)data;
  xdg_wm_base_pong(wm, serial);
}
static const struct xdg_wm_base_listener wm_base_listener = {ping};

static void surface_configure(void* data, struct xdg_surface* s, uint32_t serial) {
  xdg_surface_ack_configure(s, serial);
  ((Floor*)data)->configured = 1;
}
static const struct xdg_surface_listener surface_listener = {surface_configure};

// The size the compositor suggests is only a hint for a window that is neither maximized nor
// fullscreen: the floor keeps the game's client area.
static void toplevel_configure(void* data, struct xdg_toplevel* t, int32_t w, int32_t h,
                               struct wl_array* states) {
  (void)data, (void)t, (void)w, (void)h, (void)states;
}

static void toplevel_close(void* data, struct xdg_toplevel* t) {
  (void)t;
  ((Floor*)data)->running = 0;
}
// Bound at version 1, so the later events never come.
static const struct xdg_toplevel_listener toplevel_listener = {.configure = toplevel_configure,
                                                               .close = toplevel_close};

static void global(void* data, struct wl_registry* r, uint32_t name, const char* iface, uint32_t version) {
  Floor* f = data;
  if (!strcmp(iface, wl_compositor_interface.name)) {
    f->compositor = wl_registry_bind(r, name, &wl_compositor_interface, 1);
  } else if (!strcmp(iface, wl_shm_interface.name)) {
    f->shm = wl_registry_bind(r, name, &wl_shm_interface, 1);
  } else if (!strcmp(iface, xdg_wm_base_interface.name)) {
    f->wm_base = wl_registry_bind(r, name, &xdg_wm_base_interface, 1);
    xdg_wm_base_add_listener(f->wm_base, &wm_base_listener, f);
  } else if (!strcmp(iface, zxdg_decoration_manager_v1_interface.name)) {
    f->decorations = wl_registry_bind(r, name, &zxdg_decoration_manager_v1_interface, 1);
  } else if (!strcmp(iface, wl_seat_interface.name) && !f->seat) {
    f->seat = wl_registry_bind(r, name, &wl_seat_interface, version < 4 ? version : 4);
    wl_seat_add_listener(f->seat, &seat_listener, f);
  }
}

static void global_remove(void* data, struct wl_registry* r, uint32_t name) {
  (void)data, (void)r, (void)name;
}
static const struct wl_registry_listener registry_listener = {global, global_remove};

int main(void) {
  static Floor f;
  struct wl_display* d = wl_display_connect(NULL);
  if (!d) fail("cannot connect to the Wayland display");
  struct wl_registry* registry = wl_display_get_registry(d);
  wl_registry_add_listener(registry, &registry_listener, &f);
  if (wl_display_roundtrip(d) < 0) fail("the compositor went away");
  if (!f.compositor || !f.shm || !f.wm_base) fail("the compositor lacks wl_shm or xdg-shell");

  f.surface = wl_compositor_create_surface(f.compositor);
  struct xdg_surface* xs = xdg_wm_base_get_xdg_surface(f.wm_base, f.surface);
  xdg_surface_add_listener(xs, &surface_listener, &f);
  struct xdg_toplevel* top = xdg_surface_get_toplevel(xs);
  xdg_toplevel_add_listener(top, &toplevel_listener, &f);
  xdg_toplevel_set_title(top, kTitle);
  xdg_toplevel_set_app_id(top, "wayland_floor");
  struct zxdg_toplevel_decoration_v1* deco = NULL;
  if (f.decorations) {
    deco = zxdg_decoration_manager_v1_get_toplevel_decoration(f.decorations, top);
    zxdg_toplevel_decoration_v1_set_mode(deco, ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE);
  }
  wl_surface_commit(f.surface);
  wl_display_flush(d);  // the compositor configures the window while the picture is decoded

  f.x = f.drawn_x = kStartX;
  f.y = f.drawn_y = kStartY;
  f.sprite = floor_sprite("wayland_floor");
  make_buffers(&f);
  // Each dispatch handles everything that came in; then one frame, if a buffer is free.
  for (f.running = 1; f.running;) {
    if (wl_display_dispatch(d) < 0) fail("the compositor went away");
    if (!f.running || !f.configured || (f.shown && f.x == f.drawn_x && f.y == f.drawn_y)) continue;
    Buffer* free_one = !f.buffers[0].busy ? &f.buffers[0] : !f.buffers[1].busy ? &f.buffers[1] : NULL;
    if (free_one) present(&f, free_one);
  }

  if (deco) zxdg_toplevel_decoration_v1_destroy(deco);
  xdg_toplevel_destroy(top);
  xdg_surface_destroy(xs);
  wl_surface_destroy(f.surface);
  for (int i = 0; i < 2; ++i) wl_buffer_destroy(f.buffers[i].wl);
  munmap(f.buffers[0].pixels, 2 * (size_t)kClientW * (size_t)kClientH * 4);
  free(f.sprite);
  if (f.keyboard) wl_keyboard_destroy(f.keyboard);
  xkb_state_unref(f.keys);
  xkb_keymap_unref(f.keymap);
  xkb_context_unref(f.xkb);
  wl_display_disconnect(d);
  return 0;
}
