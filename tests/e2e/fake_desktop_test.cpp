// The real program against the fake compositor playing a desktop: the
// pointer's cursor, decorations the compositor leaves to the client,
// maximize and restore, the density of where the window is shown (whole or
// fractional scales), and compositors that lack what the window needs.
#include <linux/input-event-codes.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "fakewl/driver.h"

using namespace fakewl;
using xtest::WaitFor;

namespace {

// Returns once the client has read and answered all that was sent before:
// it sets its cursor for a pointer entering now.
testing::AssertionResult Settled(FakeCompositor& fake) {
  const long long count = fake.Value("cursor", "count");
  if (fake.Send("pointer enter").rfind("ok ", 0) != 0) return testing::AssertionFailure() << "no enter";
  const bool set = WaitFor([&] { return fake.Value("cursor", "count") > count; });
  fake.Send("pointer leave");
  return set ? testing::AssertionSuccess() : testing::AssertionFailure() << "no cursor set";
}

TEST(FakeWayland, EachPointerEnterSetsTheCursorThemesArrowWithThatEntersSerial) {
  // Where no theme is found, libwayland-cursor's own arrow, of its own size.
  std::string empty = testing::TempDir() + "smaylokhod-no-cursors-XXXXXX";
  ASSERT_TRUE(mkdtemp(empty.data()));
  struct Case {
    const char* what;
    std::vector<std::string> flags, env;
    int size, scale;  // the buffer's sides (0: any) and the cursor surface's buffer scale
  };
  const Case cases[] = {
      {"the default size", {}, {}, 24, 1},
      {"XCURSOR_SIZE=48", {}, {"XCURSOR_SIZE=48"}, 48, 1},
      {"at scale 2", {"--scale=2"}, {}, 48, 2},
      {"no theme installed", {}, {"XCURSOR_PATH=" + empty}, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeCompositor fake(c.flags);
    // The theme named, so that the test does not depend on which one the machine chose.
    std::vector<std::string> env = {"XCURSOR_THEME=Adwaita", "XCURSOR_SIZE", "XCURSOR_PATH"};
    env.insert(env.end(), c.env.begin(), c.env.end());
    Game game(fake, env);
    ASSERT_TRUE(WaitFor([&] { return fake.State("shown_w") > 0; })) << Ending(game);
    for (long count = 1; count <= 2; ++count) {
      const std::string answer = fake.Send("pointer enter");
      ASSERT_EQ(answer.rfind("ok ", 0), 0u) << answer;
      const long long serial = std::stoll(answer.substr(3));
      ASSERT_TRUE(WaitFor([&] { return fake.Value("cursor", "count") == count; })) << "enter " << count;
      EXPECT_EQ(fake.Value("cursor", "serial"), serial);
      EXPECT_NE(fake.Value("cursor", "surface"), 0) << "the cursor was hidden";
      const long long w = fake.Value("cursor", "w"), h = fake.Value("cursor", "h");
      if (c.size) {
        EXPECT_EQ(w, c.size);
        EXPECT_EQ(h, c.size);
      } else {
        EXPECT_GT(w * h, 0);
      }
      EXPECT_EQ(fake.Value("cursor", "scale"), c.scale);
      // The hotspot is in the surface's logical pixels, on the picture.
      const long long x = fake.Value("cursor", "hotspot_x"), y = fake.Value("cursor", "hotspot_y");
      EXPECT_TRUE(x >= 0 && y >= 0 && x < w / c.scale && y < h / c.scale) << x << "," << y;
      ASSERT_EQ(fake.Send("pointer leave").rfind("ok ", 0), 0u);
    }
    EXPECT_TRUE(game.Running()) << Ending(game);
    EXPECT_EQ(game.Stderr(), "");
  }
  std::filesystem::remove_all(empty);
}

// The window's subsurfaces as the fake lists them: x, y, width, height.
struct Placed {
  int x, y, width, height;
};
std::vector<Placed> Subsurfaces(FakeCompositor& fake) {
  std::istringstream in(fake.Send("subsurfaces"));
  std::string ok, item;
  std::vector<Placed> out;
  in >> ok;
  while (in >> item) {
    Placed p{};
    if (std::sscanf(item.c_str(), "%d,%d,%dx%d", &p.x, &p.y, &p.width, &p.height) == 4) out.push_back(p);
  }
  return out;
}

// A bar as wide as the client area, drawn just above it.
bool HasTitleBar(FakeCompositor& fake, int width) {
  for (const Placed& p : Subsurfaces(fake))
    if (p.x == 0 && p.width == width && p.height > 0 && p.y == -p.height) return true;
  return false;
}

TEST(FakeWayland, DecorationsLeftToTheClientAreLibdecorsFrameAroundTheSameFace) {
  struct Case {
    const char* what;
    std::vector<std::string> flags;
    bool late;  // the compositor changes its mind once the window is drawn
  };
  const Case cases[] = {
      {"from the start", {"--client-side-decoration"}, false},
      {"once drawn", {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeCompositor fake(c.flags);
    Game game(fake);
    if (c.late) {
      ASSERT_TRUE(fake.FaceAt(232, 120)) << Ending(game);
      EXPECT_TRUE(Subsurfaces(fake).empty());
      fake.Send("decoration client");
    }
    EXPECT_TRUE(WaitFor([&] { return HasTitleBar(fake, 562); })) << Ending(game);
    ASSERT_TRUE(fake.FaceAt(232, 120)) << Ending(game);
    EXPECT_EQ(fake.State("shown_w"), 562);
    EXPECT_EQ(fake.State("shown_h"), 387);
    fake.Send("key " + std::to_string(KEY_RIGHT));
    EXPECT_TRUE(fake.FaceAt(236, 120));
    fake.Send("close");
    EXPECT_EQ(game.Wait(5s), 0) << Ending(game);
    EXPECT_EQ(game.Stderr(), "");
  }
}

TEST(FakeWayland, ASizeOfZeroAfterMaximizedOrTiledRestoresTheLastFloatingSize) {
  FakeCompositor fake;
  Game game(fake);
  ASSERT_TRUE(fake.FaceAt(232, 120)) << Ending(game);
  struct Step {
    int configureWidth, configureHeight;
    const char* states;
    int width, height;  // the buffer drawn after it
  };
  const Step steps[] = {
      {1280, 976, "maximized", 1280, 976},
      {0, 0, "", 562, 387},
      {700, 500, "", 700, 500},
      {1280, 976, "maximized", 1280, 976},
      {0, 0, "", 700, 500},
      {960, 1080, "tiled", 960, 1080},
      {0, 0, "", 700, 500},
      {1920, 1080, "fullscreen", 1920, 1080},
      {0, 0, "", 700, 500},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(std::to_string(s.configureWidth) + "x" + std::to_string(s.configureHeight) + " " + s.states);
    ASSERT_TRUE(fake.Configure(s.configureWidth, s.configureHeight, s.states));
    EXPECT_TRUE(WaitFor([&] {
      return fake.State("shown_w") == s.width && fake.State("shown_h") == s.height;
    })) << fake.Send("state");
    EXPECT_TRUE(fake.FaceAt(232, 120));
  }
  EXPECT_TRUE(game.Running()) << Ending(game);
  EXPECT_EQ(game.Stderr(), "");
}

TEST(FakeWayland, TheWindowIsLaidOutOnceForTheDensityWhereItIsShown) {
  struct Case {
    const char* what;
    std::vector<std::string> flags;
    int preferred, later;       // preferred_scale by command, then another (in 120ths; 0: none)
    int width, height, scale;   // the buffer and its scale
    int viewWidth, viewHeight;  // the viewport's destination; -1: none
    int x, y, control;          // the face, in buffer pixels, and its control's side
  };
  const Case cases[] = {
      {"1.25 as the surface is made", {"--fractional=150"}, 0, 180, 735, 506, 1, 588, 405, 303, 157, 75},
      {"1.5 once drawn", {"--fractional"}, 180, 150, 908, 625, 1, 605, 417, 375, 194, 92},
      {"no fractional scales: the output's", {"--scale=2"}, 0, 0, 1168, 804, 2, -1, -1, 482, 249, 118},
      {"on two outputs", {"--scale=2", "--second-output=1"}, 0, 0, 562, 387, 1, -1, -1, 232, 120, 57},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeCompositor fake(c.flags);
    Game game(fake);
    auto laidOut = [&] {
      EXPECT_TRUE(fake.FaceAt(c.x, c.y, c.control)) << Ending(game);
      EXPECT_EQ(fake.State("shown_w"), c.width);
      EXPECT_EQ(fake.State("shown_h"), c.height);
      EXPECT_EQ(fake.State("buffer_scale"), c.scale);
      EXPECT_EQ(fake.State("view_w"), c.viewWidth);
      EXPECT_EQ(fake.State("view_h"), c.viewHeight);
    };
    if (c.preferred) {
      ASSERT_TRUE(fake.FaceAt(232, 120)) << Ending(game);
      fake.Send("preferred " + std::to_string(c.preferred));
    }
    laidOut();
    if (c.later) {
      fake.Send("preferred " + std::to_string(c.later));
      ASSERT_TRUE(Settled(fake));
      laidOut();
    }
    EXPECT_TRUE(game.Running()) << Ending(game);
    EXPECT_EQ(game.Stderr(), "");
  }
}

TEST(FakeWayland, AtAFractionalScaleAConfigureOfTheWindowsOwnSizeKeepsItsBuffer) {
  // A size of 0 (the floating size) or the viewport's own, as a compositor
  // sends when only the states change.
  struct Case {
    int scale120;
    int width, height;  // the buffer as laid out
    int viewWidth, viewHeight;
  };
  for (const Case c : {Case{150, 735, 506, 588, 405}, Case{180, 908, 625, 605, 417}}) {
    SCOPED_TRACE(c.scale120);
    FakeCompositor fake({"--fractional=" + std::to_string(c.scale120)});
    Game game(fake);
    ASSERT_TRUE(WaitFor([&] { return fake.State("shown_w") == c.width; })) << Ending(game);
    for (const auto& [w, h] : {std::pair{0, 0}, std::pair{c.viewWidth, c.viewHeight}}) {
      SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
      ASSERT_TRUE(fake.Configure(w, h));
      ASSERT_TRUE(Settled(fake));
      EXPECT_EQ(fake.State("shown_w"), c.width);
      EXPECT_EQ(fake.State("shown_h"), c.height);
      EXPECT_EQ(fake.State("view_w"), c.viewWidth);
      EXPECT_EQ(fake.State("view_h"), c.viewHeight);
    }
  }
}

TEST(FakeWayland, ACompositorLackingWhatTheWindowNeedsIsRefusedInOneLine) {
  struct Case {
    const char* flag;
    const char* lacks;
  };
  for (const Case c : {Case{"--compositor-version=3", "wl_compositor of version 4 or later"},
                       Case{"--no-xdg-shell", "xdg_wm_base"}}) {
    SCOPED_TRACE(c.flag);
    FakeCompositor fake({c.flag});
    Game game(fake);
    EXPECT_EQ(game.Wait(10s), 1);
    EXPECT_EQ(game.Stderr(), "smaylokhod: cannot use Wayland (the compositor at \"" + fake.SocketPath() +
                                 "\" offers no " + c.lacks + ") nor open the X display \"\"\n");
  }
}

}  // namespace
