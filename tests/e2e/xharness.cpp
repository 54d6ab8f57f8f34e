// The end-to-end harness: Xvfb, the game started on it, XTest keys, pixels read back.
#include "xharness.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "forms/jpeg.h"

extern char** environ;

namespace e2e {

Process::Process(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                 const std::string& stderrPath) {
  std::vector<std::string> envStrings;
  for (char** e = environ; *e; ++e) envStrings.emplace_back(*e);
  for (const std::string& kv : env) {
    const std::string key = kv.substr(0, kv.find('=') + 1);
    std::erase_if(envStrings, [&](const std::string& s) { return s.rfind(key, 0) == 0; });
    envStrings.push_back(kv);
  }
  std::vector<char*> args, envp;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const auto& e : envStrings) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!stderrPath.empty())
    posix_spawn_file_actions_addopen(&actions, 2, stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int rc = posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error("cannot start " + argv[0]);
}

Process& Process::operator=(Process&& o) noexcept {
  std::swap(pid_, o.pid_);
  return *this;
}

Process::~Process() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

std::optional<int> Process::Wait(std::chrono::milliseconds timeout) {
  if (pid_ <= 0) return std::nullopt;
  int status = 0;
  const bool done = WaitFor([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, timeout);
  if (!done) return std::nullopt;
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

void Process::Kill(int signal) {
  if (pid_ > 0) kill(pid_, signal);
}

XServer::XServer(int dpi, const std::string& screen) {
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe");
  fcntl(fds[0], F_SETFD, FD_CLOEXEC);
  server_ = Process({"Xvfb", "-displayfd", std::to_string(fds[1]), "-dpi", std::to_string(dpi), "-screen", "0",
                     screen, "-nolisten", "tcp", "-noreset"});
  close(fds[1]);
  std::string number;
  char c;
  while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (number.empty()) throw std::runtime_error("Xvfb did not start");
  name_ = ":" + number;
  dpy_ = XOpenDisplay(name_.c_str());
  if (!dpy_) throw std::runtime_error("cannot connect to " + name_);
}

XServer::~XServer() {
  if (dpy_) XCloseDisplay(dpy_);
}

void XServer::Kill() {
  // Our own connection goes first, or Xlib would end this process for its loss.
  if (dpy_) XCloseDisplay(dpy_);
  dpy_ = nullptr;
  server_.Kill(SIGKILL);
  server_.Wait(5s);
}

void XServer::SetXftDpi(int dpi) {
  const std::string db = "Xft.dpi:\t" + std::to_string(dpi) + "\n";
  XChangeProperty(dpy_, root(), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(db.data()), int(db.size()));
  XSync(dpy_, False);
}

Window FindWindowByClass(Display* dpy, Window w, const char* resName) {
  XClassHint hint{};
  if (XGetClassHint(dpy, w, &hint)) {
    const bool match = hint.res_name && std::strcmp(hint.res_name, resName) == 0;
    XFree(hint.res_name);
    XFree(hint.res_class);
    if (match) return w;
  }
  Window rootRet, parent, *children = nullptr;
  unsigned n = 0;
  Window found = 0;
  if (XQueryTree(dpy, w, &rootRet, &parent, &children, &n)) {
    for (unsigned i = 0; i < n && !found; ++i) found = FindWindowByClass(dpy, children[i], resName);
    if (children) XFree(children);
  }
  return found;
}

Game::Game(XServer& x, std::vector<std::string> env, const std::string& stderrPath) : x_(x) {
  env.push_back("DISPLAY=" + x.name());
  process_ = Process({SMAYLOKHOD_BINARY}, env, stderrPath);
  const bool mapped = WaitFor([&] {
    window_ = FindWindowByClass(x_.dpy(), x_.root(), "smaylokhod");
    if (!window_) return false;
    XWindowAttributes a;
    return XGetWindowAttributes(x_.dpy(), window_, &a) && a.map_state == IsViewable;
  });
  if (!mapped) throw std::runtime_error("the game's window did not appear");
  // Without a window manager nobody gives the window the focus: do as one would.
  XSetInputFocus(x_.dpy(), window_, RevertToParent, CurrentTime);
  XSync(x_.dpy(), False);
}

void Game::Key(const std::string& keysym, std::vector<std::string> modifiers, int times) {
  Display* d = x_.dpy();
  std::vector<unsigned> mods;
  for (const auto& m : modifiers) mods.push_back(XKeysymToKeycode(d, XStringToKeysym(m.c_str())));
  const unsigned code = XKeysymToKeycode(d, XStringToKeysym(keysym.c_str()));
  if (code == 0) throw std::runtime_error("no key for " + keysym);
  for (unsigned m : mods) XTestFakeKeyEvent(d, m, True, 0);
  for (int i = 0; i < times; ++i) {
    XTestFakeKeyEvent(d, code, True, 0);
    XTestFakeKeyEvent(d, code, False, 0);
  }
  for (auto it = mods.rbegin(); it != mods.rend(); ++it) XTestFakeKeyEvent(d, *it, False, 0);
  XSync(d, False);
}

void Game::KeyCode(int keycode, int times) {
  for (int i = 0; i < times; ++i) {
    XTestFakeKeyEvent(x_.dpy(), unsigned(keycode), True, 0);
    XTestFakeKeyEvent(x_.dpy(), unsigned(keycode), False, 0);
  }
  XSync(x_.dpy(), False);
}

Image Game::Grab() const {
  XWindowAttributes a;
  XGetWindowAttributes(x_.dpy(), window_, &a);
  Image img{a.width, a.height, {}};
  XImage* xi = XGetImage(x_.dpy(), window_, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
  if (!xi) return img;
  img.pixels.resize(std::size_t(a.width) * a.height);
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) img.pixels[std::size_t(y) * a.width + x] = XGetPixel(xi, x, y) & 0xFFFFFF;
  XDestroyImage(xi);
  return img;
}

bool Game::WaitForFace(int x, int y, std::string* why, int controlSize, std::chrono::milliseconds timeout) {
  std::string diff;
  const bool ok = WaitFor([&] {
    const Image got = Grab();
    diff = Compare(got, ExpectedFrame(got.width, got.height, x, y, controlSize));
    return diff.empty();
  }, timeout);
  if (why) *why = diff;
  return ok;
}

std::string Game::Property(const char* name, const char* type) const {
  Atom actual;
  int format;
  unsigned long n, after;
  unsigned char* data = nullptr;
  XGetWindowProperty(x_.dpy(), window_, XInternAtom(x_.dpy(), name, False), 0, 1 << 20, False,
                     XInternAtom(x_.dpy(), type, False), &actual, &format, &n, &after, &data);
  std::string s = data && format == 8 ? std::string(reinterpret_cast<char*>(data), n) : std::string();
  if (data) XFree(data);
  return s;
}

std::vector<long> Game::CardinalProperty(const char* name) const {
  Atom actual;
  int format;
  unsigned long n, after;
  unsigned char* data = nullptr;
  XGetWindowProperty(x_.dpy(), window_, XInternAtom(x_.dpy(), name, False), 0, 1 << 24, False, XA_CARDINAL,
                     &actual, &format, &n, &after, &data);
  std::vector<long> v;
  if (data && format == 32) v.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + n);
  if (data) XFree(data);
  return v;
}

WindowManager::WindowManager(XServer& x) {
  // Openbox runs its startup command once it manages windows; before that a
  // new window could stay unmanaged.
  char dir[] = "/tmp/smaylokhod-wm-XXXXXX";
  if (!mkdtemp(dir)) throw std::runtime_error("mkdtemp");
  const std::string ready = std::string(dir) + "/ready";
  wm_ = Process({"openbox", "--sm-disable", "--startup", "touch " + ready}, {"DISPLAY=" + x.name()});
  const bool started = WaitFor([&] { return access(ready.c_str(), F_OK) == 0; });
  unlink(ready.c_str());
  rmdir(dir);
  if (!started) throw std::runtime_error("openbox did not start");
}

void WindowManager::Kill() {
  wm_.Kill(SIGKILL);
  wm_.Wait(5s);
}

std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), {});
}

testing::AssertionResult FaceAt(Game& g, int x, int y, int controlSize) {
  std::string why;
  if (g.WaitForFace(x, y, &why, controlSize)) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "the face is not at " << x << "," << y << ": " << why;
}

const Image& SpritePicture() {
  static const Image picture = [] {
    std::ifstream f(SMAYLOKHOD_ASSETS_DIR "sprite.jpg", std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(f)), {});
    forms::TJPEGImage jpeg;
    jpeg.LoadFromStream(bytes);
    const forms::TBitmap& b = jpeg.Bitmap();
    return Image{b.width, b.height, b.pixels};
  }();
  return picture;
}

Image ExpectedFrame(int width, int height, int x0, int y0, int controlSize) {
  Image img{width, height, std::vector<std::uint32_t>(std::size_t(width) * height, 0xFFFFFF)};
  const Image& pic = SpritePicture();
  for (int y = 0; y < std::min(controlSize, pic.height); ++y)
    for (int x = 0; x < std::min(controlSize, pic.width); ++x) {
      const long long sx = (long long)x0 + x, sy = (long long)y0 + y;
      if (sx >= 0 && sy >= 0 && sx < width && sy < height)
        img.pixels[std::size_t(sy) * width + std::size_t(sx)] = pic.at(x, y);
    }
  return img;
}

std::string Compare(const Image& got, const Image& want) {
  std::ostringstream out;
  if (got.width != want.width || got.height != want.height) {
    out << "size " << got.width << "x" << got.height << ", expected " << want.width << "x" << want.height;
    return out.str();
  }
  int wrong = 0;
  for (int y = 0; y < got.height; ++y)
    for (int x = 0; x < got.width; ++x)
      if (got.at(x, y) != want.at(x, y) && wrong++ == 0)
        out << "pixel " << x << "," << y << " is " << std::hex << got.at(x, y) << " not " << want.at(x, y)
            << std::dec;
  if (wrong) out << " (" << wrong << " pixels differ)";
  return out.str();
}

}  // namespace e2e
