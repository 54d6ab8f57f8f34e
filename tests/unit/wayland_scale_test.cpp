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
      {{240, false}, 192, 1167, 1168, 584},   // a whole number of logical pixels
      {{150, true}, 120, 735, 735, 588},      // 1.25 through a viewport: the buffer as laid out
      {{150, true}, 120, 506, 506, 405},
      {{180, true}, 144, 908, 908, 605},
      {{240, true}, 192, 1167, 1167, 584},    // a viewport needs no multiple of the scale
  };
  for (const Case& c : cases) {
    const TSurfaceScale& s = c.scale;
    EXPECT_EQ(s.PixelsPerInch(), c.ppi) << s.scale120;
    EXPECT_EQ(s.Fit(c.layout), c.fitted) << s.scale120 << " " << c.layout;
    EXPECT_EQ(s.ToLogical(c.fitted), c.logical) << s.scale120 << " " << c.layout;
    EXPECT_NEAR(s.ToBuffer(c.logical), c.fitted, s.viewport ? 1 : 0) << s.scale120 << " " << c.layout;
  }
}

TEST(SurfaceScale, TheCompositorsNumbersNeverOverflowOrVanish) {
  for (const TSurfaceScale s : {TSurfaceScale{240, false}, TSurfaceScale{120, false}, TSurfaceScale{150, true}}) {
    EXPECT_EQ(s.ToBuffer(std::int64_t(1) << 30), 8192) << s.scale120;
    EXPECT_EQ(s.ToBuffer(32767), 8192) << s.scale120;
    EXPECT_EQ(s.ToBuffer(INT32_MIN), s.BufferScale()) << s.scale120;
    EXPECT_GE(s.ToLogical(1), 1) << s.scale120;
  }
}

}  // namespace
