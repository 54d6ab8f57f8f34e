// The program under Wine: its shared prefix, and the session a test drives.
#include "wine_session.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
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

void SetLogPixels(const e2e::XServer& x, int ppi) {
  auto reg = [&](const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"wine", "reg"};
    argv.insert(argv.end(), args.begin(), args.end());
    Process p(argv, Environment(x));
    return p.Wait(60s);
  };
  if (reg({"add", "HKCU\\Control Panel\\Desktop", "/v", "LogPixels", "/t", "REG_DWORD", "/d", std::to_string(ppi),
           "/f"}) != 0)
    throw std::runtime_error("wine reg add LogPixels failed");
  // A program that declares no awareness of the density sees 96 and is
  // stretched by the system (Windows 8 and later, Wine 10; not Wine 8), unless
  // the user turns that off for it, as Windows 7 does at 120 on its own:
  // then it sees the screen's density and lays itself out. That is the case
  // tested. Wine looks the setting up by the exe's name, Windows by its path.
  const std::string layers = "HKCU\\Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Layers";
  if (ppi != 96 && reg({"add", layers, "/v", "smaylokhod.exe", "/t", "REG_SZ", "/d", "~ HIGHDPIAWARE", "/f"}) != 0)
    throw std::runtime_error("wine reg add " + layers + " failed");
  if (ppi == 96) reg({"delete", layers, "/v", "smaylokhod.exe", "/f"});  // absent already, mostly
  EndWineServer(x);  // the registry is written when the server ends
}

namespace {

// Wine names its windows' class after the exe; its IME windows share the
// class but stay 1 x 1 and unmapped.
const e2e::Launch kProgram{{"wine", SMAYLOKHOD_WIN32_EXE}, "smaylokhod.exe", 60s};

// The prefix is made before the program starts in it.
std::vector<std::string> PreparedEnvironment(const e2e::XServer& x) {
  Prefix();
  return Environment(x);
}

}  // namespace

Session::Session(e2e::XServer& x, const std::string& stderrPath)
    : Game(x, kProgram, PreparedEnvironment(x), stderrPath) {}

Session::~Session() { EndWineServer(server()); }

void Session::Keys(const std::vector<std::string>& keysyms, const std::vector<std::string>& modifiers) {
  xtest::TypeKeys(server().dpy(), keysyms, modifiers);
}

std::string Session::FaceAt(int x, int y, int controlSize) {
  std::string why;
  WaitForFace(x, y, &why, controlSize, 10s);
  return why;
}

}  // namespace wine
