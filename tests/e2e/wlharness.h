// Wayland end-to-end harness: a headless sway of the test's own (its own
// runtime folder, run unprivileged since sway refuses root), the real game
// binary as its client, keys through wtype (virtual keyboard), the output's
// pixels through grim (screencopy), the window tree through swaymsg and jq.
#pragma once
#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace wl {

using namespace std::chrono_literals;

// A child process, killed when the object goes if it is still running.
class Process {
 public:
  Process() = default;
  // argv[0] is searched in PATH; `env` entries replace or add to the
  // environment (NAME=VALUE), or take a variable out of it (NAME).
  Process(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
          const std::string& stderrPath = {});
  Process(Process&& o) noexcept : pid_(o.pid_) { o.pid_ = -1; }
  Process& operator=(Process&& o) noexcept;
  ~Process();
  pid_t pid() const { return pid_; }
  // The exit code, or nullopt if still running after `timeout`; -signal if killed by one.
  std::optional<int> Wait(std::chrono::milliseconds timeout);
  void Kill(int signal);

 private:
  pid_t pid_ = -1;
};

// Runs a command to its end: its standard output, and its exit code in `code`.
std::string Output(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
                   int* code = nullptr);

struct Image {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;  // 0x00RRGGBB; 0xAARRGGBB from Weston::Grab
  std::uint32_t at(int x, int y) const { return pixels[std::size_t(y) * width + x]; }
  Image Crop(int x, int y, int w, int h) const;
};

// A window as sway's tree shows it; sizes in logical pixels.
struct View {
  std::string shell, appId, title;
  int pid = 0;
  int x = 0, y = 0, width = 0, height = 0;  // the client area on the output
};

class Sway {
 public:
  // One headless output of `width` x `height` pixels at `scale`.
  explicit Sway(int scale = 1, int width = 1280, int height = 1024);
  ~Sway();
  int scale() const { return scale_; }
  // What a client needs to connect; DISPLAY empty, so no X11 fallback hides a failure.
  std::vector<std::string> ClientEnv() const;
  std::string Msg(const std::vector<std::string>& args) const;
  std::optional<View> FindView(pid_t pid) const;
  Image Grab() const;
  // wtype with these arguments, after a pause: a virtual keyboard's first
  // keymap upload can swallow keys sent at once.
  void Type(const std::vector<std::string>& args) const;
  void Kill();

 private:
  int scale_;
  std::string dir_, display_, ipc_;
  Process sway_;
};

// A headless weston of the test's own, with its desktop shell. It has no
// seat (no keys) and draws no decorations for xdg-shell clients.
class Weston {
 public:
  Weston();
  ~Weston();
  std::vector<std::string> ClientEnv() const;
  // The output through weston-screenshooter. Its PNG takes the X byte of
  // XRGB8888 surfaces for alpha: the game's client area comes out with
  // alpha 0 (and, through premultiplying, black).
  Image Grab() const;

 private:
  std::string dir_;
  Process weston_;
};

// The game on a Sway, as a player sees it.
class Game {
 public:
  explicit Game(Sway& sway, std::vector<std::string> env = {}, const std::string& stderrPath = {});
  Process& process() { return process_; }
  const View& view() const { return view_; }
  // The client area, in buffer pixels.
  Image Grab() const;
  // Waits until the client area shows the face at x, y on white.
  testing::AssertionResult FaceAt(int x, int y, int controlSize = 57, std::chrono::milliseconds timeout = 5s);
  // The view again, for a size that changes.
  void Refresh();

 private:
  Sway& sway_;
  Process process_;
  View view_;
};

// White, with the picture's top-left 57 x 57 (or `controlSize`) at x, y.
Image ExpectedFrame(int width, int height, int x, int y, int controlSize = 57);
// Empty if equal; otherwise where and how they first differ.
std::string Compare(const Image& got, const Image& want);
std::string ReadFile(const std::string& path);

template <class Pred>
bool WaitFor(Pred pred, std::chrono::milliseconds timeout = 5s) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    struct timespec ts{0, 5'000'000};
    nanosleep(&ts, nullptr);
  }
  return true;
}

}  // namespace wl
