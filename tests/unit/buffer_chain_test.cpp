// The Wayland window's shared-memory buffers against a stand-in for
// libwayland's calls: which buffer each paint goes into, what it holds
// before the paint, and how many there are, whatever the compositor does
// with them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdarg>
#include <memory>
#include <vector>

#include "forms/errors.h"
#include "forms/wayland/wayland_window.h"
#include "forms/wayland/wl_api.h"

using namespace forms;
using namespace forms::wayland;

namespace {

// What the chain asked for, as the compositor would see it.
struct FakeObject {
  enum Kind { kShm, kPool, kBuffer } kind;
  int width = 0, height = 0, stride = 0;
  std::int32_t poolSize = 0;
  off_t fileSize = 0;
  bool alive = true;
  const void* listener = nullptr;
  void* data = nullptr;
};

std::vector<std::unique_ptr<FakeObject>> objects;
FakeObject* pendingPool = nullptr;  // the pool the next buffer comes from

FakeObject* Of(void* proxy) { return static_cast<FakeObject*>(proxy); }

wl_proxy* Marshal(wl_proxy* proxy, std::uint32_t opcode, const wl_interface*, std::uint32_t, std::uint32_t flags,
                  ...) {
  FakeObject* target = Of(proxy);
  if (flags & WL_MARSHAL_FLAG_DESTROY) {
    target->alive = false;
    return nullptr;
  }
  va_list args;
  va_start(args, flags);
  va_arg(args, void*);  // the new object's id
  auto made = std::make_unique<FakeObject>();
  if (target->kind == FakeObject::kShm && opcode == 0) {  // create_pool(fd, size)
    made->kind = FakeObject::kPool;
    struct stat file {};
    fstat(va_arg(args, int), &file);
    made->fileSize = file.st_size;
    made->poolSize = va_arg(args, std::int32_t);
    pendingPool = made.get();
  } else if (target->kind == FakeObject::kPool && opcode == 0) {  // create_buffer(offset, w, h, stride, format)
    made->kind = FakeObject::kBuffer;
    va_arg(args, std::int32_t);
    made->width = va_arg(args, std::int32_t);
    made->height = va_arg(args, std::int32_t);
    made->stride = va_arg(args, std::int32_t);
    made->poolSize = target->poolSize;
    made->fileSize = target->fileSize;
  }
  va_end(args);
  objects.push_back(std::move(made));
  return reinterpret_cast<wl_proxy*>(objects.back().get());
}

int AddListener(wl_proxy* proxy, void (**listener)(void), void* data) {
  Of(proxy)->listener = listener;
  Of(proxy)->data = data;
  return 0;
}

std::uint32_t Version(wl_proxy*) { return 1; }

class BufferChainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    objects.clear();
    saved_ = client;
    client.wl_proxy_marshal_flags_ = Marshal;
    client.wl_proxy_add_listener_ = AddListener;
    client.wl_proxy_get_version_ = Version;
  }
  void TearDown() override {
    client = saved_;
    objects.clear();
  }

  wl_shm* shm() { return reinterpret_cast<wl_shm*>(&shm_); }

  std::vector<FakeObject*> LiveBuffers() const {
    std::vector<FakeObject*> live;
    for (auto& o : objects)
      if (o->kind == FakeObject::kBuffer && o->alive) live.push_back(o.get());
    return live;
  }
  // The compositor lets go of every buffer it holds.
  void ReleaseAll() {
    for (FakeObject* b : LiveBuffers()) {
      // wl_buffer's listener holds one function: release.
      auto release = reinterpret_cast<void (*)(void*, wl_buffer*)>(*static_cast<void (*const*)(void)>(b->listener));
      release(b->data, reinterpret_cast<wl_buffer*>(b));
    }
  }
  // One paint of `damage`, every pixel of it set to `value`; the buffer shown.
  FakeObject* Paint(TBufferChain& chain, int width, TRect damage, std::uint32_t value) {
    std::uint32_t* pixels = chain.Begin();
    for (std::int64_t y = damage.Top; y < damage.Bottom; ++y)
      std::fill(pixels + y * width + damage.Left, pixels + y * width + damage.Right, value);
    return Of(chain.Finish({damage}));
  }

  FakeObject shm_{FakeObject::kShm};
  TClientApi saved_;
};

TEST_F(BufferChainTest, APaintGoesOnlyIntoABufferOfTheSizeThereIsNow) {
  // Each step: the new size, then the compositor lets go of what it held
  // before the paint, or keeps it all.
  struct Step {
    int width, height;
    bool release;
  };
  const std::vector<std::vector<Step>> sequences = {
      {{64, 48, false}, {2000, 1500, false}, {64, 48, true}},  // back to a size it still holds
      {{64, 48, false}, {2000, 1500, true}, {64, 48, false}, {2000, 1500, true}, {64, 48, true}},
      {{2000, 1500, false}, {64, 48, false}, {2000, 1500, true}},
  };
  for (const auto& sequence : sequences) {
    objects.clear();
    TBufferChain chain(shm());
    for (const Step& s : sequence) {
      chain.Resize(s.width, s.height);
      if (s.release) ReleaseAll();
      for (int paint = 0; paint < 3; ++paint) {  // a whole one, then parts
        const TRect damage = paint == 0 ? TRect{0, 0, s.width, s.height} : TRect{0, 0, s.width / 2, s.height};
        ASSERT_TRUE(chain.Ready());
        const FakeObject* shown = Paint(chain, s.width, damage, paint);
        EXPECT_EQ(shown->width, s.width);
        EXPECT_EQ(shown->height, s.height);
      }
      for (const FakeObject* b : LiveBuffers()) EXPECT_EQ(b->width, s.width) << "an old-size buffer kept";
    }
  }
}

TEST_F(BufferChainTest, ACompositorThatNeverReleasesCannotPileBuffersUp) {
  TBufferChain chain(shm());
  std::size_t most = 0;
  for (int i = 0; i < 3000; ++i) {
    const int width = i % 2 ? 600 : 562, height = i % 2 ? 400 : 387;
    chain.Resize(width, height);
    if (chain.Ready()) Paint(chain, width, {0, 0, width, height}, 1);
    most = std::max(most, LiveBuffers().size());
  }
  EXPECT_LE(most, 3u);
}

TEST_F(BufferChainTest, ABufferTakenAgainGetsWhatWasDrawnElsewhereMeanwhile) {
  TBufferChain chain(shm());
  chain.Resize(8, 4);
  const FakeObject* first = Paint(chain, 8, {0, 0, 8, 4}, 1);
  Paint(chain, 8, {2, 1, 4, 3}, 2);  // a second buffer, since the first is held
  ReleaseAll();
  Paint(chain, 8, {6, 0, 8, 1}, 3);  // into the first again... (held again after this)
  ReleaseAll();
  std::uint32_t* pixels = chain.Begin();  // ...and into the second, which missed the 3s
  const std::vector<std::uint32_t> expected = {1, 1, 1, 1, 1, 1, 3, 3,  //
                                               1, 1, 2, 2, 1, 1, 1, 1,  //
                                               1, 1, 2, 2, 1, 1, 1, 1,  //
                                               1, 1, 1, 1, 1, 1, 1, 1};
  EXPECT_EQ(std::vector<std::uint32_t>(pixels, pixels + 32), expected);
  EXPECT_NE(Of(chain.Finish({})), first);
}

TEST_F(BufferChainTest, EveryPoolFitsWhatWlShmTakes) {
  TBufferChain chain(shm());
  chain.Resize(8192, 8192);  // the largest client area: 256 MiB, not touched here
  chain.Begin();
  const FakeObject* b = LiveBuffers().at(0);
  EXPECT_EQ(b->stride, 8192 * 4);
  EXPECT_EQ(b->poolSize, 8192 * 8192 * 4);
  EXPECT_EQ(b->fileSize, b->poolSize);
  chain.Finish({});

  chain.Resize(32767, 32767);  // 4 GiB: refused, not truncated
  EXPECT_THROW(chain.Begin(), EPlatformError);
  EXPECT_TRUE(LiveBuffers().empty());
}

}  // namespace
