// Keysyms to the desktop's virtual-key codes, for the backends that receive
// keysyms: X11 (through Xlib) and Wayland (through xkbcommon). Both use the
// X keysym values.
#pragma once
#include <cstdint>

#include "forms/types.h"

namespace forms {

// The virtual-key code of a keysym; 0 for keys that have none. The keypad's
// keys come as arrows, Home, End... with NumLock off and as digits with it
// on: both map to what those keys are called then.
Word KeysymToVirtualKey(std::uint32_t sym);

}  // namespace forms
