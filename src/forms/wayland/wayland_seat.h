// The Wayland seat: the keyboard and the pointer its capabilities give, and
// the timer that repeats a held key, which the platform's loop waits on
// beside the connection.
#pragma once
#include <cstdint>
#include <optional>

#include "forms/types.h"
#include "forms/wayland/key_repeat.h"

struct wl_seat;
struct wl_keyboard;
struct wl_pointer;
struct wl_surface;
struct wl_cursor_theme;
struct wl_buffer;
struct xkb_context;
struct xkb_keymap;
struct xkb_state;

namespace forms::wayland {

class WaylandPlatform;
class WaylandWindow;

// The seat's keyboard: its keymap, modifiers, focus and which key repeats.
class WaylandKeyboard {
 public:
  explicit WaylandKeyboard(WaylandPlatform& platform) : platform_(platform) {}
  ~WaylandKeyboard();
  // The seat has a keyboard, or has no more.
  void SetKeyboard(bool has, wl_seat* seat);
  // The repeat's timer setting, if it changed since it was last taken.
  std::optional<TRepeatTimer> TakeRepeatChange();
  // The repeat timer fired `expiries` times: one key-down each, up to a
  // few at once. The number handed on.
  int Repeat(std::uint64_t expiries);
  // `window` is going: keys no longer go to it.
  void Forget(const WaylandWindow* window);
  // The virtual-key code of evdev key `key` as the keymap and the modifiers
  // of `state` select its keysym; 0 for a key the forms have no code for.
  static Word VirtualKey(xkb_state* state, std::uint32_t key);

 private:
  friend struct KeyboardListener;
  void Keymap(std::uint32_t format, int fd, std::uint32_t size);
  void Key(std::uint32_t key, bool pressed);
  // The key-down of `vk` (not 0), with the modifiers held now.
  void KeyDown(Word vk);
  // Nothing repeats any more.
  void StopRepeat();

  WaylandPlatform& platform_;
  wl_keyboard* keyboard_ = nullptr;
  xkb_context* context_ = nullptr;
  xkb_keymap* keymap_ = nullptr;
  xkb_state* state_ = nullptr;
  // The keymap's Shift, Control and Alt, looked up once per keymap
  // (xkb_mod_index_t; all ones, XKB_MOD_INVALID, for one it lacks).
  std::uint32_t shift_ = UINT32_MAX, ctrl_ = UINT32_MAX, alt_ = UINT32_MAX;
  WaylandWindow* focus_ = nullptr;
  TKeyRepeat repeat_;
  bool repeatChanged_ = false;
};

// The seat's pointer: the cursor theme's arrow over the window, nothing more.
class WaylandPointer {
 public:
  explicit WaylandPointer(WaylandPlatform& platform) : platform_(platform) {}
  // The seat has a pointer, or has no more.
  void SetPointer(bool has, wl_seat* seat);
  // Everything goes, while the connection is still there.
  void Close();

 private:
  friend struct PointerListener;
  void Enter(std::uint32_t serial, wl_surface* surface);
  // The theme's arrow in a surface of its own, once; false if there is none.
  bool Load();
  // The cursor library's own arrow, at `size` pixels, in a buffer of its
  // theme, for `theme` that is installed nowhere.
  wl_buffer* BuiltInArrow(const char* theme, int size);

  WaylandPlatform& platform_;
  wl_pointer* pointer_ = nullptr;
  wl_surface* surface_ = nullptr;
  wl_buffer* buffer_ = nullptr;       // the arrow read from the theme's file
  wl_cursor_theme* theme_ = nullptr;  // or the library's, which holds its buffer
  std::int32_t width_ = 0, height_ = 0, hotspotX_ = 0, hotspotY_ = 0;  // in buffer pixels
  int scale_ = 1;
  bool tried_ = false;
};

class WaylandSeat {
 public:
  explicit WaylandSeat(WaylandPlatform& platform) : pointer_(platform), keyboard_(platform) {}
  ~WaylandSeat() { Close(); }
  // A seat the compositor offers: the first is taken, any other let go (one
  // is enough for a game).
  void Offer(wl_seat* seat);
  // Everything goes, while the connection is still there.
  void Close();
  // The repeat timer, for the loop's poll; -1 before the seat has a keyboard.
  int TimerFd() const { return timerFd_; }
  // Sets the timer as the keys left it, just before the program waits: a
  // key's frame goes to the compositor first.
  void ArmRepeat();
  // The timer fired: the number of key-downs handed on.
  int OnTimer();
  // `window` is going: keys no longer go to it.
  void Forget(const WaylandWindow* window) { keyboard_.Forget(window); }

 private:
  friend struct SeatListener;
  void Capabilities(std::uint32_t caps);

  wl_seat* seat_ = nullptr;
  WaylandPointer pointer_;
  WaylandKeyboard keyboard_;
  int timerFd_ = -1;
};

}  // namespace forms::wayland
