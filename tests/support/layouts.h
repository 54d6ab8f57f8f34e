// The game's window as every display must lay it out at each density: the
// client area and the face's control, by Tahoma's text height (the desktop's
// rule). The desktop and the web tests check these same rows.
#pragma once
#include <array>

namespace xtest {

struct LayoutCase {
  int dpi, width, height, left, top, controlSize;
};
// The control grows past the picture at the higher densities: the picture
// stays 58 x 59 at its corner, so any size of at least 59 frames it alike.
inline constexpr std::array<LayoutCase, 4> kLayouts = {{
    {96, 562, 387, 232, 120, 57},
    {120, 735, 506, 303, 157, 75},
    {144, 908, 625, 375, 194, 92},
    {192, 1167, 804, 482, 249, 118},
}};

}  // namespace xtest
