// The JPEG reader when memory runs out: libjpeg takes all its memory through
// jpeg_get_small and jpeg_get_large, which this program replaces (the shared
// libjpeg calls them through its PLT) to fail the n-th allocation. Every
// failure must come back as a plain error, wherever it happens: in creating
// the decompressor, reading the header or decoding.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "forms/jpeg_codec.h"
#include "jpeg_fixture.h"

namespace {

// Allocations left before the one that fails; negative: none fails.
int allocationsBeforeFailure = -1;
bool allocationFailed = false;

void* Allocate(std::size_t size) {
  if (allocationsBeforeFailure == 0) {
    allocationFailed = true;
    return nullptr;
  }
  if (allocationsBeforeFailure > 0) --allocationsBeforeFailure;
  return std::malloc(size);
}

}  // namespace

// libjpeg's memory manager frees these with jpeg_free_small/large, i.e. free().
extern "C" void* jpeg_get_small(j_common_ptr, std::size_t size) { return Allocate(size); }
extern "C" void* jpeg_get_large(j_common_ptr, std::size_t size) { return Allocate(size); }

namespace {

using forms::jpeg_codec::kMessageSize;

TEST(JpegMemory, EveryFailedAllocationIsAnErrorNotACrash) {
  const std::vector<std::uint8_t> jpeg = MarkedEdgesPicture();
  std::vector<std::uint32_t> pixels(58 * 59);
  char message[kMessageSize];
  struct Step {
    const char* name;
    bool (*run)(const std::vector<std::uint8_t>&, std::vector<std::uint32_t>&, char (&)[kMessageSize]);
  };
  const Step steps[] = {
      {"header", [](const auto& in, auto&, char (&m)[kMessageSize]) {
         int w = 0, h = 0;
         return forms::jpeg_codec::ReadHeader(in.data(), in.size(), &w, &h, m);
       }},
      {"decode", [](const auto& in, auto& out, char (&m)[kMessageSize]) {
         return forms::jpeg_codec::Decode(in.data(), in.size(), 58, 59, out.data(), m);
       }},
  };
  for (const Step& step : steps) {
    // Fail the first allocation, then the second, ... until none is left to fail.
    int failing = 0;
    for (;; ++failing) {
      allocationsBeforeFailure = failing;
      allocationFailed = false;
      message[0] = '\0';
      const bool ok = step.run(jpeg, pixels, message);
      const bool failed = allocationFailed;
      allocationsBeforeFailure = -1;
      if (!failed) {
        EXPECT_TRUE(ok) << step.name << ": " << message;
        break;
      }
      EXPECT_FALSE(ok) << step.name << ": allocation " << failing << " failed, yet it succeeded";
      EXPECT_NE(std::string(message).find("memory"), std::string::npos)
          << step.name << ", allocation " << failing << ": " << message;
    }
    EXPECT_GT(failing, 0) << step.name << ": libjpeg allocated nothing through its memory hooks";
  }
}

}  // namespace
