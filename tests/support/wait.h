// Polling until a condition holds, for code that watches another process.
#pragma once
#include <chrono>
#include <ctime>

namespace xtest {

// Waits until `pred` holds, polling every 2 ms; `pred` is asked at least once.
template <class Pred>
bool WaitFor(Pred pred, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    struct timespec ts{0, 2'000'000};
    nanosleep(&ts, nullptr);
  }
  return true;
}

}  // namespace xtest
