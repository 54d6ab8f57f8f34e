// The real program on a real X server: what a player sees and does.
#include <algorithm>
#include <fstream>
#include <iterator>
#include <thread>

#include "xharness.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "ico_reader.h"
#include "support/layouts.h"

using namespace e2e;
using xtest::kLayouts;
using xtest::LayoutCase;

namespace {

std::vector<std::uint8_t> CommittedIcon() {
  std::ifstream f(SMAYLOKHOD_ASSETS_DIR "smaylokhod.ico", std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(f), {});
}

const char kTitle[] = "\xD0\xA1\xD0\xBC\xD0\xB0\xD0\xB9\xD0\xBB\xD0\xBE\xD1\x85\xD0\xBE\xD0\xB4";  // Смайлоход

TEST_F(GameTest, OpensItsWindowWithTitleClientAreaIconAndFace) {
  XWindowAttributes a;
  XGetWindowAttributes(x.dpy(), g.window(), &a);
  EXPECT_EQ(a.width, 562);
  EXPECT_EQ(a.height, 387);
  EXPECT_EQ(g.Property("_NET_WM_NAME", "UTF8_STRING"), kTitle);
  // WM_NAME carries the same title, in a form every client can convert.
  XTextProperty name;
  ASSERT_TRUE(XGetWMName(x.dpy(), g.window(), &name));
  char** list = nullptr;
  int count = 0;
  ASSERT_EQ(Xutf8TextPropertyToTextList(x.dpy(), &name, &list, &count), Success);
  ASSERT_EQ(count, 1);
  EXPECT_STREQ(list[0], kTitle);
  XFreeStringList(list);
  XFree(name.value);
  XClassHint cls;
  ASSERT_TRUE(XGetClassHint(x.dpy(), g.window(), &cls));
  EXPECT_STREQ(cls.res_name, "smaylokhod");
  EXPECT_STREQ(cls.res_class, "Smaylokhod");
  XFree(cls.res_name);
  XFree(cls.res_class);
  EXPECT_EQ(g.CardinalProperty("_NET_WM_PID"), std::vector<long>{long(g.process().pid())});
  EXPECT_FALSE(g.Property("WM_CLIENT_MACHINE", "STRING").empty());
  // No window manager here: the icon property is the program's alone. It
  // follows the first frame.
  std::vector<long> icon;
  EXPECT_TRUE(WaitFor([&] { return !(icon = g.CardinalProperty("_NET_WM_ICON")).empty(); }));
  // Each image is the committed artwork's of that size, pixel for pixel.
  const std::vector<forms::TIconImage> artwork = forms::ReadIcon(CommittedIcon());
  std::vector<long> sizes;
  for (std::size_t i = 0; i + 1 < icon.size(); i += 2 + std::size_t(icon[i] * icon[i + 1])) {
    EXPECT_EQ(icon[i], icon[i + 1]);
    sizes.push_back(icon[i]);
    const auto same =
        std::find_if(artwork.begin(), artwork.end(), [&](auto& img) { return img.width == icon[i]; });
    ASSERT_NE(same, artwork.end()) << icon[i];
    ASSERT_LE(i + 2 + same->argb.size(), icon.size());
    const std::vector<std::uint32_t> pixels(icon.begin() + std::ptrdiff_t(i + 2),
                                            icon.begin() + std::ptrdiff_t(i + 2 + same->argb.size()));
    EXPECT_EQ(pixels, same->argb) << icon[i] << " x " << icon[i];
  }
  EXPECT_EQ(sizes, (std::vector<long>{16, 24, 32, 48, 256}));
  EXPECT_EQ(icon.size(), 69706u);
  // Resizable, and placed by whoever places windows: no position, no limits.
  XSizeHints hints;
  long supplied;
  ASSERT_TRUE(XGetWMNormalHints(x.dpy(), g.window(), &hints, &supplied));
  EXPECT_EQ(hints.flags & (PPosition | USPosition | PMinSize | PMaxSize | PResizeInc | PAspect), 0);
  // Every button and action: nothing is asked of the window manager for them.
  EXPECT_TRUE(xtest::LongProperty(x.dpy(), g.window(), "_MOTIF_WM_HINTS").empty());
}

TEST_F(GameTest, EachArrowKeyMovesTheFaceFourPixels) {
  g.Key("Right");
  EXPECT_FACE(g, 236, 120);
  g.Key("Down");
  EXPECT_FACE(g, 236, 124);
  g.Key("Left");
  EXPECT_FACE(g, 232, 124);
  g.Key("Up");
  EXPECT_FACE(g, 232, 120);
  for (const char* mod : {"Shift_L", "Control_L", "Alt_L"}) {
    g.Key("Right", {mod});
    EXPECT_FACE(g, 236, 120) << mod;
    g.Key("Left", {mod});
    EXPECT_FACE(g, 232, 120) << mod;
  }
}

// The keypad, with NumLock and without, is Keypad's (display_test.cpp).
TEST_F(GameTest, OtherKeysLeaveTheFaceInPlace) {
  for (const char* key : {"a", "z", "0", "9", "space", "Return", "Tab", "Escape", "F1", "Home", "Page_Down"})
    g.Key(key);
  g.Key("Right");  // a key that moves, so the frame shows every earlier key was handled
  EXPECT_FACE(g, 236, 120);
}

TEST_F(GameTest, TheFaceGoesPastEveryEdgeAndComesBack) {
  struct Step {
    const char* key;
    int times, x, y;
  };
  const Step steps[] = {
      {"Right", 68, 504, 120}, {"Right", 1, 508, 120}, {"Left", 69, 232, 120},
      {"Down", 52, 232, 328},  {"Down", 1, 232, 332},  {"Up", 53, 232, 120},
      {"Left", 58, 0, 120},    {"Left", 1, -4, 120},   {"Right", 59, 232, 120},
      {"Up", 30, 232, 0},      {"Up", 1, 232, -4},     {"Down", 31, 232, 120},
  };
  for (const Step& s : steps) {
    g.Key(s.key, {}, s.times);
    EXPECT_FACE(g, s.x, s.y) << s.times << " x " << s.key;
  }
}

TEST_F(GameTest, FarAwayTheClientAreaIsWhiteAndTheFaceReturnsWhole) {
  // 16384 steps put Left at 65768, which 16-bit coordinates would wrap to 232.
  g.Key("Right", {}, 16384);
  EXPECT_FACE(g, 65768, 120);
  g.Key("Left", {}, 16384);
  EXPECT_FACE(g, 232, 120);
}

TEST_F(GameTest, HoldingAKeyMovesTheFaceByAutoRepeat) {
  XkbSetAutoRepeatRate(x.dpy(), XkbUseCoreKbd, 100, 20);
  const unsigned code = XKeysymToKeycode(x.dpy(), XK_Right);
  XTestFakeKeyEvent(x.dpy(), code, True, 0);
  XSync(x.dpy(), False);
  std::this_thread::sleep_for(400ms);
  XTestFakeKeyEvent(x.dpy(), code, False, 0);
  XSync(x.dpy(), False);
  // Some steps beyond the first; how many depends on the timing: look for
  // the face at every place it may have come to rest.
  const bool moved = WaitFor([&] {
    const Image got = g.Grab();
    for (int left = 240; left <= 232 + 4 * 100; left += 4)
      if (Compare(got, ExpectedFrame(got.width, got.height, left, 120)).empty()) return true;
    return false;
  });
  EXPECT_TRUE(moved) << "the face did not come to rest two or more steps to the right";
}

TEST_F(GameTest, ResizingKeepsTheFaceWhereItIsAndRevealsWhatWasBeyond) {
  g.Key("Right", {}, 90);  // Left 592: beyond the right edge
  EXPECT_FACE(g, 592, 120);
  XResizeWindow(x.dpy(), g.window(), 800, 500);
  XSync(x.dpy(), False);
  EXPECT_FACE(g, 592, 120);
  g.Key("Left", {}, 90);
  EXPECT_FACE(g, 232, 120);
}

TEST_F(GameTest, WhatTheServerClearsOrACoveringWindowUncoversIsDrawnAgain) {
  // The server fills an exposed area with white itself; the face in it must come back.
  struct Area {
    int x, y;
    unsigned width, height;  // 0: to the window's edge
  };
  for (const Area a : {Area{240, 130, 10, 10}, Area{280, 170, 50, 50}, Area{0, 0, 0, 0}}) {
    XClearArea(x.dpy(), g.window(), a.x, a.y, a.width, a.height, True);
    XSync(x.dpy(), False);
    EXPECT_FACE(g, 232, 120) << "cleared at " << a.x << "," << a.y;
  }
  XSetWindowAttributes attrs{};
  attrs.override_redirect = True;
  attrs.background_pixel = BlackPixel(x.dpy(), DefaultScreen(x.dpy()));
  const Window cover = XCreateWindow(x.dpy(), x.root(), 0, 0, 400, 300, 0, CopyFromParent, InputOutput,
                                     CopyFromParent, CWOverrideRedirect | CWBackPixel, &attrs);
  XMapRaised(x.dpy(), cover);
  XSync(x.dpy(), False);
  XDestroyWindow(x.dpy(), cover);
  XSync(x.dpy(), False);
  EXPECT_FACE(g, 232, 120) << "after a window covered it";
  g.Key("Right");
  EXPECT_FACE(g, 236, 120);
}

TEST_F(GameTest, AltF4WithoutAWindowManagerEndsTheProgramWithZero) {
  g.Key("Right", {}, 3);
  EXPECT_FACE(g, 244, 120);
  g.Key("F4", {"Alt_L"});
  EXPECT_EQ(g.WaitExit(), 0);
  Game again(x);  // nothing of the earlier run is remembered
  EXPECT_FACE(again, 232, 120);
}

TEST(Layout, AtHigherDensitiesItScalesByTahomasTextHeight) {
  for (const LayoutCase& c : {kLayouts[1], kLayouts[2]}) {
    SCOPED_TRACE(std::to_string(c.dpi) + " dpi");
    XServer x(c.dpi);
    x.SetXftDpi(c.dpi);
    Game g(x);
    XWindowAttributes a;
    XGetWindowAttributes(x.dpy(), g.window(), &a);
    EXPECT_EQ(a.width, c.width);
    EXPECT_EQ(a.height, c.height);
    EXPECT_FACE_IN(g, c.left, c.top, c.controlSize);
    g.Key("Right");
    EXPECT_FACE_IN(g, c.left + 4, c.top, c.controlSize);
  }
}

TEST(Layout, WhenTheDesktopPublishesAnotherDensityTheWindowIsLaidOutForItAndTheFaceKeepsItsPlace) {
  XServer x;
  Game g(x);
  ASSERT_TRUE(FaceAt(g, 232, 120));
  g.Key("Right");
  ASSERT_TRUE(FaceAt(g, 236, 120));
  struct Step {
    int dpi, width, height, left, top, controlSize;
  };
  // 236, 120 by 17 / 13 at 120 dpi; back at 96, where the keys left it.
  for (const Step s : {Step{120, 735, 506, 309, 157, 74}, Step{96, 562, 387, 236, 120, 57}}) {
    SCOPED_TRACE(std::to_string(s.dpi) + " dpi");
    x.SetXftDpi(s.dpi);
    XWindowAttributes a{};
    EXPECT_TRUE(xtest::WaitFor([&] {
      XGetWindowAttributes(x.dpy(), g.window(), &a);
      return a.width == s.width && a.height == s.height;
    }, 5s)) << a.width << "x" << a.height;
    EXPECT_FACE_IN(g, s.left, s.top, s.controlSize);
  }
}

}  // namespace
