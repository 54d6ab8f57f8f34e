// A burst of keys on a real X server: every key is handled, and the program
// paints once per drained queue, not once per key. The paints are counted
// with the DAMAGE extension: each XPutImage reports one rectangle.
#include "e2e/xharness.h"

#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>

#include <cstdio>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace e2e;

namespace {

// Every rectangle drawn into `window`, as the server reports them.
class DamageCounter {
 public:
  DamageCounter(Display* dpy, Window window) : dpy_(dpy) {
    int error = 0;
    if (!XDamageQueryExtension(dpy, &eventBase_, &error)) throw std::runtime_error("no DAMAGE extension");
    damage_ = XDamageCreate(dpy, window, XDamageReportRawRectangles);
    XSync(dpy, False);
  }
  ~DamageCounter() {
    // Sent now, while the game and its window are there. If the game is gone
    // (a failed test), so is the damage object: Xlib's default handler would
    // end this process over the error, and leave its Xvfb running.
    const auto previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    XDamageDestroy(dpy_, damage_);
    XSync(dpy_, False);
    XSetErrorHandler(previous);
  }

  // Reads what has arrived; the number of rectangles so far.
  int Count() {
    while (XPending(dpy_) > 0) {
      XEvent ev;
      XNextEvent(dpy_, &ev);
      if (ev.type == eventBase_ + XDamageNotify) ++rects_;
    }
    return rects_;
  }
  // Waits until no rectangle has come for `quiet`.
  int CountWhenQuiet(std::chrono::milliseconds quiet = 300ms) {
    for (int last = -1; last != Count();) {
      last = Count();
      std::this_thread::sleep_for(quiet);
    }
    return rects_;
  }

 private:
  Display* dpy_;
  int eventBase_ = 0;
  Damage damage_ = 0;
  int rects_ = 0;
};

using Burst = GameTest;

TEST_F(Burst, TwentyThousandKeysAtOnceAllCountAndArePaintedFarFewerTimes) {
  Display* dpy = x.dpy();
  DamageCounter damage(dpy, g.window());
  // The first paints may come in twice (map, then expose): wait them out.
  const int before = damage.CountWhenQuiet();

  const unsigned right = XKeysymToKeycode(dpy, XK_Right), left = XKeysymToKeycode(dpy, XK_Left),
                 up = XKeysymToKeycode(dpy, XK_Up), down = XKeysymToKeycode(dpy, XK_Down);
  // Round trips that come back where they started, then a last few keys to a
  // known place: a single key lost or doubled leaves the face elsewhere.
  const unsigned roundTrip[] = {right, down, right, up, left, down, left, up};
  const unsigned last[] = {right, right, right, down, right, down, right, right};  // +24, +8
  constexpr int kKeys = 20000;
  std::vector<unsigned> keys;
  while (keys.size() + std::size(last) < std::size_t(kKeys))
    keys.insert(keys.end(), std::begin(roundTrip), std::end(roundTrip));
  keys.insert(keys.end(), std::begin(last), std::end(last));
  ASSERT_EQ(keys.size(), std::size_t(kKeys));

  for (unsigned code : keys) {
    XTestFakeKeyEvent(dpy, code, True, 0);
    XTestFakeKeyEvent(dpy, code, False, 0);
  }
  XSync(dpy, False);
  EXPECT_FACE(g, 256, 128);
  const int paints = damage.CountWhenQuiet() - before;
  std::printf("burst: %d keys, %d rectangles painted (XPutImage calls)\n", kKeys, paints);
  RecordProperty("keys", kKeys);
  RecordProperty("paints", paints);
  EXPECT_GE(paints, 1);
  EXPECT_LT(paints, kKeys / 10);
}

}  // namespace
