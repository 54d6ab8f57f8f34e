// The Wayland seat: the first one offered, its capabilities handed to the
// keyboard and the pointer, and the timerfd that repeats a held key.
#include "forms/wayland/wayland_seat.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include "forms/wayland/protocols.h"

namespace forms::wayland {

// libwayland hands back as `data` the WaylandSeat that Offer registered, so these static functions
// only forward to it.
struct SeatListener {
  static void Capabilities(void* data, wl_seat*, std::uint32_t caps) {
    static_cast<WaylandSeat*>(data)->Capabilities(caps);
  }
  static void Name(void*, wl_seat*, const char*) {}
  static constexpr wl_seat_listener kSeat = {Capabilities, Name};
};

void WaylandSeat::Offer(wl_seat* seat) {
  if (seat_) {
    wl_seat_destroy(seat);
    return;
  }
  seat_ = seat;
  wl_seat_add_listener(seat_, &SeatListener::kSeat, this);
}

void WaylandSeat::Close() {
  // The pointer and keyboard go before the seat they came from. Each handle is reset, so the
  // destructor's second Close finds nothing left to free.
  pointer_.Close();
  keyboard_.SetKeyboard(false, nullptr);
  if (seat_) wl_seat_destroy(seat_);
  seat_ = nullptr;
  if (timerFd_ >= 0) close(timerFd_);
  timerFd_ = -1;
}

void WaylandSeat::Capabilities(std::uint32_t caps) {
  pointer_.SetPointer((caps & WL_SEAT_CAPABILITY_POINTER) != 0, seat_);
  const bool keyboard = (caps & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
  // Made once and kept if the keyboard goes. Should creation fail, the descriptor stays -1 and
  // ArmRepeat does nothing.
  if (keyboard && timerFd_ < 0) timerFd_ = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
  keyboard_.SetKeyboard(keyboard, seat_);
}

void WaylandSeat::ArmRepeat() {
  if (timerFd_ < 0) return;
  const std::optional<TRepeatTimer> t = keyboard_.TakeRepeatChange();
  if (!t) return;
  itimerspec setting{};
  // tv_nsec must stay below a second: 1,500,000,000 ns becomes 1 s and 500,000,000 ns. A delay of
  // zero disarms the timer.
  setting.it_value = {time_t(t->delayNs / 1'000'000'000), long(t->delayNs % 1'000'000'000)};
  setting.it_interval = {time_t(t->intervalNs / 1'000'000'000), long(t->intervalNs % 1'000'000'000)};
  timerfd_settime(timerFd_, 0, &setting, nullptr);
}

int WaylandSeat::OnTimer() {
  std::uint64_t expiries = 0;
  // Non-blocking: with no expiry since the last read or setting, this fails and no key-down is
  // handed on.
  if (read(timerFd_, &expiries, sizeof expiries) != ssize_t(sizeof expiries)) return 0;
  return keyboard_.Repeat(expiries);
}

}  // namespace forms::wayland
