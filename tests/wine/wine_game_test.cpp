// The Windows program under Wine, as a player sees and drives it.
// GoogleTest first: Xlib's macros (None, Bool) would break its headers.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "wine_session.h"

namespace {

using namespace std::chrono_literals;

const char kTitle[] = "\xD0\xA1\xD0\xBC\xD0\xB0\xD0\xB9\xD0\xBB\xD0\xBE\xD1\x85\xD0\xBE\xD0\xB4";  // Смайлоход

class WineGame : public testing::Test {
 protected:
  void SetUp() override {
    double seconds = 0;
    wine::Prefix(&seconds);
    if (seconds > 0) RecordProperty("wine_prefix_seconds", std::to_string(seconds));
    const auto start = std::chrono::steady_clock::now();
    game_.emplace(x_);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    RecordProperty("window_seconds", std::to_string(took.count()));
  }
  wine::Session& game() { return *game_; }

  e2e::XServer x_;
  std::optional<wine::Session> game_;
};

TEST_F(WineGame, ShowsTheTitleTheClientAreaAndTheFace) {
  EXPECT_EQ(game().Utf8Property("_NET_WM_NAME"), kTitle);
  // Without a window manager Wine's X window is the client area alone.
  XWindowAttributes a;
  ASSERT_TRUE(XGetWindowAttributes(x_.dpy(), game().window(), &a));
  EXPECT_EQ(a.width, 562);
  EXPECT_EQ(a.height, 387);
  EXPECT_EQ(game().FaceAt(232, 120), "");
}

TEST_F(WineGame, EachArrowKeyDownMovesTheFaceFourPixels) {
  struct Step {
    std::vector<std::string> keys, modifiers;
    int x, y;
  };
  // From 232,120, each row after the one before it. Alt turns a key-down into
  // WM_SYSKEYDOWN, which reaches the game the same way.
  const Step steps[] = {
      {{"Right"}, {}, 236, 120},
      {{"Down"}, {}, 236, 124},
      {{"Left"}, {}, 232, 124},
      {{"Up"}, {}, 232, 120},
      {{"Right", "Right", "Right", "Right", "Right"}, {}, 252, 120},
      {{"Down"}, {"Shift_L"}, 252, 124},
      {{"Left"}, {"Alt_L"}, 248, 124},
      {{"a", "F5", "space"}, {}, 248, 124},
  };
  ASSERT_EQ(game().FaceAt(232, 120), "");
  for (const Step& s : steps) {
    game().Keys(s.keys, s.modifiers);
    EXPECT_EQ(game().FaceAt(s.x, s.y), "") << "after " << s.keys[0] << " (" << s.keys.size() << " times)";
  }
}

TEST_F(WineGame, AltF4ClosesTheWindowAndTheProgramEndsWithZero) {
  ASSERT_EQ(game().FaceAt(232, 120), "");
  game().Keys({"F4"}, {"Alt_L"});
  EXPECT_EQ(game().process().Wait(20s), std::optional<int>(0));
}

// The windows mapped on the screen: the program's, and its menus when open.
int MappedWindows(Display* d) {
  Window root, parent, *children = nullptr;
  unsigned n = 0;
  int mapped = 0;
  if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n)) return 0;
  for (unsigned i = 0; i < n; ++i) {
    XWindowAttributes a;
    if (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable) ++mapped;
  }
  if (children) XFree(children);
  return mapped;
}

TEST_F(WineGame, ACloseWhileTheSystemMenuIsOpenEndsTheProgramAtOnce) {
  ASSERT_EQ(game().FaceAt(232, 120), "");
  Display* d = x_.dpy();
  const int before = MappedWindows(d);
  game().Keys({"space"}, {"Alt_L"});
  ASSERT_TRUE(e2e::WaitFor([&] { return MappedWindows(d) > before; }, 10s)) << "the system menu did not open";
  // What the taskbar's "Close window" sends: WM_DELETE_WINDOW, which Wine
  // turns into SC_CLOSE and then WM_CLOSE, dispatched by the menu's loop.
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = game().window();
  ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
  ev.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, game().window(), False, NoEventMask, &ev);
  XSync(d, False);
  // The close must not wait for the menu to be left. Wine's own exit takes
  // about 2 s after any close, Alt+F4's too.
  EXPECT_EQ(game().process().Wait(5s), std::optional<int>(0));
}

// Under a window manager from the start, as on a desktop: Wine 10 takes the
// size of its window only from one (Wine 8 from any client).
class WineGameManaged : public WineGame {
 protected:
  void SetUp() override {
    wm_.emplace(x_);
    WineGame::SetUp();
  }
  std::optional<xtest::WindowManager> wm_;
};

TEST_F(WineGameManaged, AfterAResizeTheFaceIsDrawnAllOverTheLargerClientArea) {
  ASSERT_EQ(game().FaceAt(232, 120), "");
  // As the window manager resizes it (a maximize, say): Wine hears of it and
  // sends the program WM_SIZE.
  XResizeWindow(x_.dpy(), game().window(), 900, 500);
  XSync(x_.dpy(), False);
  XWindowAttributes a;
  ASSERT_TRUE(e2e::WaitFor([&] { return XGetWindowAttributes(x_.dpy(), game().window(), &a) && a.width == 900; },
                           10s));
  // Right of where the window ended before.
  game().Keys(std::vector<std::string>(80, "Right"));
  EXPECT_EQ(game().FaceAt(552, 120), "");
}

TEST_F(WineGame, EachStepRepaintsAllThatTheFaceLeftAndCovers) {
  // The sprite's last row and column are white like the background, so the
  // background is made black first, by another client, unknown to the program:
  // then what it paints again shows, up to the edge.
  struct Step {
    const char* key;
    int x, y;  // the face after it
  };
  const Step steps[] = {{"Right", 236, 120}, {"Down", 236, 124}, {"Left", 232, 124}, {"Up", 232, 120}};
  ASSERT_EQ(game().FaceAt(232, 120), "");
  Display* d = x_.dpy();
  GC gc = XCreateGC(d, game().window(), 0, nullptr);
  XSetForeground(d, gc, BlackPixel(d, DefaultScreen(d)));
  int x = 232, y = 120;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.key);
    XFillRectangle(d, game().window(), gc, 0, 0, 562, 387);
    XSync(d, False);
    game().Keys({s.key});
    const int left = std::min(x, s.x), top = std::min(y, s.y);
    const int w = std::max(x, s.x) + 57 - left, h = std::max(y, s.y) + 57 - top;
    const xtest::Image want = xtest::ExpectedFrame(562, 387, s.x, s.y).Crop(left, top, w, h);
    std::string diff;
    EXPECT_TRUE(e2e::WaitFor([&] { return (diff = xtest::Compare(game().Grab().Crop(left, top, w, h), want)).empty(); },
                             5s))
        << diff;
    x = s.x;
    y = s.y;
  }
  XFreeGC(d, gc);
}

// At 120 pixels per inch Wine's Tahoma (fonts-wine) is 17 pixels high at its
// 14-pixel size, and the layout scales by 17 / 13 as on Linux. The density
// reaches the game as Windows 7 hands it over (see SetLogPixels): Wine 10,
// like Windows 10, would otherwise give it 96 and stretch its window.
class WineGameAt120 : public WineGame {
 protected:
  void SetUp() override {
    wine::Prefix();
    wine::SetLogPixels(x_, 120);
    WineGame::SetUp();
  }
  void TearDown() override {
    game_.reset();
    wine::SetLogPixels(x_, 96);  // the prefix is shared with the other tests
  }
};

TEST_F(WineGameAt120, TheLayoutScalesByTahomasTextHeight) {
  XWindowAttributes a;
  ASSERT_TRUE(XGetWindowAttributes(x_.dpy(), game().window(), &a));
  EXPECT_EQ(a.width, 735);
  EXPECT_EQ(a.height, 506);
  // The control is 75 x 74 there: the whole 58 x 59 picture shows at its corner.
  EXPECT_EQ(game().FaceAt(303, 157, 75), "");
  game().Keys({"Right"});
  EXPECT_EQ(game().FaceAt(307, 157, 75), "");
}

// At 6000 pixels per inch the system's sizes are thousands of pixels: the
// icons asked for stay within the icon's own largest, which X takes, and the
// program runs, saying nothing (Wine's X driver ended it on the server's
// BadLength to an icon property of 2000 x 2000).
class WineGameAt6000 : public testing::Test {
 protected:
  void SetUp() override {
    wine::Prefix();
    wine::SetLogPixels(x_, 6000);
  }
  void TearDown() override { wine::SetLogPixels(x_, 96); }
  e2e::XServer x_;
};

TEST_F(WineGameAt6000, TheProgramRunsSayingNothing) {
  const std::string err = e2e::TempFile("wine-6000");
  {
    wine::Session game(x_, err);
    std::this_thread::sleep_for(1s);  // Wine's X driver failed well within this
    EXPECT_FALSE(game.process().Wait(0ms));
  }
  EXPECT_EQ(e2e::ReadFile(err), "");
  std::remove(err.c_str());
}

}  // namespace
