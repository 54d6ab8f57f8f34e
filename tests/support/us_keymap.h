// The "us" layout's keymap as a compositor sends it, compiled by xkbcommon
// from its rules (evdev, pc105, us): for the fake compositor and the tests of
// the Wayland keyboard.
#pragma once
#include <string>

namespace support {

// The keymap's text, without its NUL; throws if xkbcommon cannot make it.
const std::string& UsKeymap();

}  // namespace support
