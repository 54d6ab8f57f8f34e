// The fake compositor started as a child process with one socket pair as
// its standard input and output; the game's figures from /proc.
#include "fakewl/driver.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace fakewl {

FakeCompositor::FakeCompositor(const std::vector<std::string>& flags) {
  std::string dir = testing::TempDir() + "smaylokhod-fakewl-XXXXXX";
  // mkdtemp writes the folder's real name over the X's, hence the local, writable string.
  if (!mkdtemp(dir.data())) throw std::runtime_error("mkdtemp");
  dir_ = dir;
  int fds[2];
  // Close-on-exec keeps the test's own end out of the programs it starts.
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) throw std::runtime_error("socketpair");
  fd_ = fds[0];
  std::vector<std::string> argv = {FAKEWL_BINARY};
  argv.insert(argv.end(), flags.begin(), flags.end());
  const std::string log = dir_ + "/fakewl.log";
  try {
    process_ = xtest::Process(argv, {"XDG_RUNTIME_DIR=" + dir_, "WAYLAND_DISPLAY", "WAYLAND_SOCKET"}, log,
                              false, fds[1]);
  } catch (const std::exception&) {
    close(fds[1]);
    Stop();  // no destructor runs for a constructor that throws
    throw;
  }
  // Only the child may hold this end now. With a copy left open here, its death would not read as
  // end of file, and ReadLine would sit out its timeout.
  close(fds[1]);
  std::string ready;
  try {
    // A timeout or an early end leaves `ready` empty, so the check below reports both, along with
    // the log.
    ready = ReadLine(10s);
  } catch (const std::exception&) {
  }
  if (ready != "ready wayland-fake") {
    // Read before Stop, which deletes the folder the log is in.
    const std::string why = xtest::ReadFile(log);
    Stop();  // no destructor runs for a constructor that throws
    throw std::runtime_error("the fake compositor did not start: " + ready + why);
  }
}

FakeCompositor::~FakeCompositor() { Stop(); }

// Serves the destructor and a constructor that fails halfway, so fd_ may still be unset. The
// process goes first, so that it no longer writes to the folder being removed.
void FakeCompositor::Stop() {
  process_ = xtest::Process();  // SIGKILL, stopped or not
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

std::vector<std::string> FakeCompositor::ClientEnv() const {
  return {"XDG_RUNTIME_DIR=" + dir_, "WAYLAND_DISPLAY=wayland-fake", "WAYLAND_SOCKET", "DISPLAY"};
}

// Returns one line without its newline. A read may bring more than that, and the rest stays in
// input_ for the next call. The deadline is fixed at the start, so an answer that trickles in
// cannot extend it.
std::string FakeCompositor::ReadLine(std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const auto eol = input_.find('\n');
    if (eol != std::string::npos) {
      std::string line = input_.substr(0, eol);
      input_.erase(0, eol + 1);
      return line;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    pollfd p = {fd_, POLLIN, 0};
    // Held at 0 because poll takes a negative timeout as no limit. Past the deadline it still
    // picks up what has already arrived.
    const int ready = poll(&p, 1, int(std::max<long long>(0, left.count())));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) throw std::runtime_error("the fake compositor did not answer");
    char buf[4096];
    const ssize_t n = read(fd_, buf, sizeof buf);
    if (n <= 0) throw std::runtime_error("the fake compositor is gone");
    input_.append(buf, std::size_t(n));
  }
}

std::string FakeCompositor::Send(const std::string& command, std::chrono::milliseconds timeout) {
  const std::string line = command + "\n";
  // With MSG_NOSIGNAL a dead compositor makes send fail, where SIGPIPE would end the whole test
  // program.
  if (send(fd_, line.data(), line.size(), MSG_NOSIGNAL) != ssize_t(line.size()))
    throw std::runtime_error("the fake compositor is gone");
  // Answers carry no mark of their command and are matched by order alone, so each one must be
  // read before the next command goes out.
  return ReadLine(timeout);
}

long long FakeCompositor::Value(const std::string& command, const std::string& key) {
  std::istringstream in(Send(command));
  for (std::string pair; in >> pair;)
    if (pair.compare(0, key.size() + 1, key + "=") == 0) return std::stoll(pair.substr(key.size() + 1));
  throw std::runtime_error("no " + key + " in the fake's answer to " + command);
}

Image FakeCompositor::Shown() {
  const std::string path = dir_ + "/shown.raw";
  // The pixels travel through a file and the answer line carries only their size. An empty Image
  // stands for every failure, which lets FaceAt simply poll again.
  std::istringstream in(Send("pixels " + path));
  std::string ok;
  Image img;
  if (!(in >> ok >> img.width >> img.height) || ok != "ok") return {};
  const std::string bytes = xtest::ReadFile(path);
  if (bytes.empty()) return {};  // nothing committed yet
  img.pixels.resize(bytes.size() / 4);
  std::memcpy(img.pixels.data(), bytes.data(), img.pixels.size() * 4);
  // Width and height must account for every pixel read, or the Image would claim rows it doesn't
  // hold.
  if (img.pixels.size() != std::size_t(img.width) * std::size_t(img.height)) return {};
  return img;
}

testing::AssertionResult FakeCompositor::FaceAt(int x, int y, int controlSize,
                                                std::chrono::milliseconds timeout) {
  std::string diff;
  if (xtest::WaitForFace([&] { return Shown(); }, x, y, controlSize, timeout, &diff))
    return testing::AssertionSuccess();
  return testing::AssertionFailure() << "face not at " << x << "," << y << ": " << diff;
}

testing::AssertionResult FakeCompositor::Configure(long long width, long long height,
                                                   const std::string& states) {
  const std::string answer =
      Send("configure " + std::to_string(width) + " " + std::to_string(height) + " " + states);
  if (answer.rfind("ok ", 0) != 0) return testing::AssertionFailure() << "configure: " << answer;
  // "ok 12" gives serial 12. The wait is for exactly that serial, so it suits one configure at a
  // time.
  const long long serial = std::stoll(answer.substr(3));
  if (xtest::WaitFor([&] { return State("acked") == serial; }, 10s)) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "the configure " << width << "x" << height << " was not acknowledged";
}

Game::Game(const std::vector<std::string>& env, std::vector<std::string> argv)
    : stderr_(xtest::TempFile("fakewl-game-stderr")),
      process_(argv.empty() ? std::vector<std::string>{SMAYLOKHOD_BINARY} : std::move(argv), env, stderr_),
      pid_(process_.pid()) {}

Game::Game(FakeCompositor& fake, const std::vector<std::string>& env, std::vector<std::string> argv)
    : Game(
          [&] {
            std::vector<std::string> all = fake.ClientEnv();
            all.insert(all.end(), env.begin(), env.end());
            return all;
          }(),
          std::move(argv)) {}

// The body runs before process_ is destroyed, so the game may still be writing; removing the name
// does not disturb its open file.
Game::~Game() { std::remove(stderr_.c_str()); }

std::optional<int> Game::Wait(std::chrono::milliseconds timeout) {
  // Once the code is known the process is not waited for again, so later calls return at once.
  if (!code_) code_ = process_.Wait(timeout);
  return code_;
}

std::chrono::milliseconds Game::CpuTime() const {
  // /proc/PID/stat: utime and stime are the 14th and 15th fields, counted
  // from the pid; the command name in parentheses may hold blanks.
  const std::string stat = xtest::ReadFile("/proc/" + std::to_string(pid_) + "/stat");
  // The last ")" ends the name even if that holds one itself, and two characters on begins field
  // 3. The loop then skips fields 3 to 13, leaving utime next.
  std::istringstream in(stat.substr(stat.rfind(')') + 2));
  std::string field;
  for (int i = 3; i < 14 && in >> field; ++i) {
  }
  long long user = 0, system = 0;
  in >> user >> system;
  // Clock ticks to milliseconds: at 100 ticks a second, 30 user and 20 system make 500.
  return std::chrono::milliseconds((user + system) * 1000 / sysconf(_SC_CLK_TCK));
}

namespace {
// The number after `key` in /proc/PID/status, -1 if there is none.
long long StatusValue(pid_t pid, const std::string& key) {
  std::istringstream in(xtest::ReadFile("/proc/" + std::to_string(pid) + "/status"));
  for (std::string line; std::getline(in, line);)
    if (line.rfind(key, 0) == 0) return std::stoll(line.substr(key.size()));
  return -1;
}
}  // namespace

// Ask while the game runs: an ended process has no memory lines in its status, which gives -1.
long Game::PeakRssKb() const { return long(StatusValue(pid_, "VmHWM:")); }

long long Game::Wakeups() const {
  return StatusValue(pid_, "voluntary_ctxt_switches:") + StatusValue(pid_, "nonvoluntary_ctxt_switches:");
}

int FindFace(const Image& shown, int y) {
  // An arrow moves the face in steps of 4, so only columns that share 232's remainder, 0, are
  // tried. The 61 is the face's 57 and a margin of 4: in a width of 640 the last x is 576.
  for (int x = 232 % 4; x + 61 <= shown.width; x += 4)
    if (xtest::Compare(shown.Crop(x - 4, y - 4, 65, 65), xtest::ExpectedFrame(65, 65, 4, 4)).empty()) return x;
  return -1;
}

std::string Ending(Game& game) {
  const std::optional<int> code = game.Wait(0ms);
  return (code ? "ended with " + std::to_string(*code) : std::string("running")) +
         ", stderr: " + game.Stderr();
}

}  // namespace fakewl
