// What the window shows: a move repaints what it uncovered and what it now
// covers, in one paint per burst; the picture is drawn unscaled and clipped.
#include <climits>

#include "forms/jpeg.h"
#include "game_fixture.h"
#include "jpeg_fixture.h"

using namespace forms;

namespace {

constexpr std::uint32_t kWhite = 0xFFFFFF;

TJPEGImage& Jpeg(Game& g) { return dynamic_cast<TJPEGImage&>(*g.sprite().Picture().Graphic()); }

// Every client pixel is the picture's where the sprite covers it, clipped to
// the control and the client area, and white elsewhere.
void ExpectScreen(Game& g) {
  const TBitmap& bmp = Jpeg(g).Bitmap();
  const TRect shown = Intersect(g.sprite().BoundsRect(), {g.sprite().Left(), g.sprite().Top(),
                                                           g.sprite().Left() + std::int64_t(bmp.width),
                                                           g.sprite().Top() + std::int64_t(bmp.height)});
  auto& w = g.window();
  int wrong = 0;
  for (int y = 0; y < w.Height(); ++y) {
    for (int x = 0; x < w.Width(); ++x) {
      const bool inside = x >= shown.Left && x < shown.Right && y >= shown.Top && y < shown.Bottom;
      const std::uint32_t expected =
          inside ? bmp.pixels[std::size_t((y - g.sprite().Top()) * bmp.width + (x - g.sprite().Left()))]
                 : kWhite;
      if (w.Pixel(x, y) != expected && ++wrong <= 3)
        ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << w.Pixel(x, y) << ", expected "
                      << expected;
    }
  }
  EXPECT_EQ(wrong, 0) << "sprite at " << g.sprite().Left() << "," << g.sprite().Top();
}

TEST(Paint, TheFirstPaintShowsTheSpriteAt232x120OnWhite) {
  Game g;
  EXPECT_EQ(g.window().Paints(), 1);
  ExpectScreen(g);
}

TEST(Paint, AMoveRepaintsTheUncoveredStripAndTheNewPlaceInOnePaint) {
  Game g;
  g.window().TakePresented();
  g.Press(VK_RIGHT);
  EXPECT_EQ(g.window().Paints(), 2);
  EXPECT_EQ(g.window().TakePresented(), (std::vector<TRect>{{232, 120, 293, 177}}));
  ExpectScreen(g);
}

TEST(Paint, AssigningTheCurrentPositionRepaintsNothing) {
  Game g;
  g.sprite().SetLeft(232);
  g.sprite().SetBounds(232, 120, 57, 57);
  g.app().ProcessMessages();
  EXPECT_EQ(g.window().Paints(), 1);
}

TEST(Paint, ABurstOfKeysGivesOnePaint) {
  Game g;
  g.Press(VK_RIGHT, {}, 500);
  EXPECT_EQ(g.window().Paints(), 2);
  EXPECT_EQ(g.sprite().Left(), 232 + 2000);
  g.Press(VK_LEFT, {}, 500);
  ExpectScreen(g);
}

TEST(Paint, FarApartAreasArePaintedSeparatelyNotAsTheirBoundingBox) {
  Game g;
  g.window().TakePresented();
  g.sprite().SetBounds(0, 0, 57, 57);
  g.app().ProcessMessages();
  const auto presented = g.window().TakePresented();
  ASSERT_EQ(presented.size(), 2u);
  EXPECT_EQ(presented[0], (TRect{232, 120, 289, 177}));
  EXPECT_EQ(presented[1], (TRect{0, 0, 57, 57}));
  ExpectScreen(g);
}

TEST(Paint, PartlyOutsideTheClientAreaOnlyThePartInsideIsDrawn) {
  const std::pair<int, int> places[] = {{-4, 120},   {-30, -30},  {508, 120},  {232, 332}, {540, 370},
                                        {-57, 120},  {562, 387},  {-56, -56},  {561, 386}};
  Game g;
  for (auto [x, y] : places) {
    g.sprite().SetBounds(x, y, 57, 57);
    g.app().ProcessMessages();
    ExpectScreen(g);
  }
  g.sprite().SetBounds(232, 120, 57, 57);
  g.app().ProcessMessages();
  ExpectScreen(g);
}

TEST(Paint, FarPositionsDrawNothingAndWrapNowhere) {
  // X11 coordinates are 16-bit: 65768 would wrap to 232 if anything were
  // drawn there without clipping first.
  const std::pair<int, int> places[] = {{65768, 120}, {-65304, 120}, {232, 65656},   {32768, 0},
                                        {INT_MAX, 0}, {INT_MIN, 0},  {INT_MAX - 56, INT_MIN}};
  for (auto [x, y] : places) {
    Game g;
    g.sprite().SetBounds(x, y, 57, 57);
    g.app().ProcessMessages();
    for (int yy = 0; yy < g.window().Height(); ++yy)
      for (int xx = 0; xx < g.window().Width(); ++xx)
        ASSERT_EQ(g.window().Pixel(xx, yy), kWhite) << "at " << x << "," << y;
  }
}

TEST(Paint, GrowingTheWindowRevealsASpriteBeyondTheOldEdge) {
  Game g;
  g.Press(VK_RIGHT, {}, 90);  // Left 592: wholly beyond the right edge
  g.platform().Resize(g.window(), 800, 500);
  g.app().ProcessMessages();
  EXPECT_EQ(g.sprite().Left(), 592);
  EXPECT_EQ(g.sprite().Width(), 57);
  ExpectScreen(g);
}

TEST(Paint, ShrinkingWithAPaintPendingPaintsOnlyWhatIsLeft) {
  // The move's paint is still pending when the window shrinks: it may reach
  // only what the smaller client area keeps (here wholly outside, cut
  // through, and nothing left at all).
  const std::pair<int, int> sizes[] = {{100, 100}, {250, 150}, {0, 0}};
  for (auto [w, h] : sizes) {
    Game g;
    g.platform().KeyDown(g.window(), VK_RIGHT);
    g.platform().Resize(g.window(), w, h);
    EXPECT_NO_THROW(g.app().ProcessMessages()) << w << "x" << h;
    EXPECT_EQ(g.window().Width(), w);
    ExpectScreen(g);
  }
}

// Where the platform has filled an exposed area with the background, only the
// controls in it are drawn; what the game invalidates is drawn whole.
TEST(Paint, OverAFilledBackgroundOnlyWhatDiffersIsDrawn) {
  Game g({.fillsBackground = true});
  EXPECT_EQ(g.window().TakePresented(), (std::vector<TRect>{{232, 120, 289, 177}}));
  ExpectScreen(g);
  g.Press(VK_RIGHT);  // the strip it uncovers is the game's to paint
  EXPECT_EQ(g.window().TakePresented(), (std::vector<TRect>{{232, 120, 293, 177}}));
  ExpectScreen(g);
  g.platform().Resize(g.window(), 800, 500);  // the face is not in what grows
  g.app().ProcessMessages();
  EXPECT_EQ(g.window().TakePresented(), std::vector<TRect>{});
  ExpectScreen(g);
  g.Press(VK_RIGHT, {}, 140);  // Left 796: cut by the right edge, then revealed by a resize
  g.platform().Resize(g.window(), 900, 500);
  g.app().ProcessMessages();
  EXPECT_EQ(g.window().TakePresented().back(), (TRect{800, 120, 853, 177}));
  ExpectScreen(g);
}

TEST(Paint, OverABackgroundOfAnotherColourEverythingExposedIsDrawn) {
  Game g({.fillsBackground = true});
  g.window().TakePresented();
  g.form->Color = clBlack;  // no longer the colour the window was opened with
  g.platform().Resize(g.window(), 600, 400);
  g.app().ProcessMessages();
  EXPECT_EQ(g.window().TakePresented(), (std::vector<TRect>{{562, 0, 600, 400}, {0, 387, 562, 400}}));
  EXPECT_EQ(g.window().Pixel(599, 0), 0u);
}

TEST(Picture, TheLastColumnAndLastTwoRowsAreClippedAway) {
  Game g;
  const auto marked = MarkedEdgesPicture();
  g.sprite().Picture().LoadFromData("TJPEGImage", marked);
  g.form->Invalidate();
  g.app().ProcessMessages();
  ExpectScreen(g);
  const std::uint32_t red = Jpeg(g).Bitmap().pixels[57];
  EXPECT_GT(red >> 16, 0xF0u);
  for (int y = 120; y < 177; ++y) EXPECT_EQ(g.window().Pixel(289, y), kWhite);
  for (int x = 232; x < 289; ++x) EXPECT_EQ(g.window().Pixel(x, 177), kWhite);
}

TEST(Picture, InALargerControlThePictureKeepsItsSizeAtTheTopLeft) {
  Game g;
  g.sprite().Picture().LoadFromData("TJPEGImage", MarkedEdgesPicture());
  g.sprite().SetBounds(100, 100, 70, 70);
  g.app().ProcessMessages();
  ExpectScreen(g);  // all 58 x 59 shown, unstretched, the rest white
  EXPECT_EQ(g.window().Pixel(100 + 57, 100) >> 16 > 0xF0, true);
  EXPECT_EQ(g.window().Pixel(100 + 58, 100), kWhite);
  EXPECT_EQ(g.window().Pixel(100, 100 + 59), kWhite);
}

}  // namespace
