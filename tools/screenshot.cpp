// screenshot: starts the game on a private Xvfb, waits until its window shows
// a settled picture, and writes the window's contents as a PNG. The build
// makes the AppStream screenshot this way, so it always shows the real program.
// Usage: screenshot GAME OUT.png
#include <X11/Xlib.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>
#include <thread>
#include <vector>

#include "facegen/png_out.h"
#include "support/process.h"
#include "support/xclient.h"
#include "support/xserver.h"

namespace {

using namespace std::chrono_literals;

// The window may go between two requests; Xlib's default handler would end
// this process for the BadWindow that follows.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
  bool operator==(const Picture&) const = default;
};

// As RGBA bytes; the server's pixels are 0x00RRGGBB on its 24-bit TrueColor screen.
Picture Grab(Display* dpy, Window w) {
  const xtest::Image img = xtest::Grab(dpy, w);
  Picture p{img.width, img.height, {}};
  p.rgba.reserve(img.pixels.size() * 4);
  for (std::uint32_t px : img.pixels) {
    for (int shift : {16, 8, 0}) p.rgba.push_back(std::uint8_t(px >> shift));
    p.rgba.push_back(0xFF);
  }
  return p;
}

bool AllWhite(const Picture& p) {
  for (std::uint8_t b : p.rgba)
    if (b != 0xFF) return false;
  return true;
}

int Fail(const char* what) {
  std::fprintf(stderr, "screenshot: %s\n", what);
  return 1;
}

}  // namespace

int main(int argc, char** argv) try {
  if (argc != 3) {
    std::fprintf(stderr, "usage: screenshot GAME OUT.png\n");
    return 2;
  }
  const xtest::XServer server(96, "1024x768x24", {}, "/dev/null");  // its keymap warnings are noise here
  Display* dpy = server.dpy();

  XSetErrorHandler(IgnoreXError);
  int status = 1;
  {
    xtest::Process game({argv[1]}, server.ClientEnvironment());
    // Settled: the face is drawn and two grabs a little apart agree.
    Picture last;
    bool settled = false;
    const auto end = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < end && !game.Wait(0ms)) {
      std::this_thread::sleep_for(50ms);
      const Window w = xtest::FindWindow(dpy, DefaultRootWindow(dpy), "smaylokhod");
      if (!w) continue;
      Picture now = Grab(dpy, w);
      if (!now.rgba.empty() && !AllWhite(now) && now == last) {
        settled = true;
        try {
          facegen::WritePng(argv[2], now.rgba, now.width, now.height);
          status = 0;
        } catch (const std::exception& e) {
          std::fprintf(stderr, "screenshot: %s\n", e.what());
        }
        break;
      }
      last = std::move(now);
    }
    if (!settled)
      std::fprintf(stderr, "screenshot: %s %s\n", argv[1],
                   game.pid() <= 0 ? "ended before its window settled" : "showed no settled window in time");
  }
  return status;
} catch (const std::exception& e) {
  return Fail(e.what());
}
