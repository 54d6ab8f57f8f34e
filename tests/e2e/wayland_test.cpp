// The real program as a native client of a headless sway: what a player
// sees and does, and what happens when the compositor goes.
#include <cstdio>

#include "support/layouts.h"
#include "wlharness.h"

using namespace wl;

namespace {

const char kTitle[] = "\xD0\xA1\xD0\xBC\xD0\xB0\xD0\xB9\xD0\xBB\xD0\xBE\xD1\x85\xD0\xBE\xD0\xB4";  // Смайлоход

TEST(Wayland, OpensANativeWindowWithTitleAppIdAndTheWholeFrame) {
  Sway sway;
  Game g(sway);
  EXPECT_EQ(g.view().shell, "xdg_shell");
  EXPECT_EQ(g.view().appId, "io.github.smaylokhod.Smaylokhod");
  EXPECT_EQ(g.view().title, kTitle);
  EXPECT_EQ(g.view().width, 562);
  EXPECT_EQ(g.view().height, 387);
  EXPECT_TRUE(g.FaceAt(232, 120));
}

TEST(Wayland, EachArrowMovesTheFaceFourPixels) {
  struct Step {
    std::vector<std::string> keys;
    int x, y;
  };
  const Step steps[] = {
      {{"-k", "Right"}, 236, 120},
      {{"-k", "Down"}, 236, 124},
      {{"-k", "Left"}, 232, 124},
      {{"-k", "Up"}, 232, 120},
      {{"-M", "shift", "-k", "Right", "-m", "shift"}, 236, 120},
      {{"-M", "ctrl", "-k", "Left", "-m", "ctrl"}, 232, 120},
      {{"-k", "a", "-k", "space", "-k", "Return", "-k", "KP_8"}, 232, 120},
      {{"-k", "Right", "-k", "Right", "-k", "Right"}, 244, 120},
  };
  Sway sway;
  Game g(sway);
  for (const Step& s : steps) {
    sway.Type(s.keys);
    EXPECT_TRUE(g.FaceAt(s.x, s.y)) << s.keys[1];
  }
}

TEST(Wayland, AHeldKeyRepeatsUntilItIsReleased) {
  Sway sway;  // repeat after 300 ms, 20 a second
  Game g(sway);
  ASSERT_TRUE(g.FaceAt(232, 120));
  // Down right after the release: drawn, it shows the release handled and
  // the face one step below where the repeats left it.
  sway.Type({"-P", "Right", "-s", "700", "-p", "Right", "-k", "Down"});
  // How many steps depends on the timing: find where the face came to rest.
  auto restingAt = [&] {
    const Image got = g.Grab();
    for (int left = 232; left <= 232 + 4 * 40; left += 4)
      if (Compare(got, ExpectedFrame(got.width, got.height, left, 124)).empty()) return left;
    return -1;
  };
  int left = -1;
  ASSERT_TRUE(WaitFor([&] { return (left = restingAt()) >= 0; }));
  EXPECT_GE(left, 232 + 4 * 3) << "the held key did not repeat";
  // That no key-down follows the release is FakeWayland's to test: wtype's
  // keyboard goes as it exits, which would end the repeat anyway.
}

TEST(Wayland, AConfigureOfANewSizeKeepsTheFaceAndRevealsWhatWasBeyond) {
  Sway sway;
  Game g(sway);
  std::vector<std::string> right;
  for (int i = 0; i < 90; ++i) right.insert(right.end(), {"-k", "Right"});
  sway.Type(right);  // Left 592: beyond the right edge
  ASSERT_TRUE(g.FaceAt(592, 120));
  sway.Msg({"[pid=" + std::to_string(g.process().pid()) + "]", "resize", "set", "800", "500"});
  ASSERT_TRUE(WaitFor([&] { g.Refresh(); return g.view().width > 700 && g.view().height > 400; }))
      << g.view().width << "x" << g.view().height;
  EXPECT_TRUE(g.FaceAt(592, 120));
}

TEST(Wayland, TheCloseRequestAndAltF4EndTheProgramWithZero) {
  Sway sway;
  {
    Game g(sway);
    sway.Msg({"[pid=" + std::to_string(g.process().pid()) + "]", "kill"});
    EXPECT_EQ(g.process().Wait(5s), 0);
  }
  Game g(sway);
  sway.Type({"-k", "Right"});
  ASSERT_TRUE(g.FaceAt(236, 120));
  sway.Type({"-M", "alt", "-k", "F4", "-m", "alt"});
  EXPECT_EQ(g.process().Wait(5s), 0);
}

TEST(Wayland, ALostCompositorEndsTheProgramWithOneAndAMessage) {
  const std::string log = TempFile("wayland-stderr");
  Sway sway;
  Game g(sway, {}, log);
  ASSERT_TRUE(g.FaceAt(232, 120));
  sway.Kill();
  EXPECT_EQ(g.process().Wait(5s), 1);
  EXPECT_EQ(ReadFile(log), "smaylokhod: lost the connection to the Wayland compositor\n");
  std::remove(log.c_str());
}

TEST(Wayland, AtScaleTwoTheLayoutIsThatOf192PixelsPerInch) {
  // Tahoma's text height at 22 px is 27, so the layout scales by 27 / 13.
  Sway sway(2, 2560, 2048);
  Game g(sway);
  // 1167 x 804 laid out; a scale-2 surface is a whole number of logical
  // pixels, so the client area grows to 1168.
  EXPECT_EQ(g.view().width, 584);
  EXPECT_EQ(g.view().height, 402);
  // Image1 at 482, 249, 118 x 119; the picture is not scaled.
  EXPECT_TRUE(g.FaceAt(482, 249, 118));
  sway.Type({"-k", "Right"});
  EXPECT_TRUE(g.FaceAt(486, 249, 118));
}

TEST(Wayland, AtAFractionalScaleTheFaceIsShownPixelForPixel) {
  if (!Sway::TellsFractionalScales()) GTEST_SKIP() << "this sway tells windows no fractional scale";
  struct Case {
    double scale;
    const xtest::LayoutCase& layout;
    int width, height;  // logical: the layout's client area grown to whole device pixels
  };
  for (const Case& c : {Case{1.25, xtest::kLayouts[1], 588, 408}, Case{1.5, xtest::kLayouts[2], 606, 418}}) {
    SCOPED_TRACE(c.scale);
    Sway sway(c.scale, 1920, 1440);
    Game g(sway);
    // The first size sway sees is the one it keeps for the window.
    EXPECT_EQ(g.view().width, c.width);
    EXPECT_EQ(g.view().height, c.height);
    const xtest::LayoutCase& l = c.layout;
    EXPECT_TRUE(g.FaceAt(l.left, l.top, l.controlSize));
    sway.Type({"-k", "Right", "-k", "Down"});
    EXPECT_TRUE(g.FaceAt(l.left + 4, l.top + 4, l.controlSize));
  }
}

TEST(Wayland, BesideADenserOutputTheWindowIsLaidOutForTheOneItIsShownOn) {
  // A scale-1 output where the window opens, and a scale-2 one beside it:
  // the layout is that of 96 ppi, the picture sharp, whatever the densest is.
  Sway sway(1, 1280, 1024, 2);
  Game g(sway);
  ASSERT_TRUE(g.FaceAt(232, 120));
  g.Refresh();
  EXPECT_EQ(g.view().width, 562);
  EXPECT_EQ(g.view().height, 387);
  sway.Type({"-k", "Right"});
  EXPECT_TRUE(g.FaceAt(236, 120));
}

TEST(Wayland, MovedToAnOutputOfAnotherScaleTheWindowIsLaidOutForItAndTheFaceKeepsItsPlace) {
  Sway sway(1, 1280, 1024, 2);
  Game g(sway);
  ASSERT_TRUE(g.FaceAt(232, 120));
  sway.Type({"-k", "Right"});
  ASSERT_TRUE(g.FaceAt(236, 120));
  struct Step {
    const char* output;
    int width, height;  // logical
    int x, y, control;  // the face, in device pixels
  };
  // 236, 120 by 27 / 13 at 192 ppi; back on the 1x output, where it was.
  for (const Step& s : {Step{"HEADLESS-2", 584, 402, 490, 249, 119}, Step{"HEADLESS-1", 562, 387, 236, 120, 57}}) {
    SCOPED_TRACE(s.output);
    sway.Msg({"[pid=" + std::to_string(g.view().pid) + "]", "move", "container", "to", "output", s.output});
    EXPECT_TRUE(WaitFor([&] {
      g.Refresh();
      return g.view().width == s.width && g.view().height == s.height;
    })) << g.view().width << "x" << g.view().height;
    EXPECT_TRUE(g.FaceAt(s.x, s.y, s.control));
  }
}

TEST(Wayland, AWaylandRunLoadsNothingOfX11) {
  Sway sway;
  const std::string log = TempFile("x11-loads");
  Game g(sway, {"LD_DEBUG=files", "LD_DEBUG_OUTPUT=" + log});
  const pid_t pid = g.process().pid();
  ASSERT_TRUE(g.FaceAt(232, 120));
  const std::string name = log + "." + std::to_string(pid);
  const std::string loads = ReadFile(name);
  std::remove(name.c_str());
  std::remove(log.c_str());
  EXPECT_NE(loads.find("libwayland-client"), std::string::npos);
  EXPECT_EQ(loads.find("libX11"), std::string::npos);
  EXPECT_EQ(loads.find("libxcb"), std::string::npos);
}

TEST(Wayland, WithoutAWaylandSessionNothingOfWaylandIsLoaded) {
  // No X server either: the run ends at once, and the dynamic loader's log
  // tells what it loaded on the way.
  struct Case {
    const char* waylandDisplay;
    bool loads;
    const char* message;
  };
  const Case cases[] = {
      {"", false, "smaylokhod: cannot open the X display \"\" (is DISPLAY set?)\n"},
      // A compositor that is not there is passed over for X11; with no X
      // display either, the one line names both.
      {"/nonexistent/smaylokhod-no-such-compositor", true,
       "smaylokhod: cannot use Wayland (no compositor at \"/nonexistent/smaylokhod-no-such-compositor\": No such "
       "file or directory) nor open the X display \"\"\n"},
  };
  for (const Case& c : cases) {
    const std::string log = TempFile("wayland-loads"), err = TempFile("wayland-err");
    Process p({SMAYLOKHOD_BINARY},
              {std::string("WAYLAND_DISPLAY=") + c.waylandDisplay, "WAYLAND_SOCKET=", "DISPLAY=",
               "LD_DEBUG=files", "LD_DEBUG_OUTPUT=" + log},
              err);
    const pid_t pid = p.pid();
    EXPECT_EQ(p.Wait(10s), 1);
    std::string loads;
    for (const std::string& name : {log, log + "." + std::to_string(pid)}) {
      loads += ReadFile(name);
      std::remove(name.c_str());
    }
    EXPECT_EQ(loads.find("libwayland-client") != std::string::npos, c.loads) << c.waylandDisplay;
    EXPECT_EQ(ReadFile(err), c.message);
    std::remove(err.c_str());
  }
}

TEST(Wayland, UnderWestonLibdecorDrawsTheTitleBarAboveTheClientArea) {
  const std::string log = TempFile("weston-stderr");
  Process game;
  {
    Weston weston;
    std::vector<std::string> env = weston.ClientEnv();
    game = Process({SMAYLOKHOD_BINARY}, env, log);
    Image shot;
    std::optional<Weston::Area> area;
    const bool shown =
        WaitFor([&] { return (area = Weston::ClientArea(shot = weston.Grab(), 562, 387)).has_value(); }, 10s);
    ASSERT_TRUE(shown) << "no 562 x 387 client area in a " << shot.width << " x " << shot.height << " screenshot";
    const struct {
      int left, top, right;
    } box = {area->left, area->top, area->left + 562};
    // Right above it, libdecor's title bar: opaque, a dark bar with the light
    // letters of the title in its middle.
    int dark = 0, letters = 0, all = 0;
    for (int y = box.top - 20; y < box.top - 4; ++y) {
      for (int x = box.left; x < box.right; ++x, ++all) {
        const std::uint32_t p = shot.at(x, y);
        ASSERT_EQ(p >> 24, 0xFFu) << x << "," << y;
        const unsigned red = (p >> 16) & 0xFF;
        dark += red < 0x50;
        letters += red > 0x80 && x > box.left + 150 && x < box.right - 150;
      }
    }
    EXPECT_GT(dark, all * 8 / 10) << "no dark bar above the client area";
    EXPECT_GT(letters, 100) << "no title in the bar";
    EXPECT_FALSE(game.Wait(0ms)) << "the game ended";
  }
  // Weston cannot close the window without a seat; its end takes the game
  // through its own error path, with libdecor's libraries loaded.
  EXPECT_EQ(game.Wait(10s), 1);
  EXPECT_EQ(ReadFile(log), "smaylokhod: lost the connection to the Wayland compositor\n");
  std::remove(log.c_str());
}

}  // namespace
