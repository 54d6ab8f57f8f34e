// X servers that answer the start and then stop (the window mapped, never
// drawn), or send their resource database too slowly to finish: the start's
// deadline holds until the first frame is shown, and its line says which.
#include "xharness.h"

#include <X11/Xatom.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <thread>

using namespace e2e;

namespace {

// A display of the test's own between the game and a real server. With no
// rate it passes everything on until the server's first Expose event, and
// from then on nothing more, as a server that hangs mid-start; with one, it
// passes the server's bytes on at that rate.
class Proxy {
 public:
  explicit Proxy(const std::string& server, std::size_t bytesPerSecond = 0)
      : server_(server.substr(1)), rate_(bytesPerSecond) {
    listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    name_ = BindAsDisplay(listener_, 6000 + int(getpid() % 3000));
    listen(listener_, 1);
    if (pipe(wake_) != 0) throw std::runtime_error("pipe");
    thread_ = std::thread([this] { Run(); });
  }
  ~Proxy() {
    [[maybe_unused]] const auto n = write(wake_[1], "x", 1);
    thread_.join();
    for (int fd : {listener_, wake_[0], wake_[1]}) close(fd);
  }
  const std::string& name() const { return name_; }
  bool stalled() const { return stalled_; }

 private:
  void Run() {
    pollfd first[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (poll(first, 2, 20000) <= 0 || first[1].revents) return;
    const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    const int server = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    const std::string path = "/tmp/.X11-unix/X" + server_;
    path.copy(a.sun_path, sizeof a.sun_path - 1);
    if (client < 0 || connect(server, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return;
    const auto start = std::chrono::steady_clock::now();
    std::string fromServer;
    std::size_t passed = 0;  // of fromServer, the messages passed on
    bool setupDone = false;
    for (;;) {
      // At a rate, no more is taken from the server than a second's worth ahead.
      const bool take = !rate_ || fromServer.size() - passed < rate_;
      pollfd p[3] = {{client, POLLIN, 0}, {server, short(take ? POLLIN : 0), 0}, {wake_[0], POLLIN, 0}};
      if (poll(p, 3, rate_ ? 100 : -1) < 0 && errno != EINTR) break;
      if (p[2].revents) break;
      if (rate_) {  // as much as the rate allows since the start, whatever came
        if (p[0].revents && !Pass(client, server)) break;
        if (p[1].revents) {
          char buf[65536];
          const ssize_t n = read(server, buf, sizeof buf);
          if (n <= 0) break;
          fromServer.append(buf, std::size_t(n));
        }
        const std::chrono::duration<double> since = std::chrono::steady_clock::now() - start;
        const std::size_t allowed = std::size_t(since.count() * double(rate_));
        const std::size_t n = std::min(fromServer.size() - passed, allowed > passed ? allowed - passed : 0);
        if (n && write(client, fromServer.data() + passed, n) != ssize_t(n)) break;
        passed += n;
        continue;
      }
      char buf[65536];
      if (p[0].revents && !Pass(client, server)) break;
      if (p[1].revents) {
        const ssize_t n = read(server, buf, sizeof buf);
        if (n <= 0) break;
        if (stalled_) continue;  // read and dropped, so the server never blocks
        fromServer.append(buf, std::size_t(n));
        // Whole messages only: the setup's answer, then replies, errors
        // and events of 32 bytes and more.
        for (;;) {
          const std::size_t left = fromServer.size() - passed;
          const auto* m = reinterpret_cast<const unsigned char*>(fromServer.data() + passed);
          std::size_t length = 0;
          if (!setupDone) {
            if (left < 8) break;
            length = 8 + 4 * std::size_t(m[6] | m[7] << 8);
          } else {
            if (left < 32) break;
            const std::uint32_t extra = std::uint32_t(m[4] | m[5] << 8 | m[6] << 16 | unsigned(m[7]) << 24);
            length = 32 + (m[0] == 1 || (m[0] & 0x7f) == 35 ? 4 * std::size_t(extra) : 0);
            if ((m[0] & 0x7f) == 12) {  // Expose: from here on, silence
              stalled_ = true;
              break;
            }
          }
          if (left < length) break;
          if (write(client, m, length) != ssize_t(length)) return;
          passed += length;
          setupDone = true;
        }
      }
    }
    close(client);
    close(server);
  }

  // What `from` has sent, passed on to `to`; false once either is gone.
  static bool Pass(int from, int to) {
    char buf[65536];
    const ssize_t n = read(from, buf, sizeof buf);
    return n > 0 && write(to, buf, std::size_t(n)) == n;
  }

  std::string server_, name_;
  std::size_t rate_;
  int listener_ = -1, wake_[2] = {-1, -1};
  std::atomic<bool> stalled_{false};
  std::thread thread_;
};

TEST(Startup, AServerThatStopsBeforeTheFirstFrameEndsTheProgramAtTheDeadline) {
  XServer x;
  Proxy proxy(x.name());
  const std::string err = TempFile("stalled");
  const auto start = std::chrono::steady_clock::now();
  Process game({SMAYLOKHOD_BINARY}, {"DISPLAY=" + proxy.name(), "WAYLAND_DISPLAY", "WAYLAND_SOCKET"}, err);
  EXPECT_EQ(game.Wait(15s), 1);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 9500ms);
  EXPECT_TRUE(proxy.stalled()) << "the game never got as far as its window";
  EXPECT_EQ(ReadFile(err), "smaylokhod: the X display \"" + proxy.name() + "\" does not answer (10 s)\n");
  std::remove(err.c_str());
}

TEST(Startup, AResourceDatabaseTooLargeToArriveInTimeIsNamed) {
  XServer x;
  // 48 MB of resources, sent at 3 MB a second: most of it has come by the deadline.
  std::string chunk;  // within the largest request a server takes
  while (chunk.size() < (128u << 10)) chunk += "smaylokhod.padding.line: some value or other\n";
  for (std::size_t sent = 0; sent < (48u << 20); sent += chunk.size())
    XChangeProperty(x.dpy(), x.root(), XA_RESOURCE_MANAGER, XA_STRING, 8, sent ? PropModeAppend : PropModeReplace,
                    reinterpret_cast<const unsigned char*>(chunk.data()), int(chunk.size()));
  XSync(x.dpy(), False);
  Proxy proxy(x.name(), 3 << 20);
  const std::string err = TempFile("slow-resources");
  Process game({SMAYLOKHOD_BINARY}, {"DISPLAY=" + proxy.name(), "WAYLAND_DISPLAY", "WAYLAND_SOCKET"}, err);
  EXPECT_EQ(game.Wait(15s), 1);
  EXPECT_EQ(ReadFile(err),
            "smaylokhod: the X display \"" + proxy.name() + "\" is still sending its resource database (10 s)\n");
  std::remove(err.c_str());
}

}  // namespace
