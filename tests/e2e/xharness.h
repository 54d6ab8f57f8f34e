// End-to-end harness: the real game on a private Xvfb (tests/support), keys
// injected through XTest, and its client area compared with the frame it
// should show.
#pragma once
// GoogleTest first: Xlib's macros (None, Bool) would break its headers.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/frames.h"
#include "support/process.h"
#include "support/wait.h"
#include "support/xclient.h"
#include "support/xserver.h"

namespace e2e {

using namespace std::chrono_literals;
using xtest::Compare;
using xtest::ExpectedFrame;
using xtest::Image;
using xtest::Process;
using xtest::ReadFile;
using xtest::SpritePicture;
using xtest::TempFile;
using xtest::WaitFor;
using xtest::WindowManager;
using xtest::XServer;

// What to start as the game, and how to know its window.
struct Launch {
  std::vector<std::string> argv;
  std::string windowClass = "smaylokhod";      // WM_CLASS instance
  std::chrono::milliseconds timeout = 5s;      // for the window to be shown
};

// The game as a player sees it: started on `x`, its window shown and given
// the focus (no window manager may be there to give it).
class Game {
 public:
  // The test program's game (defined below).
  inline explicit Game(XServer& x, std::vector<std::string> env = {}, const std::string& stderrPath = {});
  Game(XServer& x, const Launch& launch, std::vector<std::string> env, const std::string& stderrPath = {});
  Window window() const { return window_; }
  Process& process() { return process_; }
  XServer& server() { return x_; }

  void Focus() { xtest::Focus(x_.dpy(), window_); }
  void Key(const std::string& keysym, std::vector<std::string> modifiers = {}, int times = 1) {
    xtest::TypeKeys(x_.dpy(), {keysym}, modifiers, times);
  }
  void KeyCode(int keycode, int times = 1) { xtest::TapKeyCode(x_.dpy(), unsigned(keycode), times); }
  Image Grab() const { return xtest::Grab(x_.dpy(), window_); }
  // Waits until the client area shows the face with its top-left at x, y
  // (clipped to the control's size) on white; returns false with a description if not.
  bool WaitForFace(int x, int y, std::string* why = nullptr, int controlSize = 57,
                   std::chrono::milliseconds timeout = 5s);
  std::string Property(const char* name, const char* type) const {
    return xtest::TextProperty(x_.dpy(), window_, name, type);
  }
  std::vector<long> CardinalProperty(const char* name) const {
    return xtest::CardinalProperty(x_.dpy(), window_, name);
  }
  // Waits for the program to end; its exit code.
  std::optional<int> WaitExit(std::chrono::milliseconds timeout = 5s) { return process_.Wait(timeout); }

 private:
  XServer& x_;
  Process process_;
  Window window_ = 0;
};

// For EXPECT_TRUE: the client area comes to show the face at x, y.
testing::AssertionResult FaceAt(Game& g, int x, int y, int controlSize = 57);

// Binds the socket `fd` to a display of a test's own, the first free from
// `first` on: an abstract socket named as an X server's, which Xlib tries
// first. Its name, ":N".
std::string BindAsDisplay(int fd, int first);
#define EXPECT_FACE(game, x, y) EXPECT_TRUE(::e2e::FaceAt((game), (x), (y)))
#define EXPECT_FACE_IN(game, x, y, size) EXPECT_TRUE(::e2e::FaceAt((game), (x), (y), (size)))

// The first window below `top` whose WM_CLASS instance is `resName`, mapped or not.
inline Window FindWindowByClass(Display* dpy, Window top, const char* resName) {
  return xtest::FindWindow(dpy, top, resName, false);
}

#ifdef SMAYLOKHOD_BINARY
// Each test program names its game: the build's, a wrapper around it, or the
// installed one.
inline Game::Game(XServer& x, std::vector<std::string> env, const std::string& stderrPath)
    : Game(x, Launch{{SMAYLOKHOD_BINARY}}, std::move(env), stderrPath) {}

// The usual start of a test: a server of its own at 96 dpi, no window
// manager, and the game on it showing its first frame.
class GameTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(FaceAt(g, 232, 120)); }

  XServer x;
  Game g{x};
};
#endif

}  // namespace e2e
