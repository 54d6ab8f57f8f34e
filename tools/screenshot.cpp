// screenshot: starts the game on a private Xvfb, waits until its window shows
// a settled picture, and writes the window's contents as a PNG. The build
// makes the AppStream screenshot this way, so it always shows the real program.
// Usage: screenshot GAME OUT.png
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <thread>
#include <vector>

#include "facegen/png_out.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;

// A child process, ended when this goes out of scope; `quiet` sends its
// standard error to /dev/null.
struct Child {
  pid_t pid = -1;
  Child(std::vector<std::string> argv, std::vector<std::string> env, bool quiet = false) {
    std::vector<char*> args, envp;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (quiet) posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  bool Exited() {
    if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == pid) pid = -1;
    return pid <= 0;
  }
};

// The environment with DISPLAY replaced, or removed if `display` is empty.
std::vector<std::string> EnvironmentFor(const std::string& display) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "DISPLAY=", 8) != 0) env.emplace_back(*e);
  if (!display.empty()) env.push_back("DISPLAY=" + display);
  return env;
}

// The window may go between two requests; Xlib's default handler would end
// this process for the BadWindow that follows.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

Window FindGameWindow(Display* dpy) {
  Window root, parent, *children = nullptr;
  unsigned n = 0;
  Window found = 0;
  if (!XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &n)) return 0;
  for (unsigned i = 0; i < n && !found; ++i) {
    XClassHint hint{};
    if (!XGetClassHint(dpy, children[i], &hint)) continue;
    XWindowAttributes a;
    if (hint.res_name && std::strcmp(hint.res_name, "smaylokhod") == 0 &&
        XGetWindowAttributes(dpy, children[i], &a) && a.map_state == IsViewable)
      found = children[i];
    XFree(hint.res_name);
    XFree(hint.res_class);
  }
  if (children) XFree(children);
  return found;
}

struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
  bool operator==(const Picture&) const = default;
};

Picture Grab(Display* dpy, Window w) {
  XWindowAttributes a;
  if (!XGetWindowAttributes(dpy, w, &a)) return {};
  XImage* xi = XGetImage(dpy, w, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
  if (!xi) return {};
  Picture p{a.width, a.height, {}};
  p.rgba.reserve(std::size_t(a.width) * a.height * 4);
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      const unsigned long px = XGetPixel(xi, x, y);  // 24-bit TrueColor: 0xRRGGBB
      for (int shift : {16, 8, 0}) p.rgba.push_back(std::uint8_t(px >> shift));
      p.rgba.push_back(0xFF);
    }
  XDestroyImage(xi);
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

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: screenshot GAME OUT.png\n");
    return 2;
  }
  // Xvfb picks a free display itself and writes its number to the pipe.
  int fds[2];
  if (pipe(fds) != 0) return Fail("pipe failed");
  fcntl(fds[0], F_SETFD, FD_CLOEXEC);
  Child server({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1024x768x24", "-dpi", "96",
                "-nolisten", "tcp", "-noreset"},
               EnvironmentFor(""), true);
  close(fds[1]);
  std::string number;
  char c;
  while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (server.pid <= 0 || number.empty()) return Fail("Xvfb did not start (tools/install-deps test)");
  const std::string display = ":" + number;
  Display* dpy = XOpenDisplay(display.c_str());
  if (!dpy) return Fail("cannot connect to Xvfb");

  XSetErrorHandler(IgnoreXError);
  int status = 1;
  {
    Child game({argv[1]}, EnvironmentFor(display));
    // Settled: the face is drawn and two grabs a little apart agree.
    Picture last;
    bool settled = false;
    const auto end = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < end && !game.Exited()) {
      std::this_thread::sleep_for(50ms);
      const Window w = FindGameWindow(dpy);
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
                   game.Exited() ? "ended before its window settled" : "showed no settled window in time");
  }
  XCloseDisplay(dpy);
  return status;
}
