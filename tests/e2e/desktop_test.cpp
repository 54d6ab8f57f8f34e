// The program among the desktop's parts: a window manager, and the faults a
// desktop can have (no display, a server that dies, a window manager that dies).
#include "xharness.h"

#include <X11/Xutil.h>
#include <unistd.h>

#include <cstdio>

using namespace e2e;

namespace {

// The game alone on its server, as most of these tests start.
using DesktopGame = GameTest;

// Where the client area lies on the screen.
std::pair<int, int> ScreenPosition(XServer& x, Window w) {
  int sx = 0, sy = 0;
  Window child;
  XTranslateCoordinates(x.dpy(), w, x.root(), 0, 0, &sx, &sy, &child);
  return {sx, sy};
}

TEST(Desktop, AWindowManagerPlacesTheWindowAndItsCloseEndsTheProgramWithZero) {
  XServer x;
  WindowManager wm(x);
  Game g(x);
  // Managed: reparented into a frame, and placed by the window manager, not at 0,0.
  EXPECT_TRUE(WaitFor([&] { return ScreenPosition(x, g.window()) != std::pair(0, 0); }));
  EXPECT_FACE(g, 232, 120);
  g.Key("Right", {}, 5);
  EXPECT_FACE(g, 252, 120);
  // Openbox takes Alt+F4 itself and sends WM_DELETE_WINDOW.
  g.Key("F4", {"Alt_L"});
  EXPECT_EQ(g.WaitExit(), 0);
}

TEST(Desktop, AnotherWindowManagerTakesOverAndTheGameGoesOn) {
  XServer x;
  auto wm = std::make_unique<WindowManager>(x);
  Game g(x);
  EXPECT_FACE(g, 232, 120);
  wm->Kill();
  wm = std::make_unique<WindowManager>(x);
  g.Focus();
  g.Key("Down", {}, 2);
  EXPECT_FACE(g, 232, 128);
  g.Key("F4", {"Alt_L"});
  EXPECT_EQ(g.WaitExit(), 0);
}

TEST(Desktop, WithoutADisplayTheProgramSaysSoAndExitsWithOne) {
  // No display named at all: no number is assumed to be free.
  const std::string err = TempFile("no-display");
  Process p({SMAYLOKHOD_BINARY}, {"DISPLAY="}, err);
  EXPECT_EQ(p.Wait(5s), 1);
  EXPECT_NE(ReadFile(err).find("cannot open the X display \"\" (is DISPLAY set?)"), std::string::npos) << ReadFile(err);
  std::remove(err.c_str());
}

TEST(Desktop, WhenTheServerDiesTheProgramEndsPromptlyWithAnError) {
  const std::string err = TempFile("server-died");
  auto x = std::make_unique<XServer>();
  Game g(*x, {}, err);
  EXPECT_FACE(g, 232, 120);
  x->Kill();
  const auto code = g.WaitExit(1s);
  ASSERT_TRUE(code.has_value()) << "still running a second after the server died";
  EXPECT_EQ(*code, 1);
  EXPECT_NE(ReadFile(err).find("lost the connection to the X server"), std::string::npos) << ReadFile(err);
  std::remove(err.c_str());
}

TEST_F(DesktopGame, AWindowKilledFromOutsideEndsTheProgram) {
  // What xkill does. The connection often goes while the program is still
  // sending its icon, right after the first frame: no request may hang then.
  XKillClient(x.dpy(), g.window());
  XSync(x.dpy(), False);
  EXPECT_EQ(g.WaitExit(2s), 1);
}

TEST_F(DesktopGame, TheProgramAnswersTheWindowManagersPing) {
  Display* d = x.dpy();
  XSelectInput(d, x.root(), SubstructureNotifyMask);
  const Atom protocols = XInternAtom(d, "WM_PROTOCOLS", False), ping = XInternAtom(d, "_NET_WM_PING", False);
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = g.window();
  ev.xclient.message_type = protocols;
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = long(ping);
  ev.xclient.data.l[1] = 4242;  // the timestamp, echoed back
  ev.xclient.data.l[2] = long(g.window());
  XSendEvent(d, g.window(), False, NoEventMask, &ev);
  XSync(d, False);
  bool answered = false;
  WaitFor([&] {
    while (XPending(d)) {
      XEvent reply;
      XNextEvent(d, &reply);
      answered |= reply.type == ClientMessage && reply.xclient.window == x.root() &&
                  Atom(reply.xclient.data.l[0]) == ping && reply.xclient.data.l[1] == 4242;
    }
    return answered;
  });
  EXPECT_TRUE(answered);
}

}  // namespace
