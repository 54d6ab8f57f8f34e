// A Wine session: the shared prefix, the test's own Xvfb, the program under Wine.
#include "wine_session.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace wine {

using namespace std::chrono_literals;
using e2e::Process;

// Runs a Windows program under Wine on a private X display, sends it keys and compares what it
// paints. Each Wine process here gets its variables from Environment, so all share one prefix and
// display. A Session first obtains the prefix, which is built under a file lock when its ready
// marker is absent, then starts the program and polls the X tree for a viewable window; the image
// and property calls read from that window. Ending a session stops the shared wineserver, so two
// sessions must not overlap.
std::vector<std::string> Environment(const e2e::XServer& x) {
  return {"WINEPREFIX=" + std::string(SMAYLOKHOD_WINEPREFIX), "WINEARCH=win32", "WINEDEBUG=-all",
          "WINEDLLOVERRIDES=mscoree,mshtml=", "DISPLAY=" + x.name()};
}

namespace {

void EndWineServer(const e2e::XServer& x) {
  Process kill({"wineserver", "-k"}, Environment(x));
  kill.Wait(30s);
}

// Deletes dir first, so it may run only under the lock that Prefix takes. The log sits beside dir,
// not in it.
double MakePrefix(const std::string& dir) {
  std::filesystem::remove_all(dir);  // what a broken earlier attempt left
  const auto start = std::chrono::steady_clock::now();
  e2e::XServer x;
  Process boot({"wineboot", "-i"}, Environment(x), dir + ".log");
  const auto rc = boot.Wait(300s);
  if (rc != 0) throw std::runtime_error("wineboot -i failed; see " + dir + ".log");
  // wineboot returns while the prefix's programs still write the registry.
  Process wait({"wineserver", "-w"}, Environment(x));
  // A timeout here does not reject the prefix: the server is stopped and the prefix is still
  // marked ready.
  if (!wait.Wait(120s)) EndWineServer(x);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  // Written last, so an attempt that threw earlier leaves no marker and the next one starts
  // afresh. Prefix tests only that the file exists, not the number in it.
  std::ofstream(dir + "/.smaylokhod-ready") << took.count() << "\n";
  return took.count();
}

// Windows has Tahoma; Wine's own copy (fonts-wine) is found only in the
// prefix's Fonts folder, and without it Wine measures DejaVu Sans instead.
void InstallTahoma(const std::string& prefix) {
  namespace fs = std::filesystem;
  const fs::path font = "/usr/share/wine/fonts/tahoma.ttf";
  const fs::path into = fs::path(prefix) / "drive_c/windows/Fonts" / font.filename();
  if (!fs::exists(font)) throw std::runtime_error(font.string() + " is missing (tools/install-deps windows)");
  if (!fs::exists(into)) fs::copy_file(font, into);
}

}  // namespace

// The static initialiser runs once per process, and again on the next call if it threw. If setup
// took 40 s, every later call in this process also reports 40, while a process that found the
// marker reports 0.
const std::string& Prefix(double* setupSeconds) {
  static double seconds = 0;
  static const std::string dir = [] {
    const std::string d = SMAYLOKHOD_WINEPREFIX;
    // Another test program may be making it at the same moment.
    const int lock = open((d + ".lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644);
    if (lock < 0 || flock(lock, LOCK_EX) != 0) throw std::runtime_error("cannot lock " + d + ".lock");
    try {
      // Tested only once the lock is held: a process that waited while another built the prefix
      // finds the marker and skips the work.
      if (access((d + "/.smaylokhod-ready").c_str(), F_OK) != 0) seconds = MakePrefix(d);
      // Outside the marker test, so a ready prefix that lacks the font gets it too.
      InstallTahoma(d);
    } catch (...) {
      close(lock);
      throw;
    }
    // Closing the descriptor releases the lock. O_CLOEXEC keeps the Wine processes started
    // meanwhile from inheriting it and holding the lock longer.
    close(lock);
    return d;
  }();
  if (setupSeconds) *setupSeconds = seconds;
  return dir;
}

// The value stays in the shared prefix for later programs until another call overwrites it.
void SetLogPixels(const e2e::XServer& x, int ppi) {
  Process reg({"wine", "reg", "add", "HKCU\\Control Panel\\Desktop", "/v", "LogPixels", "/t", "REG_DWORD", "/d",
               std::to_string(ppi), "/f"},
              Environment(x));
  if (reg.Wait(60s) != 0) throw std::runtime_error("wine reg add LogPixels failed");
  EndWineServer(x);  // the registry is written when the server ends
}

Session::Session(e2e::XServer& x) : x_(x) {
  Prefix();
  process_ = Process({"wine", SMAYLOKHOD_WIN32_EXE}, Environment(x));
  // Wine names its windows' class after the exe; its IME windows share the
  // class but stay 1 x 1 and unmapped.
  const bool mapped = e2e::WaitFor([&] {
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    // Cleared on each poll, since the loop below stops as soon as it is set.
    window_ = 0;
    if (!XQueryTree(x_.dpy(), x_.root(), &root, &parent, &children, &n)) return false;
    for (unsigned i = 0; i < n && !window_; ++i) {
      XClassHint cls{};
      XWindowAttributes a;
      if (!XGetClassHint(x_.dpy(), children[i], &cls)) continue;
      const bool ours = cls.res_name && std::strcmp(cls.res_name, "smaylokhod.exe") == 0;
      XFree(cls.res_name);
      XFree(cls.res_class);
      // Viewable matters beyond skipping the IME windows: X refuses both the input focus and
      // XGetImage for a window that is not.
      if (ours && XGetWindowAttributes(x_.dpy(), children[i], &a) && a.map_state == IsViewable) window_ = children[i];
    }
    if (children) XFree(children);
    return window_ != 0;
  }, 60s);
  if (!mapped) throw std::runtime_error("the program's window did not appear under Wine");
  // No window manager gives the focus: do as one would.
  XSetInputFocus(x_.dpy(), window_, RevertToParent, CurrentTime);
  XSync(x_.dpy(), False);
}

Session::~Session() { EndWineServer(x_); }

// XTest events go to whatever window has the focus, hence the constructor's focus call. A keysym
// selects only a key, not its shift level, so a capital letter needs Shift_L among the modifiers.
// Keys {"n"} with {"Control_L"} gives Control down, n down, n up, Control up.
void Session::Keys(const std::vector<std::string>& keysyms, const std::vector<std::string>& modifiers) {
  Display* d = x_.dpy();
  auto code = [d](const std::string& name) {
    const unsigned c = XKeysymToKeycode(d, XStringToKeysym(name.c_str()));
    if (c == 0) throw std::runtime_error("no key for " + name);
    return c;
  };
  for (const auto& m : modifiers) XTestFakeKeyEvent(d, code(m), True, 0);
  for (const auto& k : keysyms) {
    XTestFakeKeyEvent(d, code(k), True, 0);
    XTestFakeKeyEvent(d, code(k), False, 0);
  }
  for (auto m = modifiers.rbegin(); m != modifiers.rend(); ++m) XTestFakeKeyEvent(d, code(*m), False, 0);
  XSync(d, False);
}

e2e::Image Session::Grab() const {
  XWindowAttributes a;
  if (!XGetWindowAttributes(x_.dpy(), window_, &a)) return {};
  e2e::Image img{a.width, a.height, std::vector<std::uint32_t>(std::size_t(a.width) * a.height)};
  if (XImage* xi = XGetImage(x_.dpy(), window_, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap)) {
    // Pixels run row by row: at width 300, i = 605 is x 5, y 2. The mask drops whatever lies above
    // the 24 colour bits.
    for (std::size_t i = 0; i < img.pixels.size(); ++i)
      img.pixels[i] = std::uint32_t(XGetPixel(xi, int(i % std::size_t(a.width)), int(i / std::size_t(a.width)))) & 0xFFFFFF;
    XDestroyImage(xi);
  }
  return img;
}

// The program paints in its own time, so this grabs again until the frame matches or 10 s pass,
// and returns the last mismatch. The expected frame takes its size from the grab.
std::string Session::FaceAt(int x, int y, int controlSize) {
  std::string why;
  e2e::WaitFor([&] {
    const e2e::Image got = Grab();
    why = e2e::Compare(got, e2e::ExpectedFrame(got.width, got.height, x, y, controlSize));
    return why.empty();
  }, 10s);
  return why;
}

std::string Session::Utf8Property(const char* name) const {
  Atom type;
  int format;
  unsigned long n, after;
  unsigned char* data = nullptr;
  // The length counts 32-bit units, so up to 262144 bytes are read. A property that is absent or
  // of another type yields an empty string.
  XGetWindowProperty(x_.dpy(), window_, XInternAtom(x_.dpy(), name, False), 0, 1 << 16, False,
                     XInternAtom(x_.dpy(), "UTF8_STRING", False), &type, &format, &n, &after, &data);
  std::string s = data && format == 8 ? std::string(reinterpret_cast<char*>(data), n) : std::string();
  if (data) XFree(data);
  return s;
}

}  // namespace wine
