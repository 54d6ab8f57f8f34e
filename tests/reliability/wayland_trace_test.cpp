// What the native Wayland client touches, traced from its start to its end:
// under sway its libraries, the compositor's socket and memfds, and nothing
// of any keymap folder (the compositor sends the whole keymap); under weston,
// where libdecor draws the title bar, also libdecor's plugin and what its
// fontconfig reads. SMAYLOKHOD_BINARY is the script that runs the game under
// strace, writing the trace where SMAYLOKHOD_TRACE says.
#include <algorithm>
#include <regex>

#include "e2e/wlharness.h"
#include "reliability/trace_check.h"

using namespace wl;

namespace {

using namespace trace;

std::string EnvValue(const std::vector<std::string>& env, const std::string& name) {
  for (const std::string& e : env)
    if (e.rfind(name + "=", 0) == 0) return e.substr(name.size() + 1);
  return "";
}

// Checks what every Wayland run must hold: a traced run's, its buffers in
// memfds, and no keymap folder looked into; returns what was opened for
// reading beyond `allowed`, one an indented line.
std::string CheckTrace(const std::vector<Call>& calls, const std::vector<std::string>& clientEnv,
                       Allowed allowed) {
  const Summary s = Summarize(calls);
  allowed.memfds = true;  // the buffers: memory of the game's own, handed to the compositor
  const std::string socket =
      EnvValue(clientEnv, "XDG_RUNTIME_DIR") + "/" + EnvValue(clientEnv, "WAYLAND_DISPLAY");
  const std::string others = CheckRun(s, calls.size(), socket, allowed);
  // Not even looked for: xkbcommon's include folders, the user's or the system's.
  static const std::regex kKeymapFolder(R"(/\.?xkb(/|$))");
  std::vector<const Call*> keymaps;
  for (const Call* c : s.files)
    if (std::regex_search(FirstQuoted(c->args), kKeymapFolder)) keymaps.push_back(c);
  EXPECT_TRUE(keymaps.empty()) << "looked for keymaps:" << Lines(keymaps);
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
    const bool shown = WaitFor([&] { return Weston::ClientArea(weston.Grab(), 562, 387).has_value(); }, 10s);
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
