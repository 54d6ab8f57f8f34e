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
  // libdecor's configurations say the state they bring, which its frame
  // takes on only once committed.
  for (const bool decor : {false, true}) {
    SCOPED_TRACE(decor ? "through libdecor" : "through xdg-decoration");
    FakeCompositor fake(decor ? std::vector<std::string>{"--client-side-decoration"} : std::vector<std::string>{});
    Game game(fake);
    if (decor) {
      ASSERT_TRUE(WaitFor([&] { return HasTitleBar(fake, 562); })) << Ending(game);
    }
    ASSERT_TRUE(fake.FaceAt(232, 120)) << Ending(game);
    long long floatingHeight = 387;
    for (const Step& s : steps) {
      SCOPED_TRACE(std::to_string(s.configureWidth) + "x" + std::to_string(s.configureHeight) + " " + s.states);
      ASSERT_TRUE(fake.Configure(s.configureWidth, s.configureHeight, s.states));
      // libdecor's title bar takes its height from what the compositor gives the window.
      const bool titleBar = decor && s.configureHeight > 0 && std::string(s.states) != "fullscreen";
      const long long height = s.configureHeight == 0 ? floatingHeight : s.height;
      EXPECT_TRUE(WaitFor([&] {
        return fake.State("shown_w") == s.width &&
               (titleBar ? fake.State("shown_h") < height : fake.State("shown_h") == height);
      })) << fake.Send("state");
      if (!*s.states) floatingHeight = fake.State("shown_h");
      EXPECT_TRUE(fake.FaceAt(232, 120));
    }
    EXPECT_TRUE(game.Running()) << Ending(game);
    EXPECT_EQ(game.Stderr(), "");
  }
}

// The window as laid out at one density: its buffer and buffer scale, the
// viewport's destination (-1: none) and the face, in buffer pixels, with its
// control's side. Each maps 1:1: the destination times the scale is the buffer.
struct Layout {
  int width, height, scale, viewWidth, viewHeight, x, y, control;
};
constexpr Layout kAt100{562, 387, 1, -1, -1, 232, 120, 57};
constexpr Layout kAt125{735, 510, 1, 588, 408, 303, 157, 75};  // 735 x 506 as laid out, padded to 4 logical pixels
constexpr Layout kAt150{909, 627, 1, 606, 418, 375, 194, 92};  // 908 x 625, to 2
constexpr Layout kAt200{1168, 804, 2, -1, -1, 482, 249, 118};  // 1167 x 804, to 1

testing::AssertionResult LaidOut(FakeCompositor& fake, const Layout& l) {
  if (testing::AssertionResult face = fake.FaceAt(l.x, l.y, l.control); !face) return face;
  const std::string state = fake.Send("state");
  const std::string want = "shown_w=" + std::to_string(l.width) + " shown_h=" + std::to_string(l.height);
  const std::string surface = "buffer_scale=" + std::to_string(l.scale) + " view_w=" + std::to_string(l.viewWidth) +
                              " view_h=" + std::to_string(l.viewHeight) + " ";
  if (state.find(want) == std::string::npos || state.find(surface) == std::string::npos)
    return testing::AssertionFailure() << "want " << want << " " << surface << "in " << state;
  return testing::AssertionSuccess();
}

TEST(FakeWayland, TheLayoutFollowsTheLatestScaleTheCompositorPrefersForTheWindow) {
  struct Step {
    std::string command;  // to the fake, or "keys N": N presses of the right arrow
    Layout then;
  };
  struct Case {
    const char* what;
    std::vector<std::string> flags;
    Layout first;  // what the window first shows
    std::vector<Step> steps;
    // The first buffer's width where it is a guess: the outputs are told
    // only once the window is on one. 0: the first layout's.
    int guessed = 0;
  };
  const Layout kMovedAt100{562, 387, 1, -1, -1, 244, 120, 57};
  const Case cases[] = {
      {"1.0, then 1.25, before the first configure", {"--fractional=120,150"}, kAt125, {}},
      {"1.25 before the first configure, with a 2x output", {"--scale=2", "--fractional=150"}, kAt125, {}},
      {"1.5", {"--fractional=180"}, kAt150, {}},
      {"1.25 told only once drawn: the output's own fraction first",
       {"--scale=2", "--fractional", "--output-fraction=150"},
       kAt125,
       {{"preferred 150", kAt125}}},
      {"2 as a fraction, drawn as the whole scale", {"--fractional=240"}, kAt200, {}},
      {"once drawn, and each later one",
       {"--fractional"},
       kAt100,
       {{"preferred 180", kAt150}, {"preferred 150", kAt125}, {"preferred 120", kAt100}}},
      {"keys first: the face scaled from where it stands, and back",
       {"--fractional=120"},
       kAt100,
       {{"keys 3", kMovedAt100},
        {"preferred 150", {735, 510, 1, 588, 408, 319, 157, 75}},
        {"preferred 240", {1168, 804, 2, -1, -1, 507, 249, 118}},
        {"preferred 120", kMovedAt100}}},
      {"no fractional scales: the output's", {"--scale=2"}, kAt200, {}},
      {"on the 1x of two outputs", {"--scale=2", "--second-output=1"}, kAt100, {}, 1168},
      {"on the 1x of two, told once drawn with the size drawn",
       {"--scale=2", "--second-output=1", "--fractional"},
       kAt200,
       {{"preferred 120 584 402", kAt100}}},
      {"moved from a 2x output to a 1x one and back",
       {"--second-output=2"},
       kAt200,
       {{"output enter 0", kAt200},  // on both: the larger scale
        {"output leave 1", kAt100},
        {"output enter 1", kAt200}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeCompositor fake(c.flags);
    Game game(fake);
    const testing::AssertionResult shown = LaidOut(fake, c.first);
    EXPECT_TRUE(shown) << Ending(game);
    if (!shown) continue;
    // No frame of a wrong guess went before it, where the compositor told.
    EXPECT_EQ(fake.State("first_w"), c.guessed ? c.guessed : c.first.width);
    for (const Step& s : c.steps) {
      SCOPED_TRACE(s.command);
      if (s.command.rfind("keys ", 0) == 0) {
        for (int i = std::stoi(s.command.substr(5)); i > 0; --i) fake.Send("key " + std::to_string(KEY_RIGHT));
      } else {
        ASSERT_EQ(fake.Send(s.command), "ok");
      }
      EXPECT_TRUE(LaidOut(fake, s.then)) << Ending(game);
    }
    // A restore after a tiled state gives back the floating size of this
    // density: by a size of 0, or (as sway does) by the size first shown.
    const Layout& last = c.steps.empty() ? c.first : c.steps.back().then;
    const long long firstWidth = fake.State("first_logical_w"), firstHeight = fake.State("first_logical_h");
    for (const bool remembered : {false, true}) {
      // Not where the first size was of another density: sway's memory is its own.
      if (remembered && (c.guessed || last.width != c.first.width || last.height != c.first.height)) continue;
      ASSERT_TRUE(fake.Configure(960, 1080, "tiled"));
      ASSERT_TRUE(WaitFor([&] { return fake.State("shown_h") != last.height; })) << fake.Send("state");
      ASSERT_TRUE(remembered ? fake.Configure(firstWidth, firstHeight) : fake.Configure(0, 0));
      EXPECT_TRUE(LaidOut(fake, last)) << (remembered ? "the size first shown" : "a size of 0");
    }
    EXPECT_TRUE(game.Running()) << Ending(game);
    EXPECT_EQ(game.Stderr(), "");
  }
}

TEST(FakeWayland, WithoutFractionalScalesTheSurfacesPreferredBufferScaleGoesBeforeTheOutputs) {
  // wl_compositor 6 tells the scale for the surface itself; on a 2x output.
  FakeCompositor fake({"--scale=2", "--compositor-version=6"});
  Game game(fake);
  ASSERT_TRUE(LaidOut(fake, kAt200)) << Ending(game);
  const std::string told = fake.Send("buffer-scale 1");
  if (told.rfind("error unsupported", 0) == 0) GTEST_SKIP() << told;
  ASSERT_EQ(told, "ok");
  EXPECT_TRUE(LaidOut(fake, kAt100)) << Ending(game);
  ASSERT_EQ(fake.Send("buffer-scale 2"), "ok");
  EXPECT_TRUE(LaidOut(fake, kAt200)) << Ending(game);
  EXPECT_TRUE(game.Running()) << Ending(game);
  EXPECT_EQ(game.Stderr(), "");
}

TEST(FakeWayland, AtAFractionalScaleAConfigureOfTheWindowsOwnSizeKeepsItsBuffer) {
  // A size of 0 (the floating size) or the viewport's own, as a compositor
  // sends when only the states change.
  struct Case {
    int scale120;
    int width, height;  // the buffer as laid out
    int viewWidth, viewHeight;
  };
  for (const Case c : {Case{150, 735, 510, 588, 408}, Case{180, 909, 627, 606, 418}}) {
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
