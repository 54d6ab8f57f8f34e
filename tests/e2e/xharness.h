// End-to-end harness: a private Xvfb per test, the real game binary started
// on it, keys injected through XTest, and the window's pixels read back.
#pragma once
// GoogleTest first: Xlib's macros (None, Bool) would break its headers.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <sys/types.h>

#include <chrono>
#include <ctime>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

using namespace std::chrono_literals;

// A child process, killed when the object goes if it is still running.
class Process {
 public:
  Process() = default;
  // Starts argv[0] (searched in PATH) with the environment plus `env`;
  // standard error goes to `stderrPath` if one is given.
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

class XServer {
 public:
  // `extraArgs` go to Xvfb as they are (e.g. -cc 5 for a DirectColor default visual).
  explicit XServer(int dpi = 96, const std::string& screen = "1280x1024x24",
                   const std::vector<std::string>& extraArgs = {});
  ~XServer();
  const std::string& name() const { return name_; }
  Display* dpy() const { return dpy_; }
  Window root() const { return DefaultRootWindow(dpy_); }
  // Publishes Xft.dpi in the resource database, as a desktop does.
  void SetXftDpi(int dpi);
  // Kills the server under its clients.
  void Kill();

 private:
  Process server_;
  std::string name_;
  Display* dpy_ = nullptr;
};

struct Image {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;  // 0x00RRGGBB
  std::uint32_t at(int x, int y) const { return pixels[std::size_t(y) * width + x]; }
};

// The game as a player sees it.
class Game {
 public:
  explicit Game(XServer& x, std::vector<std::string> env = {}, const std::string& stderrPath = {});
  Window window() const { return window_; }
  Process& process() { return process_; }
  XServer& server() { return x_; }

  void Key(const std::string& keysym, std::vector<std::string> modifiers = {}, int times = 1);
  void KeyCode(int keycode, int times = 1);
  Image Grab() const;
  // Waits until the client area shows the face with its top-left at x, y
  // (clipped to the control's size) on white; returns false with a description if not.
  bool WaitForFace(int x, int y, std::string* why = nullptr, int controlSize = 57,
                   std::chrono::milliseconds timeout = 5s);
  std::string Property(const char* name, const char* type) const;
  std::vector<long> CardinalProperty(const char* name) const;
  // Waits for the program to end; its exit code.
  std::optional<int> WaitExit(std::chrono::milliseconds timeout = 5s) { return process_.Wait(timeout); }

 private:
  XServer& x_;
  Process process_;
  Window window_ = 0;
};

// Openbox on the server, ready to manage windows.
class WindowManager {
 public:
  explicit WindowManager(XServer& x);
  void Kill();

 private:
  Process wm_;
};

// The whole text of a file.
std::string ReadFile(const std::string& path);
// A new empty file of a name of its own in the tests' temporary folder, so
// that runs at the same time never share one.
std::string TempFile(const std::string& stem);

// The decoded sprite picture, 58 x 59, as the program decodes it.
const Image& SpritePicture();
// White, with the picture's top-left 57 x 57 placed at x, y and clipped to the image.
Image ExpectedFrame(int width, int height, int x, int y, int controlSize = 57);
// Empty if equal; otherwise where and how they first differ.
std::string Compare(const Image& got, const Image& want);

// Waits until `pred` holds, polling.
template <class Pred>
bool WaitFor(Pred pred, std::chrono::milliseconds timeout = 5s) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    struct timespec ts{0, 2'000'000};
    nanosleep(&ts, nullptr);
  }
  return true;
}

// For EXPECT_TRUE: the client area comes to show the face at x, y.
testing::AssertionResult FaceAt(Game& g, int x, int y, int controlSize = 57);
#define EXPECT_FACE(game, x, y) EXPECT_TRUE(::e2e::FaceAt((game), (x), (y)))
#define EXPECT_FACE_IN(game, x, y, size) EXPECT_TRUE(::e2e::FaceAt((game), (x), (y), (size)))

Window FindWindowByClass(Display* dpy, Window root, const char* resName);

}  // namespace e2e
