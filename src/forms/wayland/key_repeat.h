// The repeat of a held key, which Wayland leaves to the client: which key
// repeats, and when. The backend owns the timer
// and sets it to Timer() whenever a call here says the setting changed.
#pragma once
#include <cstdint>

namespace forms {

// A timer setting: first expiry after `delayNs`, then every `intervalNs`.
// A delay of 0 means disarmed.
struct TRepeatTimer {
  std::int64_t delayNs = 0, intervalNs = 0;
  constexpr bool Armed() const { return delayNs > 0; }
  constexpr bool operator==(const TRepeatTimer&) const = default;
};

class TKeyRepeat {
 public:
  // The system's rate (repeats per second, 0 for none) and delay in ms.
  // True if the timer changed (a held key stops when repeating is turned off).
  bool SetRate(std::int32_t rate, std::int32_t delayMs);
  // A key went down. Only a key that repeats (not a modifier) takes over the
  // repeat; any other leaves the held one repeating. True if the timer changed.
  bool Press(std::uint32_t key, bool repeats);
  // A key went up: the repeat stops if it was the repeating one.
  bool Release(std::uint32_t key);
  // The window lost the keyboard: nothing repeats any more.
  bool Stop();

  bool Repeating() const { return repeating_; }
  std::uint32_t Key() const { return key_; }
  // What the timer must be set to: disarmed unless a key repeats, else the
  // pace there was when that key went down.
  TRepeatTimer Timer() const { return repeating_ ? timer_ : TRepeatTimer{}; }

 private:
  std::int32_t rate_ = 25, delayMs_ = 600;  // until the system says otherwise
  std::uint32_t key_ = 0;
  bool repeating_ = false;
  TRepeatTimer timer_;
};

}  // namespace forms
