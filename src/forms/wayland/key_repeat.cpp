// The repeat of a held key: which key repeats, and at what pace.
#include "forms/wayland/key_repeat.h"

#include <algorithm>

namespace forms {

bool TKeyRepeat::SetRate(std::int32_t rate, std::int32_t delayMs) {
  // No keyboard repeats faster than this; a compositor asking for more would
  // only keep the program busy (the player sees a frame per refresh anyway).
  constexpr std::int32_t kMaxRate = 1000;
  rate_ = std::clamp(rate, 0, kMaxRate);
  delayMs_ = std::max(0, delayMs);
  // A key held now goes on at its old pace: the new one applies from the
  // next press, unless repeating is now off.
  return rate_ == 0 && Stop();
}

bool TKeyRepeat::Press(std::uint32_t key, bool repeats) {
  if (!repeats || rate_ == 0) return false;
  key_ = key;
  repeating_ = true;
  // A timer with a zero delay would be disarmed: a delay of 0 means at once.
  timer_.delayNs = std::max<std::int64_t>(1, std::int64_t(delayMs_) * 1'000'000);
  timer_.intervalNs = std::max<std::int64_t>(1, 1'000'000'000 / rate_);
  return true;  // a new press restarts the delay, even of the same key
}

bool TKeyRepeat::Release(std::uint32_t key) { return key == key_ && Stop(); }

bool TKeyRepeat::Stop() {
  const bool was = repeating_;
  repeating_ = false;
  return was;
}

}  // namespace forms
