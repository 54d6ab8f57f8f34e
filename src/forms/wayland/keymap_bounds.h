// What of a compositor's keymap text may reach libxkbcommon: key codes that
// keyboards have. The library sizes its tables by the highest key code
// declared (a keymap of 150 bytes can ask for gigabytes) and aborts on codes
// of 2^30 or more.
#pragma once
#include <cstdint>
#include <string_view>

namespace forms::wayland {

// Evdev's codes end at 0x2ff (KEY_MAX), XKB's 8 later: this leaves room.
constexpr std::uint64_t kMaxXkbKeycode = 4095;

// True if `text` has a keycodes section and every number in it (key codes,
// the minimum and maximum, indicator numbers) is a plain number within
// kMaxXkbKeycode. Anything else there (an expression, a fraction, a sign)
// makes it a broken keymap, as no sound one has them.
bool KeycodesWithinBounds(std::string_view text);

}  // namespace forms::wayland
