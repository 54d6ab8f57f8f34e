// The "us" keymap's text, from xkbcommon and the system's keyboard data.
#include "support/us_keymap.h"

#include <xkbcommon/xkbcommon.h>

#include <cstdlib>
#include <stdexcept>

namespace support {

// The first call compiles the keymap into a function-local static that later calls return; if it
// throws, the static stays unset and the next call tries again.
const std::string& UsKeymap() {
  static const std::string text = [] {
    // Keeps XKB_DEFAULT_* variables from altering the result.
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
    const xkb_rule_names names = {"evdev", "pc105", "us", "", ""};
    xkb_keymap* keymap =
        context ? xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS) : nullptr;
    char* s = keymap ? xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1) : nullptr;
    if (!s) throw std::runtime_error("xkbcommon cannot make the us keymap");
    std::string out = s;
    // The string from xkbcommon is malloc'ed and the caller's to free.
    std::free(s);
    xkb_keymap_unref(keymap);
    xkb_context_unref(context);
    return out;
  }();
  return text;
}

}  // namespace support
