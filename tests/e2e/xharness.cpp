// The game under test, as a player on X sees it.
#include "xharness.h"

#include <sys/socket.h>
#include <sys/un.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace e2e {

Game::Game(XServer& x, const Launch& launch, std::vector<std::string> env, const std::string& stderrPath) : x_(x) {
  const std::vector<std::string> display = x.ClientEnvironment();
  env.insert(env.end(), display.begin(), display.end());
  process_ = Process(launch.argv, env, stderrPath);
  window_ = xtest::WaitForWindow(x_.dpy(), launch.windowClass, launch.timeout);
  if (!window_) throw std::runtime_error("the window of " + launch.argv.back() + " did not appear");
  Focus();
}

// The lambda takes a fresh Grab at each poll, so a face drawn late still counts once it shows.
bool Game::WaitForFace(int x, int y, std::string* why, int controlSize, std::chrono::milliseconds timeout) {
  return xtest::WaitForFace([&] { return Grab(); }, x, y, controlSize, timeout, why);
}

testing::AssertionResult FaceAt(Game& g, int x, int y, int controlSize) {
  std::string why;
  if (g.WaitForFace(x, y, &why, controlSize)) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "the face is not at " << x << "," << y << ": " << why;
}

std::string BindAsDisplay(int fd, int first) {
  for (int n = first;; ++n) {
    const std::string path = "/tmp/.X11-unix/X" + std::to_string(n);
    // The zeroed struct leaves sun_path[0] at 0, which marks an abstract name, so the path is
    // copied in from byte 1 on.
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::memcpy(a.sun_path + 1, path.data(), path.size());
    // The length takes in the leading zero but no padding, since every byte counted is part of an
    // abstract name. "/tmp/.X11-unix/X99" has 18 characters, which gives 2 + 1 + 18 = 21.
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), socklen_t(offsetof(sockaddr_un, sun_path) + 1 + path.size())) == 0)
      return ":" + std::to_string(n);
    // Only a taken name moves on to the next number. From `first` = 100 the last one tried is
    // 3101.
    if (errno != EADDRINUSE || n > first + 3000) throw std::runtime_error("no free display for the test");
  }
}

}  // namespace e2e
