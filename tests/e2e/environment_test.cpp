// The program's start in hostile or broken surroundings: names in the
// environment that would forge a line or reach the terminal, too little
// address space, a corrupt library, a stderr nobody reads, libdecor's plugin
// folder empty, broken or a trap. Whatever happens, one line of its own on
// stderr says what, and a failure's exit code is 1.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "fakewl/driver.h"

using namespace fakewl;
using namespace std::chrono_literals;
using xtest::Process;

namespace {

constexpr char kCannotX[] = "smaylokhod: cannot open the X display ";

struct Folder {
  Folder() {
    std::string made = testing::TempDir() + "smaylokhod-env-XXXXXX";
    if (!mkdtemp(made.data())) throw std::runtime_error("mkdtemp");
    path = made;
  }
  ~Folder() { std::filesystem::remove_all(path); }
  std::filesystem::path path;
};

TEST(Environment, EachFailureIsOneLineOfItsOwnWithValuesEscapedAndExitCodeOne) {
  Folder dir;
  const std::string d = dir.path.string();
  std::filesystem::create_directories(dir.path / "lib");
  std::ofstream(dir.path / "lib/libX11.so.6") << "not a library";
  struct Case {
    const char* what;
    std::vector<std::string> env;
    std::vector<std::string> argv;  // empty: the game alone
    std::string stderrText;         // the whole of it, or with `prefix` its start
    bool prefix = false;
    int code = 1;
  };
  const std::vector<std::string> x11 = {"WAYLAND_DISPLAY", "WAYLAND_SOCKET"};
  auto with = [](std::vector<std::string> env, const std::vector<std::string>& more) {
    env.insert(env.end(), more.begin(), more.end());
    return env;
  };
  const Case cases[] = {
      {"a newline in DISPLAY", with(x11, {"DISPLAY=:none\nsmaylokhod: forged"}), {},
       std::string(kCannotX) + "\":none\\nsmaylokhod: forged\" (is DISPLAY set?)\n"},
      {"ESC in DISPLAY", with(x11, {"DISPLAY=:none\x1b]0;title\x07"}), {},
       std::string(kCannotX) + "\":none\\e]0;title\\x07\" (is DISPLAY set?)\n"},
      {"a newline in WAYLAND_DISPLAY",
       {"WAYLAND_SOCKET", "DISPLAY", "XDG_RUNTIME_DIR=" + d, "WAYLAND_DISPLAY=w\nsmaylokhod: forged"},
       {},
       "smaylokhod: cannot use Wayland (no compositor at \"" + d +
           "/w\\nsmaylokhod: forged\": No such file or directory) nor open the X display \"\"\n"},
      {"ESC in XDG_RUNTIME_DIR",
       {"WAYLAND_SOCKET", "DISPLAY", "XDG_RUNTIME_DIR=" + d + "\x1b[2J", "WAYLAND_DISPLAY=w"},
       {},
       "smaylokhod: cannot use Wayland (no compositor at \"" + d +
           "\\e[2J/w\": No such file or directory) nor open the X display \"\"\n"},
      // 5 MB: the program starts, and libX11 and its libraries do not fit, on
      // Debian 12 and 13 alike (Debian 13's fit in 6 MB).
      {"an address space too small for libX11", with(x11, {"DISPLAY=:none"}),
       {"prlimit", "--as=5000000", SMAYLOKHOD_BINARY},
       "smaylokhod: cannot open an X display: libX11 cannot be loaded: ", true},
      {"a corrupt libX11 first on the path", with(x11, {"DISPLAY=:none", "LD_LIBRARY_PATH=" + d + "/lib"}), {},
       "smaylokhod: cannot open an X display: libX11 cannot be loaded: " + d + "/lib/libX11.so.6: ", true},
      // stderr a pipe whose reader has gone, SIGPIPE as the default has it;
      // the shell's own stderr says how the game ended.
      {"a closed stderr", with(x11, {"DISPLAY=:none"}),
       {"bash", "-c",
        "{ sleep 0.2; exec env --default-signal=PIPE \"$0\"; } 2>&1 >/dev/null | true; echo ${PIPESTATUS[0]} >&2",
        SMAYLOKHOD_BINARY},
       "1\n", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (kSanitized && c.argv.size() > 1 && c.argv[0] == "prlimit") continue;
    const std::string log = xtest::TempFile("env-stderr");
    Process p(c.argv.empty() ? std::vector<std::string>{SMAYLOKHOD_BINARY} : c.argv, c.env, log);
    EXPECT_EQ(p.Wait(10s), c.code);
    const std::string err = xtest::ReadFile(log);
    if (c.prefix) {
      EXPECT_EQ(err.rfind(c.stderrText, 0), 0u) << err;
      EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
    } else {
      EXPECT_EQ(err, c.stderrText);
    }
    std::remove(log.c_str());
  }
}

TEST(Environment, LibdecorsPluginFolderEmptyOrBrokenLeavesOneLineOfTheProgramsOwn) {
  Folder dir;
  std::filesystem::create_directories(dir.path / "empty");
  std::filesystem::create_directories(dir.path / "broken");
  std::ofstream(dir.path / "broken/x.so") << "not a plugin";
  const std::string said = "smaylokhod: the compositor draws no window decorations and libdecor draws none here (";
  struct Case {
    const char* folder;
    std::string why;  // libdecor's first line, as the program quotes it
  };
  const Case cases[] = {
      {"empty", "No plugins found, falling back on no decorations"},
      {"broken", "Failed to load plugin: '" + (dir.path / "broken/x.so").string() + ": file too short'"},
      {"missing", "Couldn't open plugin directory: No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    FakeCompositor fake({"--no-decoration"});
    Game game(fake, {"LIBDECOR_PLUGIN_DIR=" + (dir.path / c.folder).string()});
    ASSERT_TRUE(fake.FaceAt(232, 120)) << Ending(game);
    fake.Send("hangup");  // and a failure later is its one line more
    EXPECT_EQ(game.Wait(5s), 1);
    EXPECT_EQ(game.Stderr(), said + c.why + "); the window has no title bar\n" +
                                 "smaylokhod: lost the connection to the Wayland compositor\n");
  }
}

TEST(Environment, APluginThatNeverLoadsEndsTheStartAtItsDeadline) {
  Folder dir;
  ASSERT_EQ(mkfifo((dir.path / "x.so").c_str(), 0600), 0);
  FakeCompositor fake({"--no-decoration"});
  const auto start = std::chrono::steady_clock::now();
  Game game(fake, {"LIBDECOR_PLUGIN_DIR=" + dir.path.string()});
  EXPECT_EQ(game.Wait(15s), 1);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 9500ms);
  EXPECT_EQ(game.Stderr(), "smaylokhod: loading libdecor and its plugins does not finish (10 s)\n");
}

}  // namespace
