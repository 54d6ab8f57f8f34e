// What the native Wayland client touches, traced from its start to its end:
// under sway its libraries, the compositor's socket and memfds, and nothing
// of any keymap folder (the compositor sends the whole keymap); under weston,
// where libdecor draws the title bar, also libdecor's plugin and what its
// fontconfig reads. SMAYLOKHOD_BINARY is the script that runs the game under
// strace, writing the trace where SMAYLOKHOD_TRACE says.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <regex>

#include "e2e/wlharness.h"
#include "reliability/trace.h"

using namespace wl;

namespace {

using namespace trace;

// A trace file named after this process: test runs may share the temporary directory.
std::string TracePath(const std::string& what) {
  return testing::TempDir() + "smaylokhod-" + what + "-trace-" + std::to_string(getpid()) + ".txt";
}

std::string EnvValue(const std::vector<std::string>& env, const std::string& name) {
  for (const std::string& e : env)
    if (e.rfind(name + "=", 0) == 0) return e.substr(name.size() + 1);
  return "";
}

// What a run may do beyond its libraries, the compositor's socket and memfds.
struct Allowed {
  std::regex reads{"$^"};  // further paths opened for reading
  bool threads = false;
};

// Checks what every Wayland run must hold; returns what was opened for
// reading beyond `allowed`, one an indented line.
std::string CheckTrace(const std::vector<Call>& calls, const std::vector<std::string>& clientEnv,
                       const Allowed& allowed) {
  const Summary s = Summarize(calls);
  EXPECT_TRUE(s.writes.empty()) << "opened for writing or changed:" << Lines(s.writes);
  EXPECT_TRUE(s.serving.empty()) << Lines(s.serving);
  EXPECT_TRUE(s.starts.empty()) << "started:" << Lines(s.starts);
  if (!allowed.threads) {
    EXPECT_TRUE(s.threads.empty()) << "started:" << Lines(s.threads);
  }
  // The buffers: memory of the game's own, handed to the compositor.
  EXPECT_FALSE(s.memfds.empty()) << "no memfd for the buffers";
  EXPECT_EQ(s.sockets.size(), 1u) << Lines(s.sockets);
  for (const Call* c : s.sockets) EXPECT_EQ(c->args.rfind("AF_UNIX, ", 0), 0u) << c->line;
  const std::string socket =
      EnvValue(clientEnv, "XDG_RUNTIME_DIR") + "/" + EnvValue(clientEnv, "WAYLAND_DISPLAY");
  EXPECT_EQ(s.connects.size(), 1u) << Lines(s.connects);
  for (const Call* c : s.connects)
    EXPECT_TRUE(FirstQuoted(c->args) == socket && Succeeded(*c)) << c->line << "\n  not " << socket;
  // Not even looked for: xkbcommon's include folders, the user's or the system's.
  static const std::regex kKeymapFolder(R"(/\.?xkb(/|$))");
  std::vector<const Call*> keymaps;
  for (const Call* c : s.files)
    if (std::regex_search(FirstQuoted(c->args), kKeymapFolder)) keymaps.push_back(c);
  EXPECT_TRUE(keymaps.empty()) << "looked for keymaps:" << Lines(keymaps);

  std::string list, others;
  for (const std::string& p : s.read) {
    list += "\n  " + p;
    if (!IsLibrary(p) && !IsRuntimeRead(s, p) && !std::regex_match(p, allowed.reads)) others += "\n  " + p;
  }
  std::printf("trace: %zu calls, %zu threads; opened for reading:%s\n", calls.size(), s.threads.size(),
              list.c_str());
  testing::Test::RecordProperty("opened_for_reading", std::to_string(s.read.size()));
  return others;
}

TEST(WaylandTrace, UnderSwayTheGameTouchesNothingButItsLibrariesAndTheCompositor) {
  const std::string trace = TracePath("sway");
  Sway sway;
  {
    // LeakSanitizer, in the sanitizer build, stops the program's threads
    // with ptrace, which strace already holds.
    Game g(sway, {"SMAYLOKHOD_TRACE=" + trace, "ASAN_OPTIONS=detect_leaks=0"});
    ASSERT_TRUE(g.FaceAt(232, 120));
    // The keys through the compositor's keymap alone.
    sway.Type({"-k", "Right", "-k", "Right", "-k", "Right", "-k", "Down"});
    EXPECT_TRUE(g.FaceAt(244, 124));
    sway.Type({"-M", "alt", "-k", "F4", "-m", "alt"});
    ASSERT_EQ(g.process().Wait(10s), 0);
  }
  const std::vector<Call> calls = ReadTrace(trace);
  std::remove(trace.c_str());
  ASSERT_FALSE(calls.empty()) << "no trace in " << trace;
  ASSERT_EQ(calls.front().name, "execve") << calls.front().line;
  const std::string others = CheckTrace(calls, sway.ClientEnv(), Allowed{});
  EXPECT_TRUE(others.empty()) << "opened besides its libraries:" << others;
}

TEST(WaylandTrace, UnderWestonLibdecorAddsItsPluginAndFontconfigsFilesAndNothingElse) {
  const std::string trace = TracePath("weston");
  std::vector<std::string> env;
  Process game;
  {
    Weston weston;
    env = weston.ClientEnv();
    std::vector<std::string> gameEnv = env;
    // libdecor asks the session bus for the desktop's settings, and would
    // connect to it; here it finds none in the compositor's runtime folder.
    gameEnv.insert(gameEnv.end(),
                   {"SMAYLOKHOD_TRACE=" + trace, "ASAN_OPTIONS=detect_leaks=0", "DBUS_SESSION_BUS_ADDRESS"});
    game = Process({SMAYLOKHOD_BINARY}, gameEnv);
    // Shown: the client area is where the screenshot is transparent (see Weston::Grab).
    const bool shown = WaitFor(
        [&] {
          const Image shot = weston.Grab();
          return std::count_if(shot.pixels.begin(), shot.pixels.end(),
                               [](std::uint32_t p) { return p >> 24 == 0; }) == 562 * 387;
        },
        10s);
    ASSERT_TRUE(shown);
  }
  // Weston offers no way to close a window without a seat: the game ends as
  // weston goes, through its own error path.
  EXPECT_EQ(game.Wait(10s), 1);
  const std::vector<Call> calls = ReadTrace(trace);
  std::remove(trace.c_str());
  ASSERT_FALSE(calls.empty()) << "no trace in " << trace;
  ASSERT_EQ(calls.front().name, "execve") << calls.front().line;
  // libdecor's plugin folder (the plugin itself is a library); fontconfig's
  // configuration, caches and fonts, the system's and the user's, for the
  // title; /proc/filesystems, which libselinux reads as it is loaded (GLib
  // brings it in, under pango). Pango starts fontconfig on threads of its own.
  Allowed decorations;
  decorations.reads = std::regex(
      R"(^(/usr/lib/[^/]+/libdecor/plugins-1|/proc/filesystems|)"
      R"((/etc/fonts|/usr/share/fontconfig|/var/cache/fontconfig|/usr/share/fonts|/usr/local/share/fonts|)"
      R"(/.*/(\.config/fontconfig|\.cache/fontconfig|\.fontconfig|\.local/share/fonts|\.fonts))(/.*)?)$)");
  decorations.threads = true;
  const std::string others = CheckTrace(calls, env, decorations);
  EXPECT_TRUE(others.empty()) << "opened besides its libraries and the decorations' files:" << others;
}

}  // namespace
