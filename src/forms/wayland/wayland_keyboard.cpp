// The seat's keyboard on Wayland: the compositor's keymap through
// xkbcommon, keysyms to virtual-key codes through the shared table, and
// which held key repeats, which Wayland leaves to the client.
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <string>

#include "forms/input.h"
#include "forms/wayland/keymap_bounds.h"
#include "forms/wayland/protocols.h"
#include "forms/wayland/wayland_platform.h"
#include "forms/wayland/wayland_window.h"
#include "forms/xkeys/keysyms.h"

namespace forms::wayland {

namespace {
// Evdev key codes, as wl_keyboard sends them, are XKB key codes less 8.
constexpr std::uint32_t kEvdevToXkb = 8;
// Repeats handed on at one wake-up at most, should the program have been
// stopped for long while a key was held.
constexpr std::uint64_t kMaxRepeatsAtOnce = 64;
// Far more than any layout's keymap takes.
constexpr std::size_t kMaxKeymapBytes = std::size_t(16) << 20;

// The keymap's text: what the compositor announced, but never more than the
// file holds (touching a mapping past the end of its file is SIGBUS) nor past
// its first NUL; its own copy, so the parser always finds the end.
std::string ReadKeymapText(int fd, std::uint32_t size) {
  struct stat file = {};
  if (fstat(fd, &file) != 0 || file.st_size <= 0) return {};
  const std::size_t length =
      std::min({std::size_t(size), std::size_t(std::uint64_t(file.st_size)), kMaxKeymapBytes});
  if (length == 0) return {};
  void* map = mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd, 0);
  if (map == MAP_FAILED) return {};
  const char* text = static_cast<const char*>(map);
  std::string copy(text, strnlen(text, length));
  munmap(map, length);
  return copy;
}

// The library's own complaints about a keymap go nowhere: a keymap that does
// not compile leaves the one there was, which is all a player could notice.
void QuietXkbLog(xkb_context*, xkb_log_level, const char*, va_list) {}
}  // namespace

struct KeyboardListener {
  static WaylandKeyboard& Of(void* data) { return *static_cast<WaylandKeyboard*>(data); }
  static void Keymap(void* data, wl_keyboard*, std::uint32_t format, std::int32_t fd, std::uint32_t size) {
    Of(data).Keymap(format, fd, size);
  }
  static void Enter(void* data, wl_keyboard*, std::uint32_t, wl_surface* surface, wl_array*) {
    WaylandKeyboard& k = Of(data);
    k.focus_ = k.platform_.Find(surface);
  }
  static void Leave(void* data, wl_keyboard*, std::uint32_t, wl_surface*) {
    WaylandKeyboard& k = Of(data);
    k.focus_ = nullptr;
    k.StopRepeat();
  }
  static void Key(void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t key,
                  std::uint32_t state) {
    Of(data).Key(key, state == WL_KEYBOARD_KEY_STATE_PRESSED);
  }
  static void Modifiers(void* data, wl_keyboard*, std::uint32_t, std::uint32_t depressed,
                        std::uint32_t latched, std::uint32_t locked, std::uint32_t group) {
    WaylandKeyboard& k = Of(data);
    if (k.state_) xkb_state_update_mask(k.state_, depressed, latched, locked, 0, 0, group);
  }
  static void RepeatInfo(void* data, wl_keyboard*, std::int32_t rate, std::int32_t delay) {
    WaylandKeyboard& k = Of(data);
    if (k.repeat_.SetRate(rate, delay)) k.repeatChanged_ = true;
  }

  static constexpr wl_keyboard_listener kKeyboard = {Keymap, Enter, Leave, Key, Modifiers, RepeatInfo};
};

WaylandKeyboard::~WaylandKeyboard() {
  SetKeyboard(false, nullptr);
  if (context_) xkb_context_unref(context_);
}

void WaylandKeyboard::Forget(const WaylandWindow* window) {
  if (focus_ != window) return;
  focus_ = nullptr;
  StopRepeat();
}

void WaylandKeyboard::StopRepeat() {
  if (repeat_.Stop()) repeatChanged_ = true;
}

void WaylandKeyboard::SetKeyboard(bool has, wl_seat* seat) {
  if (has && !keyboard_) {
    keyboard_ = wl_seat_get_keyboard(seat);
    wl_keyboard_add_listener(keyboard_, &KeyboardListener::kKeyboard, this);
    if (!context_) {
      // The compositor sends a complete keymap: no folder of keymap files, the
      // user's or the system's, and no name from the environment is needed.
      context_ = xkb_context_new(
          xkb_context_flags(XKB_CONTEXT_NO_DEFAULT_INCLUDES | XKB_CONTEXT_NO_ENVIRONMENT_NAMES));
      if (context_) xkb_context_set_log_fn(context_, QuietXkbLog);
    }
  } else if (!has && keyboard_) {
    if (wl_keyboard_get_version(keyboard_) >= WL_KEYBOARD_RELEASE_SINCE_VERSION)
      wl_keyboard_release(keyboard_);
    else
      wl_keyboard_destroy(keyboard_);
    keyboard_ = nullptr;
    focus_ = nullptr;
    StopRepeat();
    if (state_) xkb_state_unref(state_);
    if (keymap_) xkb_keymap_unref(keymap_);
    state_ = nullptr;
    keymap_ = nullptr;
  }
}

void WaylandKeyboard::Keymap(std::uint32_t format, int fd, std::uint32_t size) {
  xkb_keymap* keymap = nullptr;
  if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && context_) {
    const std::string text = ReadKeymapText(fd, size);
    if (KeycodesWithinBounds(text))
      keymap = xkb_keymap_new_from_string(context_, text.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1,
                                          XKB_KEYMAP_COMPILE_NO_FLAGS);
  }
  close(fd);
  xkb_state* state = keymap ? xkb_state_new(keymap) : nullptr;
  if (!state) {  // keep the keymap there was
    if (keymap) xkb_keymap_unref(keymap);
    return;
  }
  if (state_) xkb_state_unref(state_);
  if (keymap_) xkb_keymap_unref(keymap_);
  keymap_ = keymap;
  state_ = state;
  shift_ = xkb_keymap_mod_get_index(keymap, XKB_MOD_NAME_SHIFT);
  ctrl_ = xkb_keymap_mod_get_index(keymap, XKB_MOD_NAME_CTRL);
  alt_ = xkb_keymap_mod_get_index(keymap, XKB_MOD_NAME_ALT);
}

void WaylandKeyboard::Key(std::uint32_t key, bool pressed) {
  if (!pressed) {
    if (repeat_.Release(key)) repeatChanged_ = true;
    return;
  }
  if (!focus_ || !state_) return;
  const Word vk = VirtualKey(state_, key);
  // A key that means nothing to the forms needs no repeat either.
  const bool repeats = vk != 0 && xkb_keymap_key_repeats(keymap_, key + kEvdevToXkb);
  if (repeat_.Press(key, repeats)) repeatChanged_ = true;
  if (vk != 0) KeyDown(vk);
}

Word WaylandKeyboard::VirtualKey(xkb_state* state, std::uint32_t key) {
  // With NumLock off the keypad's 8 is KP_Up, an arrow, with it on a digit.
  return KeysymToVirtualKey(xkb_state_key_get_one_sym(state, key + kEvdevToXkb));
}

void WaylandKeyboard::KeyDown(Word vk) {
  TShiftState shift;
  auto active = [&](xkb_mod_index_t mod) {
    return mod != XKB_MOD_INVALID && xkb_state_mod_index_is_active(state_, mod, XKB_STATE_MODS_EFFECTIVE) > 0;
  };
  if (active(shift_)) shift = shift | ssShift;
  if (active(ctrl_)) shift = shift | ssCtrl;
  if (active(alt_)) shift = shift | ssAlt;
  TForm& form = focus_->form();
  platform_.Post([&form, vk, shift] { InputKeyDown(form, vk, shift); });
}

std::optional<TRepeatTimer> WaylandKeyboard::TakeRepeatChange() {
  if (!repeatChanged_) return std::nullopt;
  repeatChanged_ = false;
  return repeat_.Timer();
}

int WaylandKeyboard::Repeat(std::uint64_t expiries) {
  if (!repeat_.Repeating() || !focus_ || !state_) return 0;
  const std::uint64_t n = std::min(expiries, kMaxRepeatsAtOnce);
  // As the modifiers select it now: NumLock may have changed since the press.
  const Word vk = VirtualKey(state_, repeat_.Key());
  if (vk == 0) return 0;
  for (std::uint64_t i = 0; i < n; ++i) KeyDown(vk);
  return int(n);
}

}  // namespace forms::wayland
