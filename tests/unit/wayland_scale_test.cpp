// Buffer pixels and the compositor's logical pixels on Wayland, at whole and
// fractional scales, whatever sizes the compositor sends.
#include <gtest/gtest.h>

#include "forms/wayland/wayland_window.h"

using forms::wayland::TSurfaceScale;

namespace {

TEST(SurfaceScale, BufferAndLogicalSizesAtEachScale) {
  struct Case {
    TSurfaceScale scale;
    int ppi, layout, fitted, logical;
  };
  const Case cases[] = {
      {{120, false}, 96, 562, 562, 562},
      {{240, false}, 192, 1167, 1168, 584},  // a whole number of logical pixels
      {{240, true}, 192, 1167, 1168, 584},   // 2 as a fraction: the same
      {{120, true}, 96, 387, 387, 387},
      {{150, true}, 120, 735, 735, 588},     // 1.25 through a viewport: 5 pixels are 4 logical ones
      {{150, true}, 120, 506, 510, 408},     // 405 would be 506.25
      {{180, true}, 144, 908, 909, 606},     // 1.5: 3 are 2
      {{138, true}, 110, 500, 506, 440},     // 1.15: 23 are 20
  };
  for (const Case& c : cases) {
    const TSurfaceScale& s = c.scale;
    EXPECT_EQ(s.PixelsPerInch(), c.ppi) << s.scale120;
    EXPECT_EQ(s.Fit(c.layout), c.fitted) << s.scale120 << " " << c.layout;
    EXPECT_EQ(s.ToLogical(c.fitted), c.logical) << s.scale120 << " " << c.layout;
    EXPECT_EQ(s.ToBuffer(c.logical), c.fitted) << s.scale120 << " " << c.layout;  // 1:1
  }
}

TEST(SurfaceScale, TheCompositorsNumbersNeverOverflowOrVanish) {
  struct Case {
    TSurfaceScale scale;
    int most;      // the largest laid-out side: 8192, or the last whole period below it
    int asked;     // the largest the compositor can ask for
  };
  for (const auto& [s, most, asked] : {Case{{240, false}, 8192, 8192}, Case{{120, false}, 8192, 8192},
                                       Case{{150, true}, 8190, 8192}, Case{{360, false}, 8190, 8190}}) {
    EXPECT_EQ(s.ToBuffer(std::int64_t(1) << 30), asked) << s.scale120;
    EXPECT_EQ(s.Fit(32767), most) << s.scale120;
    EXPECT_EQ(s.ToBuffer(INT32_MIN), s.BufferScale()) << s.scale120;
    EXPECT_GE(s.ToLogical(1), 1) << s.scale120;
  }
}

}  // namespace
