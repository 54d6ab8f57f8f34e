// The Windows program under Wine, as a player sees and drives it.
// GoogleTest first: Xlib's macros (None, Bool) would break its headers.
#include <gtest/gtest.h>

#include "wine_session.h"

namespace {

using namespace std::chrono_literals;

const char kTitle[] = "\xD0\xA1\xD0\xBC\xD0\xB0\xD0\xB9\xD0\xBB\xD0\xBE\xD1\x85\xD0\xBE\xD0\xB4";  // Смайлоход

class WineGame : public testing::Test {
 protected:
  void SetUp() override {
    double seconds = 0;
    wine::Prefix(&seconds);
    if (seconds > 0) RecordProperty("wine_prefix_seconds", std::to_string(seconds));
    const auto start = std::chrono::steady_clock::now();
    game_.emplace(x_);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    RecordProperty("window_seconds", std::to_string(took.count()));
  }
  wine::Session& game() { return *game_; }

  e2e::XServer x_;
  std::optional<wine::Session> game_;
};

TEST_F(WineGame, ShowsTheTitleTheClientAreaAndTheFace) {
  EXPECT_EQ(game().Utf8Property("_NET_WM_NAME"), kTitle);
  // Without a window manager Wine's X window is the client area alone.
  XWindowAttributes a;
  ASSERT_TRUE(XGetWindowAttributes(x_.dpy(), game().window(), &a));
  EXPECT_EQ(a.width, 562);
  EXPECT_EQ(a.height, 387);
  EXPECT_EQ(game().FaceAt(232, 120), "");
}

TEST_F(WineGame, EachArrowKeyDownMovesTheFaceFourPixels) {
  struct Step {
    std::vector<std::string> keys, modifiers;
    int x, y;
  };
  // From 232,120, each row after the one before it. Alt turns a key-down into
  // WM_SYSKEYDOWN, which reaches the game the same way.
  const Step steps[] = {
      {{"Right"}, {}, 236, 120},
      {{"Down"}, {}, 236, 124},
      {{"Left"}, {}, 232, 124},
      {{"Up"}, {}, 232, 120},
      {{"Right", "Right", "Right", "Right", "Right"}, {}, 252, 120},
      {{"Down"}, {"Shift_L"}, 252, 124},
      {{"Left"}, {"Alt_L"}, 248, 124},
      {{"a", "F5", "space"}, {}, 248, 124},
  };
  ASSERT_EQ(game().FaceAt(232, 120), "");
  for (const Step& s : steps) {
    game().Keys(s.keys, s.modifiers);
    EXPECT_EQ(game().FaceAt(s.x, s.y), "") << "after " << s.keys[0] << " (" << s.keys.size() << " times)";
  }
}

TEST_F(WineGame, AltF4ClosesTheWindowAndTheProgramEndsWithZero) {
  ASSERT_EQ(game().FaceAt(232, 120), "");
  game().Keys({"F4"}, {"Alt_L"});
  EXPECT_EQ(game().process().Wait(20s), std::optional<int>(0));
}

// At 120 pixels per inch Wine's Tahoma (fonts-wine) is 17 pixels high at its
// 14-pixel size, and the layout scales by 17 / 13 as on Linux.
class WineGameAt120 : public WineGame {
 protected:
  void SetUp() override {
    wine::Prefix();
    wine::SetLogPixels(x_, 120);
    WineGame::SetUp();
  }
  void TearDown() override {
    game_.reset();
    wine::SetLogPixels(x_, 96);  // the prefix is shared with the other tests
  }
};

TEST_F(WineGameAt120, TheLayoutScalesByTahomasTextHeight) {
  XWindowAttributes a;
  ASSERT_TRUE(XGetWindowAttributes(x_.dpy(), game().window(), &a));
  EXPECT_EQ(a.width, 735);
  EXPECT_EQ(a.height, 506);
  // The control is 75 x 74 there: the whole 58 x 59 picture shows at its corner.
  EXPECT_EQ(game().FaceAt(303, 157, 75), "");
  game().Keys({"Right"});
  EXPECT_EQ(game().FaceAt(307, 157, 75), "");
}

}  // namespace
