// The X11 backend's channel tables: the layer's 8-bit channels moved into a
// TrueColor visual's masks, whatever masks the server reports.
#include <gtest/gtest.h>

#include <algorithm>

#include "forms/x11/x11_platform.h"

using namespace forms::x11;

namespace {

TEST(PixelFormat, EachChannelFillsItsMaskCutOrWidened) {
  struct Case {
    unsigned long mask;
    std::uint32_t half, full;  // the values of 0x80 and 0xFF
  };
  // clang-format off
  const Case cases[] = {
      {0xFF0000, 0x800000, 0xFF0000},     {0xFF, 0x80, 0xFF},
      {0xF800, 0x8000, 0xF800},           {0x7E0, 0x400, 0x7E0},           // 16 bits: 5, 6 and 5
      {0x3FF00000, 0x20200000, 0x3FF00000},                                // 10 bits: top bits repeated
      {0x80000000, 0x80000000, 0x80000000},                                // one bit, the pixel's last
  };
  // clang-format on
  for (const Case& c : cases) {
    std::array<std::uint32_t, 256> table{};
    FillChannel(table, c.mask);
    EXPECT_EQ(table[0], 0u) << std::hex << c.mask;
    EXPECT_EQ(table[0x80], c.half) << std::hex << c.mask;
    EXPECT_EQ(table[0xFF], c.full) << std::hex << c.mask;
  }
}

TEST(PixelFormat, AMaskWithNoBitInThePixelGivesAChannelOfZeros) {
  for (unsigned long mask : {0ul, 1ul << 40}) {
    std::array<std::uint32_t, 256> table;
    table.fill(0xDEADBEEF);
    FillChannel(table, mask);
    EXPECT_TRUE(std::all_of(table.begin(), table.end(), [](std::uint32_t v) { return v == 0; }))
        << std::hex << mask;
  }
}

}  // namespace
