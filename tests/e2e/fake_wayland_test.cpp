// The real program against the tests' own fake compositor: what it must
// survive (storms of configures, held buffers, broken keymaps, absurd sizes
// and repeat rates, missing globals) and how it must end when the
// compositor fails it (deadlines, protocol errors, hang-ups, bad settings).
#include <linux/input-event-codes.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "fakewl/driver.h"

using namespace fakewl;
using xtest::WaitFor;

namespace {

constexpr int kKeyboardCapability = 2;  // wl_seat's capability bit

TEST(FakeWayland, DrawsTheFaceMovesItOnArrowsAndEndsWithZeroOnClose) {
  FakeCompositor fake;
  Game game(fake);
  ASSERT_TRUE(fake.FaceAt(232, 120));
  EXPECT_EQ(fake.State("shown_w"), 562);
  EXPECT_EQ(fake.State("shown_h"), 387);
  EXPECT_EQ(fake.State("greatest_w"), 0);  // resizable: no limits asked for
  EXPECT_EQ(fake.State("least_w"), 0);
  fake.Send("key " + std::to_string(KEY_RIGHT));
  EXPECT_TRUE(fake.FaceAt(236, 120));
  fake.Send("key " + std::to_string(KEY_DOWN));
  EXPECT_TRUE(fake.FaceAt(236, 124));
  fake.Send("close");
  EXPECT_EQ(game.Wait(5s), 0);
  EXPECT_EQ(game.Stderr(), "");
}

TEST(FakeWayland, KeysPressedWhileAFrameIsPendingAreDrawnInTheNextOne) {
  FakeCompositor fake({"--no-frames"});
  Game game(fake);
  ASSERT_TRUE(fake.FaceAt(232, 120));
  const long long commits = fake.State("commits");
  for (int i = 0; i < 3; ++i) fake.Send("key " + std::to_string(KEY_RIGHT));
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(fake.State("commits"), commits) << "drawn before the compositor asked for a frame";
  fake.Send("frame");
  EXPECT_TRUE(fake.FaceAt(244, 120));
  EXPECT_EQ(fake.State("commits"), commits + 1) << "the burst took more than one frame";
}

TEST(FakeWayland, AStormOfResizesWithBuffersNeverReleasedKeepsBuffersAndMemoryFew) {
  FakeCompositor fake({"--hold-buffers"});
  Game game(fake);
  ASSERT_TRUE(fake.FaceAt(232, 120));
  const std::string answer = fake.Send("storm 3000 600 400 500 300", 60s);
  ASSERT_EQ(answer.rfind("ok ", 0), 0u) << answer;
  const long long last = std::stoll(answer.substr(3));
  EXPECT_TRUE(WaitFor([&] { return !game.Running() || fake.State("acked") == last; }, 30s));
  ASSERT_TRUE(game.Running()) << Ending(game);
  EXPECT_LE(fake.State("maxlive"), 6) << "wl_buffers alive at once";
  EXPECT_LT(game.PeakRssKb(), 100 * 1024);
  // The last configure was 500 x 300; drawing goes on once buffers come back.
  fake.Send("release");
  EXPECT_TRUE(fake.FaceAt(232, 120));
  EXPECT_EQ(fake.State("shown_w"), 500);
  EXPECT_EQ(game.Stderr(), "");
}

TEST(FakeWayland, BuffersOfASizeLeftAndComeBackToAreReusedSafely) {
  // A: two buffers held; B, larger, drawn while they are held; back to A,
  // and only then are the old A buffers released, for the next paints.
  FakeCompositor fake({"--hold-buffers"});
  Game game(fake);
  ASSERT_TRUE(fake.FaceAt(232, 120));
  ASSERT_TRUE(fake.Configure(400, 300));
  ASSERT_TRUE(fake.FaceAt(232, 120));
  fake.Send("key " + std::to_string(KEY_RIGHT));
  ASSERT_TRUE(fake.FaceAt(236, 120));
  ASSERT_TRUE(fake.Configure(1600, 1200));
  ASSERT_TRUE(fake.FaceAt(236, 120));
  ASSERT_TRUE(fake.Configure(400, 300));
  ASSERT_TRUE(fake.FaceAt(236, 120));
  fake.Send("release");
  fake.Send("key " + std::to_string(KEY_RIGHT));
  EXPECT_TRUE(fake.FaceAt(240, 120));
  fake.Send("release");
  fake.Send("key " + std::to_string(KEY_DOWN));
  EXPECT_TRUE(fake.FaceAt(240, 124));
  EXPECT_TRUE(game.Running()) << Ending(game);
  EXPECT_EQ(game.Stderr(), "");
}

TEST(FakeWayland, ACompositorThatDoesNotAnswerEndsTheProgramAfterTenSeconds) {
  // A socket that is listened on and never answered, a compositor stopped
  // as it accepts, one that never sends the first configure: all at once.
  std::string dir = testing::TempDir() + "smaylokhod-mute-XXXXXX";
  ASSERT_TRUE(mkdtemp(dir.data()));
  const std::string mute = dir + "/mute";
  const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  mute.copy(addr.sun_path, sizeof addr.sun_path - 1);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(listen(listener, 4), 0);
  FakeCompositor stopped({"--stop-on-accept"}), unconfigured({"--no-configure"});

  struct Case {
    const char* what;
    std::vector<std::string> env;
    std::string path;
  };
  const Case cases[] = {
      // An absolute WAYLAND_DISPLAY is the socket's path itself.
      {"listened on, never accepted",
       {"XDG_RUNTIME_DIR=" + stopped.dir(), "WAYLAND_DISPLAY=" + mute, "WAYLAND_SOCKET", "DISPLAY"},
       mute},
      {"stopped as it accepts", stopped.ClientEnv(), stopped.SocketPath()},
      {"no first configure", unconfigured.ClientEnv(), unconfigured.SocketPath()},
  };
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::unique_ptr<Game>> games;
  for (const Case& c : cases) games.push_back(std::make_unique<Game>(c.env));
  for (std::size_t i = 0; i < games.size(); ++i) {
    const auto left = start + 20s - std::chrono::steady_clock::now();
    const std::optional<int> code =
        games[i]->Wait(std::max(0ms, std::chrono::duration_cast<std::chrono::milliseconds>(left)));
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(code, 1) << cases[i].what;
    EXPECT_GE(took, 9500ms) << cases[i].what;
    EXPECT_EQ(games[i]->Stderr(),
              "smaylokhod: the Wayland compositor at \"" + cases[i].path + "\" does not answer (10 s)\n")
        << cases[i].what;
  }
  close(listener);
  std::filesystem::remove_all(dir);
}

TEST(FakeWayland, WithoutDecorationsOrSubsurfacesTheWindowHasNoTitleBarAndSaysSo) {
  FakeCompositor fake({"--no-decoration", "--no-subcompositor"});
  Game game(fake);
  ASSERT_TRUE(fake.FaceAt(232, 120)) << Ending(game);
  fake.Send("key " + std::to_string(KEY_LEFT));
  EXPECT_TRUE(fake.FaceAt(228, 120));
  fake.Send("close");
  EXPECT_EQ(game.Wait(5s), 0);
  EXPECT_EQ(
      game.Stderr(),
      "smaylokhod: the compositor draws no window decorations and offers no way to draw them; the window "
      "has no title bar\n");
}

TEST(FakeWayland, ABrokenKeymapIsPassedOverAndTheNextOneWorks) {
  struct Case {
    const char* variant;
    bool valid;  // the NUL-less one is a sound keymap all the same
  };
  for (const Case c : {Case{"short", false}, Case{"nonul", true}, Case{"invalid", false}}) {
    SCOPED_TRACE(c.variant);
    FakeCompositor fake({std::string("--keymap=") + c.variant});
    Game game(fake);
    ASSERT_TRUE(fake.FaceAt(232, 120)) << Ending(game);
    if (!c.valid) fake.Send("keymap us");
    fake.Send("key " + std::to_string(KEY_RIGHT));
    EXPECT_TRUE(fake.FaceAt(236, 120));
    EXPECT_TRUE(game.Running()) << Ending(game);
    EXPECT_EQ(game.Stderr(), "");
  }
}

TEST(FakeWayland, AnAbsurdConfigureGetsBuffersOfASaneSize) {
  struct Case {
    int scale;
    long long width, height;  // logical pixels
    int x, y, size;           // the face, in buffer pixels
  };
  for (const Case c : {Case{2, 1LL << 30, 1LL << 30, 482, 249, 118}, Case{1, 32767, 32767, 232, 120, 57}}) {
    SCOPED_TRACE(std::to_string(c.width) + " at scale " + std::to_string(c.scale));
    FakeCompositor fake({"--scale=" + std::to_string(c.scale)});
    Game game(fake);
    ASSERT_TRUE(fake.FaceAt(c.x, c.y, c.size)) << Ending(game);
    const long long commits = fake.State("commits");
    ASSERT_TRUE(fake.Configure(c.width, c.height));
    EXPECT_TRUE(WaitFor([&] { return !game.Running() || fake.State("commits") > commits; }, 10s));
    ASSERT_TRUE(game.Running()) << Ending(game);
    EXPECT_LE(fake.State("max_w"), 8192);
    EXPECT_LE(fake.State("max_h"), 8192);
    const long long pool = fake.State("pool");
    EXPECT_GT(pool, 0);
    EXPECT_GE(pool, fake.State("stride") * fake.State("attached_h"));
    EXPECT_TRUE(fake.FaceAt(c.x, c.y, c.size));
    EXPECT_EQ(game.Stderr(), "");
  }
}

TEST(FakeWayland, AnAbsurdRepeatRateNeitherSpinsNorOutlivesTheRelease) {
  FakeCompositor fake({"--repeat=1000000,0"});
  Game game(fake);
  ASSERT_TRUE(fake.FaceAt(232, 120));
  // A wide window, so that a short hold leaves the face in sight.
  ASSERT_TRUE(fake.Configure(8192, 387));
  ASSERT_TRUE(WaitFor([&] { return fake.State("shown_w") == 8192; }));
  // The CPU time the program takes while Right is held for `hold`, and the
  // time that took.
  auto busy = [&](std::chrono::milliseconds hold) {
    const auto cpu = game.CpuTime();
    const auto start = std::chrono::steady_clock::now();
    fake.Send("keydown " + std::to_string(KEY_RIGHT));
    std::this_thread::sleep_for(hold);
    fake.Send("keyup " + std::to_string(KEY_RIGHT));
    const auto wall = std::chrono::steady_clock::now() - start;
    std::this_thread::sleep_for(300ms);  // the last paint of the release
    return std::make_pair(game.CpuTime() - cpu, wall);
  };
  // Briefly: the face moves, and stays where the release left it.
  busy(300ms);
  const int left = FindFace(fake.Shown(), 120);
  EXPECT_GT(left, 232) << "the held key did not move the face, or moved it out of sight";
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(FindFace(fake.Shown(), 120), left) << "the face went on moving after the release";
  // For long: the program stays mostly idle, and the face goes on (maybe out of sight).
  const auto [cpu, wall] = busy(2s);
  EXPECT_LT(cpu, wall / 2) << "the held key kept the program busy";
  EXPECT_NE(FindFace(fake.Shown(), 120), left);
  EXPECT_TRUE(game.Running()) << Ending(game);
  EXPECT_EQ(game.Stderr(), "");
}

TEST(FakeWayland, AStartThatCannotUseWaylandSaysWhyInOneLine) {
  std::string dir = testing::TempDir() + "smaylokhod-runtime-XXXXXX";
  ASSERT_TRUE(mkdtemp(dir.data()));
  const std::string nothing = dir + "/smaylokhod-no-such-compositor";
  auto refused = [](const std::string& reason) {
    return "smaylokhod: cannot use Wayland (" + reason + ") nor open the X display \"\"\n";
  };
  struct Case {
    std::vector<std::string> env;
    std::string stderrText;
  };
  const Case cases[] = {
      {{"WAYLAND_SOCKET=0", "WAYLAND_DISPLAY"}, refused("WAYLAND_SOCKET=0 is a standard descriptor")},
      {{"WAYLAND_SOCKET=1", "WAYLAND_DISPLAY"}, refused("WAYLAND_SOCKET=1 is a standard descriptor")},
      {{"WAYLAND_SOCKET=2", "WAYLAND_DISPLAY"}, refused("WAYLAND_SOCKET=2 is a standard descriptor")},
      {{"WAYLAND_SOCKET=5", "WAYLAND_DISPLAY"}, refused("WAYLAND_SOCKET=5 is not a socket")},
      {{"WAYLAND_DISPLAY=wayland-0", "XDG_RUNTIME_DIR", "WAYLAND_SOCKET"},
       refused("XDG_RUNTIME_DIR is not set")},
      {{"WAYLAND_DISPLAY=smaylokhod-no-such-compositor", "XDG_RUNTIME_DIR=" + dir, "WAYLAND_SOCKET"},
       refused("no compositor at \"" + nothing + "\": No such file or directory")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.env[0]);
    const std::string log = xtest::TempFile("fakewl-start-stderr");
    std::vector<std::string> env = c.env;
    env.push_back("DISPLAY");
    // Standard input and output are /dev/null, and so is descriptor 5.
    Process p({"sh", "-c", "exec \"$0\" </dev/null >/dev/null 5</dev/null", SMAYLOKHOD_BINARY}, env, log);
    EXPECT_EQ(p.Wait(10s), 1);
    EXPECT_EQ(xtest::ReadFile(log), c.stderrText);
    std::remove(log.c_str());
  }
  std::filesystem::remove_all(dir);
}

TEST(FakeWayland, ACompositorThatFailsTheProgramMidRunEndsItWithOneLine) {
  struct Case {
    const char* command;
    const char* stderrText;
  };
  const Case cases[] = {
      {"error", "smaylokhod: the Wayland compositor reported protocol error 0 on xdg_wm_base\n"},
      {"hangup", "smaylokhod: lost the connection to the Wayland compositor\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    FakeCompositor fake;
    Game game(fake);
    ASSERT_TRUE(fake.FaceAt(232, 120));
    fake.Send(c.command);
    EXPECT_EQ(game.Wait(5s), 1);
    EXPECT_EQ(game.Stderr(), c.stderrText);
  }
}

TEST(FakeWayland, EmptyAndNegativeConfiguresAndKeyboardsComingAndGoingChangeNothing) {
  FakeCompositor fake;
  Game game(fake);
  ASSERT_TRUE(fake.FaceAt(232, 120));
  for (const long long side : {0LL, -1LL, -2147483648LL}) ASSERT_TRUE(fake.Configure(side, side));
  for (int i = 0; i < 50; ++i) {
    fake.Send("caps 0");
    fake.Send("caps " + std::to_string(kKeyboardCapability));
  }
  // Once it has acknowledged this, it has asked for its last keyboard.
  ASSERT_TRUE(fake.Configure(0, 0));
  EXPECT_EQ(fake.State("keyboards"), 1);
  fake.Send("key " + std::to_string(KEY_RIGHT));
  EXPECT_TRUE(fake.FaceAt(236, 120));
  EXPECT_EQ(fake.State("shown_w"), 562);
  EXPECT_EQ(fake.State("shown_h"), 387);
  EXPECT_TRUE(game.Running());
  EXPECT_EQ(game.Stderr(), "");
}

}  // namespace
