// Xvfb started with -displayfd, so that no display number is ever guessed.
#include "support/xserver.h"

#include <X11/Xatom.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <stdexcept>

#include "support/wait.h"

namespace xtest {

using namespace std::chrono_literals;

namespace {

// The display number Xvfb writes once it listens, or "" if none came in time.
std::string ReadDisplayNumber(int fd) {
  std::string number;
  pollfd p{fd, POLLIN, 0};
  char c;
  while (poll(&p, 1, 10'000) > 0 && read(fd, &c, 1) == 1) {
    if (c == '\n') return number;
    number += c;
  }
  return {};
}

}  // namespace

XServer::XServer(int dpi, const std::string& screen, const std::vector<std::string>& extraArgs,
                 const std::string& stderrPath) {
  std::vector<std::string> argv = {"Xvfb", "-displayfd", "", "-dpi", std::to_string(dpi), "-screen", "0",
                                   screen, "-nolisten", "tcp", "-noreset"};
  argv.insert(argv.end(), extraArgs.begin(), extraArgs.end());
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe");
  fcntl(fds[0], F_SETFD, FD_CLOEXEC);
  try {
    argv[2] = std::to_string(fds[1]);
    server_ = Process(argv, {}, stderrPath, true);
  } catch (...) {
    close(fds[0]);
    close(fds[1]);
    throw;
  }
  close(fds[1]);
  const std::string number = ReadDisplayNumber(fds[0]);
  close(fds[0]);
  if (number.empty()) throw std::runtime_error("Xvfb did not start (tools/install-deps test)");
  name_ = ":" + number;
  dpy_ = XOpenDisplay(name_.c_str());
  if (!dpy_) throw std::runtime_error("cannot connect to " + name_);
}

XServer::~XServer() {
  if (dpy_) XCloseDisplay(dpy_);
  // SIGTERM lets it remove its lock file and socket; the Process kills it if not.
  server_.Kill(SIGTERM);
  server_.Wait(5s);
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

WindowManager::WindowManager(XServer& x) {
  // Openbox runs its startup command once it manages windows; before that a
  // new window could stay unmanaged.
  char dir[] = "/tmp/smaylokhod-wm-XXXXXX";
  if (!mkdtemp(dir)) throw std::runtime_error("mkdtemp");
  const std::string ready = std::string(dir) + "/ready";
  wm_ = Process({"openbox", "--sm-disable", "--startup", "touch " + ready}, x.ClientEnvironment());
  const bool started = WaitFor([&] { return access(ready.c_str(), F_OK) == 0; }, 5s);
  unlink(ready.c_str());
  rmdir(dir);
  if (!started) throw std::runtime_error("openbox did not start");
}

void WindowManager::Kill() {
  wm_.Kill(SIGKILL);
  wm_.Wait(5s);
}

}  // namespace xtest
