// Shared-memory buffers for Wayland surfaces: each is a memfd mapped here and
// in the compositor, in WL_SHM_FORMAT_XRGB8888, which is the forms layer's
// 0x00RRGGBB word as it is.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "forms/errors.h"
#include "forms/wayland/protocols.h"
#include "forms/wayland/wayland_window.h"

namespace forms::wayland {

namespace {
constexpr std::size_t kMaxBuffers = 3;
}  // namespace

struct TBufferChain::Buffer {
  wl_buffer* buffer = nullptr;
  std::uint32_t* pixels = nullptr;
  std::size_t bytes = 0;
  bool busy = false;          // held by the compositor until it releases it
  std::vector<TRect> missed;  // drawn into other buffers since this one was shown
};

TBufferChain::~TBufferChain() {
  for (Buffer* b : buffers_) {
    wl_buffer_destroy(b->buffer);
    munmap(b->pixels, b->bytes);
    delete b;
  }
}

void TBufferChain::Resize(int width, int height) {
  if (width == width_ && height == height_) return;
  width_ = width;
  height_ = height;
  front_ = back_ = nullptr;  // nothing of the old size carries over: the form repaints it all
  // A buffer of another size is never drawn into again, so it goes now, even
  // one the compositor still shows: destroying it leaves the surface's
  // content alone, and a compositor that never lets go cannot pile them up.
  for (Buffer* b : std::vector<Buffer*>(buffers_)) Drop(b);
}

void TBufferChain::Drop(Buffer* b) {
  std::erase(buffers_, b);
  wl_buffer_destroy(b->buffer);
  munmap(b->pixels, b->bytes);
  delete b;
}

void TBufferChain::Released(void* data, wl_buffer*) { static_cast<Buffer*>(data)->busy = false; }

bool TBufferChain::Ready() const {
  for (const Buffer* b : buffers_)
    if (!b->busy) return true;
  return buffers_.size() < kMaxBuffers;
}

wl_buffer* NewShmBuffer(wl_shm* shm, const char* purpose, int width, int height, std::uint32_t format,
                        void** pixels) {
  const std::size_t bytes = std::size_t(width) * 4 * std::size_t(height);
  const int fd = memfd_create((ProgramIdentity().name + "-" + purpose).c_str(), MFD_CLOEXEC);
  if (fd < 0) return nullptr;
  int result = 0;
  while ((result = ftruncate(fd, off_t(bytes))) < 0 && errno == EINTR) {
  }
  void* memory = result == 0 ? mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
  if (memory == MAP_FAILED) {
    const int error = errno;
    close(fd);
    errno = error;
    return nullptr;
  }
  wl_shm_pool* pool = wl_shm_create_pool(shm, fd, std::int32_t(bytes));
  wl_buffer* buffer = wl_shm_pool_create_buffer(pool, 0, width, height, width * 4, format);
  wl_shm_pool_destroy(pool);  // the buffer keeps what it needs of the pool
  close(fd);
  *pixels = memory;
  return buffer;
}

TBufferChain::Buffer* TBufferChain::Make() {
  static const wl_buffer_listener listener = {Released};
  const std::size_t stride = std::size_t(width_) * 4, bytes = stride * std::size_t(height_);
  // wl_shm takes a pool's size as an int32.
  if (width_ <= 0 || height_ <= 0 || bytes > std::size_t(INT32_MAX))
    throw EPlatformError("cannot make a window buffer of " + std::to_string(width_) + " x " +
                         std::to_string(height_) + " pixels");
  void* memory = nullptr;
  wl_buffer* buffer = NewShmBuffer(shm_, "buffer", width_, height_, WL_SHM_FORMAT_XRGB8888, &memory);
  if (!buffer) throw EPlatformError(std::string("cannot make a window buffer: ") + std::strerror(errno));
  auto* b = new Buffer;
  b->buffer = buffer;
  b->pixels = static_cast<std::uint32_t*>(memory);
  b->bytes = bytes;
  // Nothing shown yet in a new buffer: it must get all of the front one.
  if (front_) b->missed.push_back({0, 0, width_, height_});
  wl_buffer_add_listener(b->buffer, &listener, b);
  buffers_.push_back(b);
  return b;
}

std::uint32_t* TBufferChain::Begin() {
  if (back_) return back_->pixels;
  for (Buffer* b : buffers_)
    if (!b->busy && b != front_) back_ = b;
  if (!back_ && front_ && !front_->busy) back_ = front_;  // the compositor let go of it already
  if (!back_) back_ = Make();
  if (front_ && back_ != front_) {
    const TRect all{0, 0, width_, height_};
    for (const TRect& missed : back_->missed) {
      const TRect r = Intersect(missed, all);
      for (std::int64_t y = r.Top; y < r.Bottom; ++y)
        std::memcpy(back_->pixels + y * width_ + r.Left, front_->pixels + y * width_ + r.Left,
                    std::size_t(r.Width()) * 4);
    }
  }
  back_->missed.clear();
  return back_->pixels;
}

wl_buffer* TBufferChain::Finish(const std::vector<TRect>& damage) {
  Buffer* b = back_;
  back_ = nullptr;
  for (Buffer* other : buffers_) {
    if (other == b) continue;
    other->missed.insert(other->missed.end(), damage.begin(), damage.end());
    if (other->missed.size() > 32) {  // a buffer left unused for long: one box will do
      TRect box;
      for (const TRect& r : other->missed) box = Union(box, r);
      other->missed.assign(1, box);
    }
  }
  b->busy = true;
  front_ = b;
  return b->buffer;
}

}  // namespace forms::wayland
