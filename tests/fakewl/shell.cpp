// The fake's surfaces and what is drawn on them: wl_compositor, wl_shm and
// its buffers, xdg-shell toplevels and their decorations, drawn by the
// compositor or, if it says so, by the client.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

#include "fakewl/fake.h"
#include "xdg-decoration-unstable-v1-server-protocol.h"
#include "xdg-shell-server-protocol.h"

namespace fakewl {

namespace {

// A copy keeps at most this many pixels of a buffer, from its top-left.
constexpr long kShownPixels = 4 << 20;
// Caps a copied row, so a copy of the widest buffer still keeps 4194304 / 8192 = 512 rows.
constexpr int kShownSide = 8192;

// The held flag lets one commit lead to at most one release, so ReleaseAll can run over buffers
// that Commit has already given back.
void Release(Buffer* b) {
  if (!b->held) return;
  b->held = false;
  wl_buffer_send_release(b->resource);
}

// Takes the pixels at commit time, so what the client later writes into the shared memory does not
// alter fake.shown. Large buffers are cropped, not scaled: 3000x2000 keeps 4194304 / 3000 = 1398
// rows, while fullHeight still says 2000.
void Copy(const Buffer& b) {
  Shown& s = fake.shown;
  s.fullWidth = b.width;
  s.fullHeight = b.height;
  s.width = std::min(b.width, kShownSide);
  s.height = int(std::min<long>(b.height, std::max<long>(1, kShownPixels / s.width)));
  s.pixels.resize(std::size_t(s.width) * std::size_t(s.height));
  const auto* base = static_cast<const unsigned char*>(b.pool->data) + b.offset;
  for (int y = 0; y < s.height; ++y) {
    // The stride counts bytes and may exceed width * 4, so the row is found on the byte pointer
    // before the cast to pixels.
    const auto* row = reinterpret_cast<const std::uint32_t*>(base + std::size_t(y) * std::size_t(b.stride));
    // The mask drops the top byte, so ARGB and XRGB buffers yield the same 0x00RRGGBB values.
    for (int x = 0; x < s.width; ++x)
      s.pixels[std::size_t(y) * std::size_t(s.width) + std::size_t(x)] = row[x] & 0xFFFFFF;
  }
}

// Turns the state gathered by the wl_surface requests into current state, all at once. A commit
// without an attach keeps the current buffer; an attach of null, told apart by the attached flag,
// removes it and unmaps the surface.
void Commit(Surface* s) {
  // As real compositors do: an xdg_surface shows nothing before its first configure.
  if (s->xdg && !s->acked && s->attached && s->pending) {
    // A protocol error is fatal to the client's connection, so the pending state is left
    // unapplied.
    wl_resource_post_error(s->xdg, XDG_SURFACE_ERROR_UNCONFIGURED_BUFFER,
                           "a buffer before the first configure");
    return;
  }
  // Scale and viewport come before the buffer, because the logical size below is worked out with
  // the values of this same commit.
  s->scale = s->pendingScale;
  s->viewWidth = s->pendingViewWidth;
  s->viewHeight = s->pendingViewHeight;
  std::copy(s->pendingMin, s->pendingMin + 2, s->min);
  std::copy(s->pendingMax, s->pendingMax + 2, s->max);
  // Must run before the exchange below empties pending and attached is reset. The list is
  // replaced, so fake.damage describes the latest toplevel commit that brought a buffer.
  if (s->attached && s->toplevel && s->pending) fake.damage = s->pendingDamage;
  s->pendingDamage.clear();
  if (s->attached) {
    Buffer* old = s->current;
    s->current = std::exchange(s->pending, nullptr);
    s->attached = false;
    if (s->current) {
      s->current->held = true;
      if (s->toplevel) Copy(*s->current);
      // Zero means not recorded yet, so only the first size is kept. A viewport size wins over the
      // scale; without one, a 200x100 buffer at scale 2 gives 100x50.
      if (s->toplevel && !fake.firstLogicalWidth) {
        fake.firstLogicalWidth = s->viewWidth > 0 ? s->viewWidth : s->current->width / s->scale;
        fake.firstLogicalHeight = s->viewHeight > 0 ? s->viewHeight : s->current->height / s->scale;
      }
    }
    // Released only once another buffer, or none, has taken its place; committing the same buffer
    // again keeps it held. With the release option off, buffers stay held until ReleaseAll.
    if (old && old != s->current && fake.options.release) Release(old);
    // Enter events go out once per mapping. Committing a null buffer resets mapped, so the next
    // buffer brings them again.
    if (s->current && s->toplevel && !s->mapped) {
      s->mapped = true;
      EnterOutputs(s);
      EnterKeyboards(s);
    }
    if (!s->current) s->mapped = false;
  }
  // Callbacks become due only with the commit that follows their request. While the frames option
  // is off they pile up in s->frames.
  s->frames.insert(s->frames.end(), s->pendingFrames.begin(), s->pendingFrames.end());
  s->pendingFrames.clear();
  if (fake.options.frames) {
    // The list is emptied before the loop because destroying a callback runs the wl_callback
    // handler, which erases from s->frames and would otherwise invalidate the iteration.
    for (wl_resource* f : std::exchange(s->frames, {})) {
      wl_callback_send_done(f, Now());
      wl_resource_destroy(f);
    }
  }
  if (!s->toplevel) return;
  if (fake.commits == 0 && fake.options.muteAtFirstCommit) fake.muted = true;
  ++fake.commits;
  // A real compositor answers a toplevel's first commit with its first configure.
  if (!s->configured && fake.options.configure) SendConfigure(0, 0);
}

void Map(Mapping& m, std::int32_t size, wl_resource* pool) {
  void* data = mmap(nullptr, std::size_t(size), PROT_READ, MAP_SHARED, m.fd, 0);
  if (data == MAP_FAILED) {
    wl_resource_post_error(pool, WL_SHM_ERROR_INVALID_FD, "cannot map the pool");
    return;
  }
  // The old mapping goes only after the new one exists, so a failed resize leaves data and size as
  // a matching pair.
  if (m.data) munmap(m.data, m.size);
  m.data = data;
  m.size = std::size_t(size);
}

void SetUpSurfaces() {
  // No newer than the protocol code this was built with has.
  Global(&wl_compositor_interface, std::min(fake.options.compositorVersion, wl_compositor_interface.version));
  // fake.surfaces holds plain pointers, and the wl_surface destroy handler deletes the object. New
  // surfaces go to the back, which Toplevel relies on to find the newest.
  On("wl_compositor", "create_surface", [](wl_resource*, wl_argument* a) {
    auto* s = new Surface;
    s->resource = NewResource(a, 0);
    wl_resource_set_user_data(s->resource, s);
    fake.surfaces.push_back(s);
  });
  // The role objects can outlive the surface. Clearing their user data makes their handlers find
  // null instead of a deleted Surface, and the same goes for each other pointer cleared here.
  OnDestroy("wl_surface", [](wl_resource* r) {
    Surface* s = Data<Surface>(r);
    std::erase(fake.surfaces, s);
    if (s->xdg) wl_resource_set_user_data(s->xdg, nullptr);
    if (s->toplevel) wl_resource_set_user_data(s->toplevel, nullptr);
    if (s->viewport) wl_resource_set_user_data(s->viewport, nullptr);
    if (s->subsurface) wl_resource_set_user_data(s->subsurface, nullptr);
    for (Surface* child : fake.surfaces)
      if (child->parent == s) child->parent = nullptr;
    if (fake.cursor.surface == r) fake.cursor.surface = nullptr;
    if (fake.pointerOver == r) fake.pointerOver = nullptr;
    if (fake.keyboardOver == r) fake.keyboardOver = nullptr;
    delete s;
  });
  // Only notes the buffer; Commit puts it to use, and a second attach before that replaces the
  // first. The attached sizes are therefore recorded even if no commit follows.
  On("wl_surface", "attach", [](wl_resource* r, wl_argument* a) {
    Surface* s = Data<Surface>(r);
    s->pending = Data<Buffer>(Object(a, 0));
    s->attached = true;
    if (!s->pending || !s->toplevel) return;
    const Buffer& b = *s->pending;
    fake.attachedWidth = b.width;
    fake.attachedHeight = b.height;
    fake.attachedStride = b.stride;
    fake.attachedPool = (long long)b.pool->size;
    if (!fake.firstWidth) {
      fake.firstWidth = b.width;
      fake.firstHeight = b.height;
    }
    // Each side has its own maximum: 300x100 followed by 200x400 gives 300x400, a size no buffer
    // had.
    fake.maxWidth = std::max(fake.maxWidth, b.width);
    fake.maxHeight = std::max(fake.maxHeight, b.height);
  });
  On("wl_surface", "damage_buffer", [](wl_resource* r, wl_argument* a) {
    Data<Surface>(r)->pendingDamage.push_back({a[0].i, a[1].i, a[2].i, a[3].i});
  });
  On("wl_surface", "frame",
     [](wl_resource* r, wl_argument* a) { Data<Surface>(r)->pendingFrames.push_back(NewResource(a, 0)); });
  On("wl_surface", "commit", [](wl_resource* r, wl_argument*) { Commit(Data<Surface>(r)); });
  On("wl_surface", "set_buffer_scale", [](wl_resource* r, wl_argument* a) {
    if (a[0].i < 1)
      wl_resource_post_error(r, WL_SURFACE_ERROR_INVALID_SCALE, "buffer scale %d", a[0].i);
    else
      Data<Surface>(r)->pendingScale = a[0].i;
  });
  // A callback does not know its surface, so every surface is searched. This keeps Commit from
  // sending done on a destroyed resource.
  OnDestroy("wl_callback", [](wl_resource* r) {
    for (Surface* s : fake.surfaces) {
      std::erase(s->pendingFrames, r);
      std::erase(s->frames, r);
    }
  });
}

void SetUpShm() {
  Global(&wl_shm_interface, 1, [](wl_resource* r) {
    wl_shm_send_format(r, WL_SHM_FORMAT_ARGB8888);
    wl_shm_send_format(r, WL_SHM_FORMAT_XRGB8888);
  });
  On("wl_shm", "create_pool", [](wl_resource*, wl_argument* a) {
    wl_resource* pool = NewResource(a, 0);
    // The pool's user data is a shared_ptr on the heap, and each buffer copies it, so the memory
    // stays mapped until the pool and its last buffer are gone. The Mapping also takes over the
    // descriptor, leaving -1 in the argument, and closes it in its destructor.
    auto* m = new std::shared_ptr<Mapping>(std::make_shared<Mapping>());
    wl_resource_set_user_data(pool, m);
    (*m)->fd = std::exchange(a[1].h, -1);
    if (a[2].i <= 0) {
      wl_resource_post_error(pool, WL_SHM_ERROR_INVALID_STRIDE, "invalid pool size %d", a[2].i);
      return;
    }
    Map(**m, a[2].i, pool);
  });
  OnDestroy("wl_shm_pool", [](wl_resource* r) { delete Data<std::shared_ptr<Mapping>>(r); });
  // Remaps inside the shared Mapping, so buffers already made from the pool follow it to the new
  // address. An equal size is accepted.
  On("wl_shm_pool", "resize", [](wl_resource* r, wl_argument* a) {
    Mapping& m = **Data<std::shared_ptr<Mapping>>(r);
    if (a[0].i <= 0 || std::size_t(a[0].i) < m.size)
      wl_resource_post_error(r, WL_SHM_ERROR_INVALID_STRIDE, "a pool cannot shrink");
    else
      Map(m, a[0].i, r);
  });
  // The Buffer is attached to its resource and listed before any check, so the wl_buffer destroy
  // handler has an object to delete even when the request is refused.
  On("wl_shm_pool", "create_buffer", [](wl_resource* r, wl_argument* a) {
    auto* b = new Buffer;
    b->resource = NewResource(a, 0);
    wl_resource_set_user_data(b->resource, b);
    fake.buffers.push_back(b);
    fake.maxLive = std::max(fake.maxLive, fake.buffers.size());
    b->pool = *Data<std::shared_ptr<Mapping>>(r);
    b->offset = a[1].i;
    b->width = a[2].i;
    b->height = a[3].i;
    b->stride = a[4].i;
    const std::uint32_t format = a[5].u;
    if (format != WL_SHM_FORMAT_ARGB8888 && format != WL_SHM_FORMAT_XRGB8888) {
      // The sums are done in 64 bits so that large values cannot wrap. A 100x50 buffer with stride
      // 400 at offset 96 needs 96 + 400 * 50 = 20096 bytes of pool.
      wl_resource_post_error(r, WL_SHM_ERROR_INVALID_FORMAT, "format %u", format);
    } else if (b->width <= 0 || b->height <= 0 || b->offset < 0 || b->stride < b->width * 4LL ||
               b->offset + (long long)b->stride * b->height > (long long)b->pool->size || !b->pool->data) {
      wl_resource_post_error(r, WL_SHM_ERROR_INVALID_STRIDE,
                             "buffer %dx%d, stride %d, offset %d in a pool of %zu", b->width, b->height,
                             b->stride, b->offset, b->pool->size);
    }
  });
  // Surfaces must drop the buffer before it is deleted. Pixels already in fake.shown are a copy
  // and stay.
  OnDestroy("wl_buffer", [](wl_resource* r) {
    Buffer* b = Data<Buffer>(r);
    std::erase(fake.buffers, b);
    for (Surface* s : fake.surfaces) {
      if (s->pending == b) s->pending = nullptr;
      if (s->current == b) s->current = nullptr;
    }
    delete b;
  });
}

// Whatever the client asks for, this compositor's choice is the answer.
void AnswerDecoration(wl_resource* decoration) {
  zxdg_toplevel_decoration_v1_send_configure(decoration, fake.options.clientSide
                                                             ? ZXDG_TOPLEVEL_DECORATION_V1_MODE_CLIENT_SIDE
                                                             : ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE);
}

void SetUpXdg() {
  if (!fake.options.xdgShell) return;
  Global(&xdg_wm_base_interface, 2, [](wl_resource* r) { fake.wmBases.push_back(r); });
  OnDestroy("xdg_wm_base", [](wl_resource* r) { std::erase(fake.wmBases, r); });
  // Clearing acked makes Commit refuse a buffer until the client acknowledges a configure.
  On("xdg_wm_base", "get_xdg_surface", [](wl_resource*, wl_argument* a) {
    Surface* s = Data<Surface>(Object(a, 1));
    s->xdg = NewResource(a, 0);
    wl_resource_set_user_data(s->xdg, s);
    s->acked = false;
    // A role object comes only for a surface that shows nothing.
    if (s->current)
      wl_resource_post_error(s->xdg, XDG_SURFACE_ERROR_UNCONFIGURED_BUFFER, "the surface has a buffer");
  });
  On("xdg_surface", "get_toplevel", [](wl_resource* r, wl_argument* a) {
    if (Surface* s = Data<Surface>(r)) {
      s->toplevel = NewResource(a, 0);
      wl_resource_set_user_data(s->toplevel, s);
    }
  });
  // The least and greatest size, applied at the next commit.
  const auto limit = [](int(Surface::*size)[2]) {
    // The pointer to member lets one handler serve both limits. Zero is accepted, since in
    // xdg-shell it means no limit.
    return [size](wl_resource* r, wl_argument* a) {
      Surface* s = Data<Surface>(r);
      if (!s) return;
      if (a[0].i < 0 || a[1].i < 0) {
        wl_resource_post_error(r, XDG_TOPLEVEL_ERROR_INVALID_SIZE, "size %dx%d", a[0].i, a[1].i);
        return;
      }
      (s->*size)[0] = a[0].i;
      (s->*size)[1] = a[1].i;
    };
  };
  On("xdg_toplevel", "set_min_size", limit(&Surface::pendingMin));
  On("xdg_toplevel", "set_max_size", limit(&Surface::pendingMax));
  On("xdg_surface", "ack_configure", [](wl_resource* r, wl_argument* a) {
    fake.acked = a[0].u;
    if (Surface* s = Data<Surface>(r)) s->acked = true;
  });
  OnDestroy("xdg_surface", [](wl_resource* r) {
    if (Surface* s = Data<Surface>(r)) s->xdg = nullptr;
  });
  OnDestroy("xdg_toplevel", [](wl_resource* r) {
    // Another toplevel may come for the surface: it starts unconfigured.
    if (Surface* s = Data<Surface>(r)) {
      s->toplevel = nullptr;
      // With configured false, the next toplevel commit on this surface can trigger a first
      // configure again.
      s->configured = s->mapped = false;
      for (int* size : {s->pendingMin, s->pendingMax, s->min, s->max}) size[0] = size[1] = 0;  // nor limits
    }
  });

  if (!fake.options.decoration) return;
  Global(&zxdg_decoration_manager_v1_interface, 1);
  // Kept in a list so that SendDecorationMode can answer again without a request.
  On("zxdg_decoration_manager_v1", "get_toplevel_decoration", [](wl_resource*, wl_argument* a) {
    fake.decorations.push_back(NewResource(a, 0));
    AnswerDecoration(fake.decorations.back());
  });
  On("zxdg_toplevel_decoration_v1", "set_mode", [](wl_resource* r, wl_argument*) { AnswerDecoration(r); });
  On("zxdg_toplevel_decoration_v1", "unset_mode", [](wl_resource* r, wl_argument*) { AnswerDecoration(r); });
  OnDestroy("zxdg_toplevel_decoration_v1", [](wl_resource* r) { std::erase(fake.decorations, r); });
}

}  // namespace

// Runs when the last shared_ptr goes, be it the pool's or a buffer's.
Mapping::~Mapping() {
  if (data) munmap(data, size);
  if (fd >= 0) close(fd);
}

// Searches from the newest surface back. Both role objects must be alive, because SendConfigure
// sends an event on each; null if no surface has both.
Surface* Toplevel() {
  for (auto it = fake.surfaces.rbegin(); it != fake.surfaces.rend(); ++it)
    if ((*it)->toplevel && (*it)->xdg) return *it;
  return nullptr;
}

// Does nothing without a toplevel. The states are always headed by activated, with the caller's
// after it, and a size of 0x0 leaves the choice to the client.
void SendConfigure(int width, int height, const std::vector<std::uint32_t>& states) {
  Surface* s = Toplevel();
  if (!s) return;
  wl_array array;
  wl_array_init(&array);
  *static_cast<std::uint32_t*>(wl_array_add(&array, sizeof(std::uint32_t))) = XDG_TOPLEVEL_STATE_ACTIVATED;
  for (std::uint32_t state : states)
    *static_cast<std::uint32_t*>(wl_array_add(&array, sizeof(std::uint32_t))) = state;
  xdg_toplevel_send_configure(s->toplevel, width, height, &array);
  wl_array_release(&array);
  fake.serial = wl_display_next_serial(fake.display);
  // Comes after the toplevel's event because it closes the configure sequence; its serial is the
  // one the client acknowledges.
  xdg_surface_send_configure(s->xdg, fake.serial);
  s->configured = true;
}

void SendDecorationMode(bool clientSide) {
  // Set before the loop, since AnswerDecoration reads the mode from the options.
  fake.options.clientSide = clientSide;  // and the answer from now on
  for (wl_resource* d : fake.decorations) AnswerDecoration(d);
}

// Gives back every buffer still held, the one on show included.
void ReleaseAll() {
  for (Buffer* b : fake.buffers) Release(b);
}

void SetUpShell() {
  SetUpSurfaces();
  SetUpShm();
  SetUpXdg();
}

}  // namespace fakewl
