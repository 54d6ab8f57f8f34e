// A flood of arrow keys on the headless backend: every key counts, and the
// program's memory does not grow with the number of keys it has handled.
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>

#include "unit/game_fixture.h"

#if defined(__SANITIZE_ADDRESS__)
// From the sanitizers' allocator interface, which GCC ships no header for.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

using namespace forms;

namespace {

// Bytes the program holds on the heap. ASan keeps its own heap, which
// glibc's counters do not see.
std::size_t HeapInUse() {
#if defined(__SANITIZE_ADDRESS__)
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

// Resident memory, for the record: it also holds what the allocator keeps
// for later, so the check is made on the heap alone.
std::size_t ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * std::size_t(sysconf(_SC_PAGESIZE));
}

// Eight keys that move the sprite 12 px right and 4 px down, every arrow among them.
constexpr Word kPattern[] = {VK_RIGHT, VK_RIGHT, VK_RIGHT, VK_DOWN, VK_LEFT, VK_UP, VK_DOWN, VK_RIGHT};
constexpr long kPatternLength = 8, kPatternDx = 12, kPatternDy = 4;

// `keys` key-downs in bursts of 1000, each burst handled as a backend would:
// queued, then dispatched and painted once.
void Flood(Game& g, long keys) {
  for (long done = 0; done < keys;) {
    for (long n = 0; n < 1000 && done < keys; ++n, ++done)
      g.platform().KeyDown(g.window(), kPattern[done % kPatternLength]);
    g.app().ProcessMessages();
  }
}

TEST(Flood, EveryKeyOfAMillionCountsAndMemoryStaysFlat) {
  constexpr long kWarmUp = 8000, kKeys = 1'000'000;
  static_assert(kKeys % kPatternLength == 0);
  Game g;
  Flood(g, kWarmUp);
  const std::size_t heapBefore = HeapInUse(), residentBefore = ResidentBytes();
  const auto start = std::chrono::steady_clock::now();
  Flood(g, kKeys);
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  const std::size_t heapAfter = HeapInUse(), residentAfter = ResidentBytes();

  const long cycles = (kWarmUp + kKeys) / kPatternLength;
  EXPECT_EQ(g.sprite().Left(), 232 + kPatternDx * cycles);
  EXPECT_EQ(g.sprite().Top(), 120 + kPatternDy * cycles);
  EXPECT_EQ(g.platform().Pending(), 0u);
  for (int y = 0; y < g.window().Height(); ++y)
    for (int x = 0; x < g.window().Width(); ++x)
      ASSERT_EQ(g.window().Pixel(x, y), 0xFFFFFFu) << "the sprite is far away; the window is white";
  // A small allowance for the allocator's bookkeeping; a leak of even a
  // few bytes a key would be megabytes here.
  EXPECT_LE(heapAfter, heapBefore + 16 * 1024) << "heap grew from " << heapBefore << " to " << heapAfter;

  std::printf("flood: %ld keys in %lld ms; heap %zu -> %zu bytes, resident %zu -> %zu KiB\n", kKeys,
              static_cast<long long>(ms), heapBefore, heapAfter, residentBefore / 1024, residentAfter / 1024);
  RecordProperty("keys", std::to_string(kKeys));
  RecordProperty("milliseconds", std::to_string(ms));
  RecordProperty("heap_before", std::to_string(heapBefore));
  RecordProperty("heap_after", std::to_string(heapAfter));
  RecordProperty("resident_kib_before", std::to_string(residentBefore / 1024));
  RecordProperty("resident_kib_after", std::to_string(residentAfter / 1024));
}

}  // namespace
