// The tests' side of the fake compositor: one started in a runtime folder of
// its own, commands sent to it, what the client did read back; and the game
// run as its client, with its standard error and its use of the machine.
#pragma once
#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "support/frames.h"
#include "support/image.h"
#include "support/process.h"
#include "support/wait.h"

namespace fakewl {

using namespace std::chrono_literals;
using xtest::Image;
using xtest::Process;

// The game is built as the tests are: with AddressSanitizer, whose
// quarantine keeps freed memory and which needs the whole address space, a
// bound on what the game itself takes means nothing.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

class FakeCompositor {
 public:
  // `flags` as tests/fakewl/main.cpp takes them; the socket is wayland-fake.
  explicit FakeCompositor(const std::vector<std::string>& flags = {});
  ~FakeCompositor();
  FakeCompositor(const FakeCompositor&) = delete;
  FakeCompositor& operator=(const FakeCompositor&) = delete;

  const std::string& dir() const { return dir_; }
  std::string SocketPath() const { return dir_ + "/wayland-fake"; }
  // What the game needs to connect: no DISPLAY, so no X11 fallback hides a
  // failure, and no WAYLAND_SOCKET.
  std::vector<std::string> ClientEnv() const;
  // One command and its answer line; throws if none comes within `timeout`.
  std::string Send(const std::string& command, std::chrono::milliseconds timeout = 10s);
  // One value of the `state` command: live, maxlive, commits, acked, ...
  long long State(const std::string& key) { return Value("state", key); }
  // One value of a command that answers KEY=VALUE pairs (state, cursor).
  long long Value(const std::string& command, const std::string& key);
  // The top-left part of the last buffer committed to the window.
  Image Shown();
  // Waits until the window shows the face at x, y on white.
  testing::AssertionResult FaceAt(int x, int y, int controlSize = 57, std::chrono::milliseconds timeout = 5s);
  // Sends a configure and waits until the client has acknowledged it;
  // `states` as the command takes them ("maximized").
  testing::AssertionResult Configure(long long width, long long height, const std::string& states = "");

 private:
  void Stop();
  std::string ReadLine(std::chrono::milliseconds timeout);

  std::string dir_;
  xtest::Process process_;
  int fd_ = -1;  // its standard input and output
  std::string input_;
};

// The game as the fake's client, its standard error in a file of its own;
// or another program (`argv`) in its place.
class Game {
 public:
  explicit Game(const std::vector<std::string>& env, std::vector<std::string> argv = {});
  explicit Game(FakeCompositor& fake, const std::vector<std::string>& env = {},
                std::vector<std::string> argv = {});
  ~Game();
  // Its exit code once it has ended (see Process::Wait), kept once known.
  std::optional<int> Wait(std::chrono::milliseconds timeout);
  bool Running() { return !Wait(0ms); }
  std::string Stderr() const { return xtest::ReadFile(stderr_); }
  // Its user and system CPU time so far, and its peak resident memory.
  std::chrono::milliseconds CpuTime() const;
  long PeakRssKb() const;
  // How often it has been woken up so far: the times it gave the CPU up or
  // had it taken away (its context switches).
  long long Wakeups() const;

 private:
  std::string stderr_;
  Process process_;
  pid_t pid_;
  std::optional<int> code_;
};

// The face's left edge on row y of what is shown, among the places an arrow
// can take it; -1 if it is not there.
int FindFace(const Image& shown, int y);

// How the game ended, or that it runs, and its standard error: for a failure's message.
std::string Ending(Game& game);

}  // namespace fakewl
