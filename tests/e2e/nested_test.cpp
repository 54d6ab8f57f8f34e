// The native Wayland client under compositors windowed in an Xvfb of the
// test's own: KWin at fractional and whole scales, weston with libdecor's
// title bar. The compositor's output is an X window, so the test reads the
// pixels it shows (not only what the client sent) and clicks with the X
// server's pointer.
#include <gtest/gtest.h>
// After GoogleTest, whose names Xlib's macros (None) would take.
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/frames.h"
#include "support/process.h"
#include "support/wait.h"
#include "support/xclient.h"
#include "support/xserver.h"

namespace {

using namespace std::chrono_literals;
using xtest::Image;
using xtest::Process;

// A box in the compositor's output, in device pixels.
struct Box {
  int left = 0, top = 0, width = 0, height = 0;
};

// The client area: the box of the rows that hold a long run of pure white
// (a title's letters make only short ones). The face, wherever it is, leaves
// a long run beside it in a client area of the game's size.
Box ClientArea(const Image& shot) {
  int left = 1 << 30, right = -1, top = -1, bottom = -1;
  for (int y = 0; y < shot.height; ++y) {
    for (int x = 0, run = 0; x < shot.width; ++x) {
      run = (shot.at(x, y) & 0xFFFFFF) == 0xFFFFFF ? run + 1 : 0;
      if (run == 200) {
        int end = x;
        while (end + 1 < shot.width && (shot.at(end + 1, y) & 0xFFFFFF) == 0xFFFFFF) ++end;
        left = std::min(left, x - run + 1);
        right = std::max(right, end + 1);
        if (top < 0) top = y;
        bottom = y + 1;
      }
    }
  }
  if (top < 0) return {};
  // Rows of the face alone may hold no long run: the box spans the rows between.
  return {left, top, right - left, bottom - top};
}

// A compositor windowed on its own Xvfb, in a runtime and home folder of its
// own (KWin writes its settings there), with its socket wayland-nested.
class Nested {
 public:
  // `argv` gets the X display as {DISPLAY}.
  explicit Nested(std::vector<std::string> argv) : x_(96, "1920x1200x24", {}, "/dev/null") {
    std::string dir = testing::TempDir() + "smaylokhod-nested-XXXXXX";
    if (!mkdtemp(dir.data())) throw std::runtime_error("mkdtemp");
    dir_ = dir;
    for (std::string& a : argv)
      if (auto at = a.find("{DISPLAY}"); at != std::string::npos) a.replace(at, 9, x_.name());
    // Its standard output too goes to the log: nothing of it may hold the test's.
    const std::string log = dir_ + "/compositor.log";
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    server_ = Process(argv,
                      {"DISPLAY=" + x_.name(), "XDG_RUNTIME_DIR=" + dir_, "HOME=" + dir_,
                       "XDG_CONFIG_HOME=" + dir_ + "/config", "KWIN_WAYLAND_NO_PERMISSION_CHECKS=1",
                       "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "DBUS_SESSION_BUS_ADDRESS"},
                      log, true, out);
    if (out >= 0) close(out);
    const bool up = xtest::WaitFor(
        [&] { return std::filesystem::exists(dir_ + "/wayland-nested") && (output_ = OutputWindow()); }, 15s);
    if (!up) {
      const std::string said = xtest::ReadFile(log);
      server_.Kill(SIGKILL);
      std::filesystem::remove_all(dir_);
      throw std::runtime_error("the compositor did not start: " + said);
    }
  }
  ~Nested() {
    server_.Kill(SIGTERM);
    if (!server_.Wait(5s)) server_.Kill(SIGKILL);
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  const std::string& dir() const { return dir_; }
  std::vector<std::string> ClientEnv() const {
    return {"XDG_RUNTIME_DIR=" + dir_, "WAYLAND_DISPLAY=wayland-nested", "DISPLAY="};
  }
  Image Shot() const { return xtest::Grab(x_.dpy(), output_); }
  // The client area's pixels, once it is of that size; empty if it never is.
  Image ClientArea(int width, int height, std::chrono::milliseconds timeout = 10s) {
    Image area;
    xtest::WaitFor(
        [&] {
          const Image shot = Shot();
          const Box b = ::ClientArea(shot);
          area = shot.Crop(b.left, b.top, b.width, b.height);
          last_ = b;
          return b.width == width && b.height == height;
        },
        timeout);
    return last_.width == width && last_.height == height ? area : Image{};
  }
  const Box& last() const { return last_; }
  // Two clicks of the first button at x, y of the output, as a double-click.
  void DoubleClick(int x, int y) {
    int ox = 0, oy = 0;
    Window child;
    XTranslateCoordinates(x_.dpy(), output_, x_.root(), x, y, &ox, &oy, &child);
    // From outside the window in: the compositor follows the pointer from its
    // enter, and each step is a motion it sees.
    for (const auto& [px, py] : {std::pair{1900, 1190}, std::pair{ox - 10, oy - 10}, std::pair{ox, oy}}) {
      XTestFakeMotionEvent(x_.dpy(), -1, px, py, 0);
      XSync(x_.dpy(), False);
      usleep(100 * 1000);
    }
    for (int i = 0; i < 2; ++i) {
      XTestFakeButtonEvent(x_.dpy(), 1, True, 0);
      XTestFakeButtonEvent(x_.dpy(), 1, False, 0);
      XSync(x_.dpy(), False);
      usleep(60 * 1000);
    }
  }

 private:
  // The compositor's output: its one viewable top-level window.
  Window OutputWindow() const {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(x_.dpy(), x_.root(), &root, &parent, &children, &n)) return 0;
    Window found = 0;
    for (unsigned i = 0; i < n && !found; ++i) {
      XWindowAttributes a;
      if (XGetWindowAttributes(x_.dpy(), children[i], &a) && a.map_state == IsViewable && a.width > 100)
        found = children[i];
    }
    if (children) XFree(children);
    return found;
  }

  xtest::XServer x_;
  std::string dir_;
  Process server_;
  Window output_ = 0;
  Box last_;
};

std::string Log(const std::string& path) { return "\ngame: " + xtest::ReadFile(path); }

TEST(Nested, KWinAtFractionalAndWholeScalesShowsTheLayoutOfThatDensityPixelForPixel) {
  // KWin 5.27 tells 1.0 first and the real scale at once after it, before
  // the first configure. Its installed binary carries file capabilities that
  // exec refuses in some containers: a copy, which drops them, runs. Without
  // a session bus it does without its global shortcuts.
  if (access("/usr/bin/kwin_wayland", X_OK) != 0) GTEST_SKIP() << "kwin_wayland is not installed";
  const std::string kwin = testing::TempDir() + "smaylokhod-kwin_wayland";
  std::filesystem::copy_file("/usr/bin/kwin_wayland", kwin, std::filesystem::copy_options::overwrite_existing);
  const std::string version = xtest::Output({kwin, "--version"}, {"XDG_RUNTIME_DIR=" + testing::TempDir()});
  if (version.rfind("kwin 5.", 0) != 0) {
    std::filesystem::remove(kwin);
    GTEST_SKIP() << "not KWin 5 (" << version << "): later ones take the output's scale from their settings, not --scale";
  }
  struct Case {
    const char* scale;
    int width, height, x, y, control;  // the client area and the face, in device pixels
  };
  const Case cases[] = {
      {"1.25", 735, 510, 303, 157, 75},
      {"1.5", 909, 627, 375, 194, 92},
      {"2", 1168, 804, 482, 249, 118},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scale);
    Nested kwinOnX({kwin, "--x11-display", "{DISPLAY}", "--socket", "wayland-nested",
                    "--width", "800", "--height", "600", "--scale", c.scale});
    const std::string log = xtest::TempFile("nested-game");
    Process game({SMAYLOKHOD_BINARY}, kwinOnX.ClientEnv(), log);
    const Image area = kwinOnX.ClientArea(c.width, c.height);
    EXPECT_EQ(kwinOnX.last().width, c.width) << Log(log);
    EXPECT_EQ(kwinOnX.last().height, c.height);
    EXPECT_EQ(xtest::Compare(area, xtest::ExpectedFrame(c.width, c.height, c.x, c.y, c.control)), "");
    EXPECT_FALSE(game.Wait(0ms)) << Log(log);
    std::remove(log.c_str());
  }
  std::filesystem::remove(kwin);
}

TEST(Nested, UnderWestonLibdecorsTitleBarMaximizesAndRestoresTheWindow) {
  Nested weston({"weston", "--backend=x11-backend.so", "--socket=wayland-nested", "--width=1024", "--height=768",
                 "--idle-time=0"});
  const std::string log = xtest::TempFile("nested-game");
  Process game({SMAYLOKHOD_BINARY}, weston.ClientEnv(), log);
  ASSERT_TRUE(weston.ClientArea(562, 387).width) << weston.last().width << "x" << weston.last().height << Log(log);
  // A double-click on the title bar, right above the client area, maximizes;
  // another, where the bar is then, restores.
  Box at = weston.last();
  weston.DoubleClick(at.left + 100, at.top - 12);
  EXPECT_TRUE(xtest::WaitFor([&] {
    weston.ClientArea(0, 0, 0ms);
    return weston.last().width > 562 + 300;
  }, 10s)) << "clicked at " << at.left + 100 << "," << at.top - 12 << "; " << weston.last().left << ","
           << weston.last().top << " " << weston.last().width << "x" << weston.last().height << Log(log);
  at = weston.last();
  weston.DoubleClick(at.left + 100, at.top - 12);
  const Image area = weston.ClientArea(562, 387);
  EXPECT_EQ(weston.last().width, 562) << Log(log);
  EXPECT_EQ(weston.last().height, 387);
  EXPECT_EQ(xtest::Compare(area, xtest::ExpectedFrame(562, 387, 232, 120)), "");
  EXPECT_FALSE(game.Wait(0ms)) << Log(log);
  std::remove(log.c_str());
}

}  // namespace
