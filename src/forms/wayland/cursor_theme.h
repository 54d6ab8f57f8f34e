// The cursor theme's arrow, read by the program itself: the theme named by
// XCURSOR_THEME (or "default") in the folders of XCURSOR_PATH (or the usual
// ones under HOME, XDG_DATA_HOME and /usr/share), following the themes each
// inherits, and of its file only the first frame of the size nearest the one
// asked for. What a theme holds is the user's or a package's: inheritance
// that loops or runs deep, files that are huge, odd or not files at all are
// passed over, and cost the game nothing.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace forms::wayland {

struct TCursorImage {
  int width = 0, height = 0;
  int hotspotX = 0, hotspotY = 0;
  std::vector<std::uint32_t> pixels;  // premultiplied ARGB, row by row
};

struct TCursorSearch {
  std::optional<TCursorImage> arrow;
  // No folder of the theme was found anywhere: no theme is installed.
  bool noTheme = true;
};

// The arrow ("left_ptr", else "default") of `theme` (nullptr or empty:
// "default") at `size` pixels.
TCursorSearch FindArrow(const char* theme, int size);

// The first frame of the size nearest `size` in the Xcursor file at `path`,
// if it is a regular file, sound and within bounds.
std::optional<TCursorImage> ReadCursorFile(const std::string& path, int size);

}  // namespace forms::wayland
