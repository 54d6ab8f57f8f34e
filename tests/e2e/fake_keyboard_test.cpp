// The keyboard on Wayland against the fake compositor: the repeat of a held
// key ends with its release or with the keyboard leaving the window, and a
// program stopped meanwhile catches up with a few repeats, not all it
// missed; what each commit tells the compositor (its damage, that a
// configure is applied); work posted before the loop waits is done first.
#include <linux/input-event-codes.h>

#include <sstream>
#include <thread>

#include "fakewl/driver.h"

using namespace fakewl;
using xtest::WaitFor;

namespace {

const std::string kRight = std::to_string(KEY_RIGHT);

TEST(FakeWayland, ARepeatEndsWithTheReleaseOrTheKeyboardLeavingAndTheProgramSleepsAfter) {
  struct Case {
    const char* what;
    std::vector<std::string> end;  // the commands that end the hold
  };
  const Case cases[] = {
      {"released", {"keyup " + kRight}},
      // Released elsewhere: the window hears of no release, and gets the keyboard back.
      {"the keyboard leaves", {"keyboard leave", "keyboard enter"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeCompositor fake;  // a repeat after 600 ms, 25 a second
    Game game(fake);
    ASSERT_TRUE(fake.FaceAt(232, 120));
    fake.Send("keydown " + kRight);
    ASSERT_TRUE(WaitFor([&] { return FindFace(fake.Shown(), 120) >= 232 + 4 * 3; }, 3s)) << "no repeat";
    for (const std::string& command : c.end) ASSERT_EQ(fake.Send(command), "ok");
    std::this_thread::sleep_for(300ms);  // the last frame of the hold
    const int left = FindFace(fake.Shown(), 120);
    const long long wakeups = game.Wakeups();
    std::this_thread::sleep_for(2s);
    EXPECT_EQ(FindFace(fake.Shown(), 120), left) << "the face went on moving";
    EXPECT_LE(game.Wakeups() - wakeups, 4) << "the idle program kept waking up";
    EXPECT_TRUE(game.Running()) << Ending(game);
    EXPECT_EQ(game.Stderr(), "");
  }
}

TEST(FakeWayland, AProgramStoppedWhileAKeyIsHeldCatchesUpWithAFewRepeatsOnly) {
  FakeCompositor fake({"--repeat=1000,0"});
  Game game(fake);
  ASSERT_TRUE(fake.FaceAt(232, 120));
  ASSERT_TRUE(fake.Configure(8192, 387));  // wide, so that the face stays in sight
  ASSERT_TRUE(WaitFor([&] { return fake.State("shown_w") == 8192; }));
  // Stopped once the repeat has begun (a few frames later), long before the
  // face leaves the window.
  const long long commits = fake.State("commits");
  fake.Send("keydown " + kRight);
  ASSERT_TRUE(WaitFor([&] { return fake.State("commits") >= commits + 5; }, 3s)) << "no repeat";
  ASSERT_EQ(fake.Send("stop"), "ok");
  std::this_thread::sleep_for(200ms);  // what it drew before it stopped has come
  const int before = FindFace(fake.Shown(), 120);
  ASSERT_GE(before, 232);
  // A second suspended is a thousand repeats missed; the release waits in the socket.
  std::this_thread::sleep_for(1s);
  fake.Send("keyup " + kRight);
  ASSERT_EQ(fake.Send("continue"), "ok");
  std::this_thread::sleep_for(500ms);
  const int after = FindFace(fake.Shown(), 120);
  EXPECT_GT(after, before) << "the missed repeats were all dropped, or the face went out of sight";
  // At most 64 at once, and as many again handled before the stop that the
  // frame then drawing held back (a slow build takes many per wake-up).
  EXPECT_LE(after - before, 4 * (64 + 64)) << "every missed repeat was handed on";
  EXPECT_TRUE(game.Running()) << Ending(game);
}

// The damage of the last commit, as rectangles x, y, w, h.
std::vector<std::array<int, 4>> Damage(FakeCompositor& fake) {
  std::istringstream in(fake.Send("damage"));
  std::string ok, rect;
  std::vector<std::array<int, 4>> out;
  in >> ok;
  while (in >> rect) {
    std::array<int, 4> r{};
    if (std::sscanf(rect.c_str(), "%d,%d,%dx%d", &r[0], &r[1], &r[2], &r[3]) == 4) out.push_back(r);
  }
  return out;
}

TEST(FakeWayland, EachStepDamagesWhereTheFaceWasAndIsAndLittleElse) {
  struct Step {
    int key;
    int x, y;  // the face after it
  };
  const Step steps[] = {{KEY_RIGHT, 236, 120}, {KEY_DOWN, 236, 124}, {KEY_LEFT, 232, 124}, {KEY_UP, 232, 120}};
  FakeCompositor fake;
  Game game(fake);
  ASSERT_TRUE(fake.FaceAt(232, 120));
  int x = 232, y = 120;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.key);
    fake.Send("key " + std::to_string(s.key));
    ASSERT_TRUE(fake.FaceAt(s.x, s.y));
    // Every pixel of the 57 x 57 control, before and after, is damaged.
    const int left = std::min(x, s.x), top = std::min(y, s.y);
    const int right = std::max(x, s.x) + 57, bottom = std::max(y, s.y) + 57;
    const auto damage = Damage(fake);
    long long area = 0;
    for (const auto& d : damage) area += (long long)d[2] * d[3];
    for (int py = top; py < bottom; ++py)
      for (int px = left; px < right; ++px) {
        bool covered = false;
        for (const auto& d : damage)
          covered = covered || (px >= d[0] && px < d[0] + d[2] && py >= d[1] && py < d[1] + d[3]);
        ASSERT_TRUE(covered) << px << "," << py << " is not damaged: " << fake.Send("damage");
      }
    EXPECT_LE(area, 2LL * (right - left) * (bottom - top)) << fake.Send("damage");
    x = s.x;
    y = s.y;
  }
}

TEST(FakeWayland, AConfigureOfTheSizeShownIsAppliedWithACommit) {
  for (const char* states : {"", "maximized", "resizing"}) {
    SCOPED_TRACE(states);
    FakeCompositor fake;
    Game game(fake);
    ASSERT_TRUE(fake.FaceAt(232, 120));
    const long long commits = fake.State("commits");
    ASSERT_TRUE(fake.Configure(562, 387, states));
    EXPECT_TRUE(WaitFor([&] { return fake.State("commits") > commits; }, 3s))
        << "acknowledged and never committed: the compositor waits for ever";
    EXPECT_EQ(fake.State("shown_w"), 562);
  }
}

TEST(FakeWayland, WhatTheWindowPostsBeforeTheLoopWaitsIsDoneWithoutWaitingForTheCompositor) {
  // No title bar can be drawn: the window says so as it opens, and posts what
  // its frame cannot make for the form to hear before the loop first waits;
  // the compositor, busy, answers nothing for now.
  FakeCompositor fake({"--no-decoration", "--no-subcompositor", "--mute-at-first-commit"});
  Game game(fake, {}, {FRAME_FORM_BINARY, "BorderIcons = [biSystemMenu, biMinimize]"});
  EXPECT_TRUE(WaitFor([&] { return game.Stderr().find("cannot make the frame of FrameForm") != std::string::npos; },
                      3s))
      << Ending(game);
  fake.Send("unmute");
  EXPECT_TRUE(WaitFor([&] { return fake.State("shown_w") == 300; })) << Ending(game);
  fake.Send("close");
  EXPECT_EQ(game.Wait(5s), 0) << Ending(game);
}

}  // namespace
