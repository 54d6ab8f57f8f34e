// The program on the displays a real desktop has: screens of other depths and
// visuals, started with closed descriptors, a server that never answers, a
// window destroyed by another client, a connection without XKB.
#include "xharness.h"

#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <bit>
#include <cstdio>
#include <cstring>
#include <sstream>

using namespace e2e;

namespace {

// The 8-bit value of a channel as a visual of that mask holds it: its top
// bits, or on a wider channel the value with its top bits repeated below.
unsigned long ToChannel(std::uint32_t v, unsigned long mask) {
  const int bits = std::popcount(mask);
  const unsigned long c = bits <= 8 ? v >> (8 - bits) : (v << (bits - 8)) | (v >> (16 - bits));
  return c << std::countr_zero(mask);
}

// Empty if the window's pixels, as its visual stores them, are `want` converted to that visual.
std::string CompareInVisual(Display* d, Window w, const Image& want) {
  XWindowAttributes a;
  if (!XGetWindowAttributes(d, w, &a)) return "no window";
  std::ostringstream out;
  if (a.visual->c_class != TrueColor) out << "not a TrueColor visual; ";
  if (a.width != want.width || a.height != want.height)
    return out.str() + "size " + std::to_string(a.width) + "x" + std::to_string(a.height);
  XImage* xi = XGetImage(d, w, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
  if (!xi) return "XGetImage failed";
  int wrong = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      const std::uint32_t rgb = want.at(x, y);
      const unsigned long expected = ToChannel(rgb >> 16 & 0xFF, a.visual->red_mask) |
                                     ToChannel(rgb >> 8 & 0xFF, a.visual->green_mask) |
                                     ToChannel(rgb & 0xFF, a.visual->blue_mask);
      const unsigned long got = XGetPixel(xi, x, y);
      if (got != expected && wrong++ == 0)
        out << "pixel " << x << "," << y << " is " << std::hex << got << " not " << expected << std::dec;
    }
  XDestroyImage(xi);
  if (wrong) out << " (" << wrong << " pixels differ)";
  return out.str();
}

TEST(Display, EveryTrueColorDepthShowsTheExactFrame) {
  struct Screen {
    const char* screen;
    std::vector<std::string> args;
  };
  const Screen screens[] = {
      {"800x600x15", {}}, {"800x600x16", {}}, {"800x600x24", {}}, {"800x600x30", {}},
      {"800x600x24", {"-cc", "5"}},  // a DirectColor default visual; TrueColor ones exist too
  };
  for (const Screen& s : screens) {
    SCOPED_TRACE(std::string(s.screen) + (s.args.empty() ? "" : " -cc 5"));
    XServer x(96, s.screen, s.args);
    Game g(x);
    std::string why;
    for (auto [key, left] : {std::pair{"", 232}, {"Right", 236}}) {
      if (*key) g.Key(key);
      EXPECT_TRUE(WaitFor([&] {
        return (why = CompareInVisual(x.dpy(), g.window(), ExpectedFrame(562, 387, left, 120))).empty();
      })) << why;
    }
    g.Key("F4", {"Alt_L"});
    EXPECT_EQ(g.WaitExit(), 0);
  }
}

TEST(Display, AScreenWithoutATrueColorVisualIsRefusedWithAMessage) {
  // Xvfb's 8-bit screen: PseudoColor by default, and a 3-3-2 TrueColor
  // visual that cannot show the picture.
  XServer x(96, "800x600x8");
  const std::string err = TempFile("eight-bit");
  Process p({SMAYLOKHOD_BINARY}, {"DISPLAY=" + x.name()}, err);
  EXPECT_EQ(p.Wait(5s), 1);
  EXPECT_NE(ReadFile(err).find("needs a TrueColor visual"), std::string::npos) << ReadFile(err);
  std::remove(err.c_str());
}

}  // namespace
