// Layout scaling when the window is created: font height by density, then
// the client area and the controls by M / 13. Picture and step never scale.
#include "forms/scaling.h"

#include <climits>
#include <utility>

#include "forms/description.h"
#include "forms/fontmetrics.h"
#include "forms/input.h"
#include "forms/jpeg.h"
#include "game_fixture.h"

using namespace forms;

namespace {

// Checks the rounding arithmetic first, then the layouts computed with it, and last the things
// that must keep their size. The tests that create a Game pick a density, sometimes force the text
// height M, and compare the window and the sprite with worked pixel values. Density sets the font
// height, the font height gives M, and M over the designed 13 scales the layout. The tests that
// change density on a live form go through InputDensity, and there the outcome also depends on the
// moves made before it.
TEST(MulDiv, RoundsHalfAwayFromZeroLikeWindows) {
  struct Case {
    int a, b, c, expected;
  };
  // Ties go away from zero: 5 * 1 / 2 is 2.5 and gives 3, -2.5 gives -3. The product needs more
  // than an int, since INT_MAX * 2 / 2 must come back as INT_MAX. A zero divisor, or a quotient
  // that does not fit such as INT_MIN / -1, gives -1.
  const Case cases[] = {
      {-11, 120, 96, -14},  {-11, 144, 96, -17},    {-11, 192, 96, -22},      {562, 16, 13, 692},
      {387, 16, 13, 476},   {5, 1, 2, 3},           {-5, 1, 2, -3},           {5, -1, 2, -3},
      {7, 1, 3, 2},         {8, 1, 3, 3},           {INT_MAX, 2, 2, INT_MAX}, {INT_MAX, 2, 1, -1},
      {1, 1, 0, -1},        {INT_MIN, 1, -1, -1},   {0, 5, 7, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << "*" << c.b << "/" << c.c;
}

TEST(Scaling, FontHeightFollowsTheScreenDensity) {
  struct Case {
    int ppi, pixelHeight;
  };
  // The designed 11 pixels times ppi / 96: 144 ppi gives 16.5, which rounds up to 17. Font.Height
  // holds the same number negated.
  for (Case c : {Case{96, 11}, Case{120, 14}, Case{144, 17}, Case{192, 22}}) {
    Game g({.ppi = c.ppi, .textHeight = 13});
    EXPECT_EQ(g.askedPixelHeight, c.pixelHeight) << c.ppi << " ppi";
    EXPECT_EQ(g.form->Font.Height, -c.pixelHeight);
  }
}

// With M forced to 13 the factor is 13 / 13 at each density, so density alone must not change the
// layout; it acts only through the text height.
TEST(Scaling, NothingScalesWhenTheTextHeightIs13) {
  for (int ppi : {96, 120, 144, 192}) {
    Game g({.ppi = ppi, .textHeight = 13});
    EXPECT_EQ(g.window().Width(), 562);
    EXPECT_EQ(g.window().Height(), 387);
    EXPECT_EQ(g.sprite().BoundsRect(), (TRect{232, 120, 289, 177}));
  }
}

TEST(Scaling, ClientAreaAndSpriteScaleByMOver13) {
  struct Case {
    int m, width, height;
    TRect sprite;
  };
  // Edges are scaled, not sizes. For M = 19 the top is 120 * 19 / 13 = 175 and the bottom 177 * 19
  // / 13 = 259, so the sprite is 84 high but 83 wide, though the design is 57 square.
  const Case cases[] = {
      {16, 692, 476, {286, 148, 356, 218}},
      {19, 821, 566, {339, 175, 422, 259}},
      {26, 1124, 774, {464, 240, 578, 354}},  // twice the design
      {12, 519, 357, {214, 111, 267, 163}},   // a smaller font than designed
  };
  for (const Case& c : cases) {
    Game g({.ppi = 120, .textHeight = c.m});
    EXPECT_EQ(g.window().Width(), c.width) << "M = " << c.m;
    EXPECT_EQ(g.window().Height(), c.height) << "M = " << c.m;
    EXPECT_EQ(g.sprite().BoundsRect(), c.sprite) << "M = " << c.m;
  }
}

TEST(Scaling, TahomasOwnMetricsGiveTheLayoutAtEachDensity) {
  struct Case {
    int ppi, m, width, height;
    TRect sprite;
  };
  const Case cases[] = {
      {96, 13, 562, 387, {232, 120, 289, 177}},   {120, 17, 735, 506, {303, 157, 378, 231}},
      {144, 21, 908, 625, {375, 194, 467, 286}},  {192, 27, 1167, 804, {482, 249, 600, 368}},
      {72, 10, 432, 298, {178, 92, 222, 136}},    // smaller than the picture, which it clips
  };
  for (const Case& c : cases) {
    // Checked apart from the layout, so that a wrong metric shows up as such and not only as a
    // wrong window size. At 72 ppi the height asked for is 8.25, rounded to 8.
    EXPECT_EQ(CarriedTextHeight({"Tahoma", MulDiv(11, c.ppi, 96)}), c.m) << c.ppi << " ppi";
    Game g({.ppi = c.ppi});
    EXPECT_EQ(g.window().Width(), c.width) << c.ppi << " ppi";
    EXPECT_EQ(g.window().Height(), c.height) << c.ppi << " ppi";
    EXPECT_EQ(g.sprite().BoundsRect(), c.sprite) << c.ppi << " ppi";
  }
  EXPECT_EQ(CarriedTextHeight({"TAHOMA", 11}), 13);  // names match as the desktop matches them
}

// Scaling the current layout again would add up rounding errors. From 192 to 120 ppi the sprite's
// bottom would be 368 * 17 / 27 = 232, but from the design it is 177 * 17 / 13 = 231, the value
// expected here.
TEST(Scaling, LaidOutAgainAtAnotherDensityTheFormGetsThatDensitysLayoutExactly) {
  struct Case {
    int from, to, width, height;
    TRect sprite;
  };
  const Case cases[] = {
      {192, 96, 562, 387, {232, 120, 289, 177}},    // a 2x guess, shown on a 1x screen
      {192, 120, 735, 506, {303, 157, 378, 231}},   // a fractional 1.25
      {96, 144, 908, 625, {375, 194, 467, 286}},
      {120, 192, 1167, 804, {482, 249, 600, 368}},
  };
  for (const Case& c : cases) {
    Game g({.ppi = c.from});
    const int width = g.form->ClientWidth;
    const TRect sprite = g.sprite().BoundsRect();
    // Takes the repaint requests left from creation, so that they cannot pass for those of the
    // density change.
    g.window().TakeRequested();
    InputDensity(*g.form, c.to);
    EXPECT_EQ(g.form->ClientWidth, c.width) << c.from << " -> " << c.to;
    EXPECT_EQ(g.form->ClientHeight, c.height) << c.from << " -> " << c.to;
    EXPECT_EQ(g.sprite().BoundsRect(), c.sprite) << c.from << " -> " << c.to;
    TRegion requested;
    for (const TRect& r : g.window().TakeRequested()) requested.Add(r);
    EXPECT_EQ(requested.Bounds(), (TRect{0, 0, c.width, c.height})) << "all of it drawn anew";
    InputDensity(*g.form, c.from);  // and back, from the description's layout, not this one
    EXPECT_EQ(g.form->ClientWidth, width);
    EXPECT_EQ(g.sprite().BoundsRect(), sprite);
  }
}

TEST(Scaling, AtAnotherDensityAMovedControlIsScaledFromWhereItStandsAndComesBackThere) {
  Game g({.ppi = 96});
  // Three steps right and one down, 4 pixels each, take the sprite from 232, 120 to 244, 124, a
  // place the description does not hold.
  g.Press(VK_RIGHT, {}, 3);
  g.Press(VK_DOWN);
  struct Step {
    int ppi;
    forms::Word key;  // pressed once there; 0: none
    TRect sprite;     // after the key
  };
  // The rows run in order on one form. The key in the third makes 315, 162 at 120 ppi the new
  // reference, so the last row is 315 * 13 / 17 = 241 and not the 244 of the second.
  const Step steps[] = {
      {120, 0, {319, 162, 394, 237}},        // 244, 124 by 17 / 13, the right and bottom edges too
      {96, 0, {244, 124, 301, 181}},         // back: the same place, not the description's
      {120, VK_LEFT, {315, 162, 390, 237}},  // moved here: the place to scale from is this one
      {192, 0, {500, 257, 619, 376}},        // 315, 162 by 27 / 17
      {120, 0, {315, 162, 390, 237}},
      {96, 0, {241, 124, 298, 181}},
  };
  for (const Step& s : steps) {
    InputDensity(*g.form, s.ppi);
    g.platform().Resize(g.window(), g.form->ClientWidth, g.form->ClientHeight);  // as the backend would
    if (s.key) g.Press(s.key);
    EXPECT_EQ(g.sprite().BoundsRect(), s.sprite) << s.ppi << " ppi";
  }
}

TEST(Scaling, AFontHeightOfZeroScalesNothing) {
  // 11 * 4 / 96 is 0.46 and rounds to 0; from 5 ppi on the height would be 1.
  for (int ppi : {1, 4}) {  // the font's height rounds to 0 there
    Game g({.ppi = ppi});
    EXPECT_EQ(g.form->Font.Height, 0);
    EXPECT_EQ(g.window().Width(), 562) << ppi << " ppi";
    EXPECT_EQ(g.window().Height(), 387) << ppi << " ppi";
    EXPECT_EQ(g.sprite().BoundsRect(), (TRect{232, 120, 289, 177}));
  }
}

TEST(Scaling, AFontWithoutCarriedMetricsLeavesTheLayoutUnscaledAndSaysSoOnce) {
  TApplication app;
  THeadlessPlatform& headless = THeadlessPlatform::Of(app);
  // At 96 ppi a scaled layout could equal the designed one; at 120 a wrongly applied factor would
  // show.
  headless.SetPixelsPerInch(120);
  TForm form(&app);
  form.ClientWidth = 562;
  form.ClientHeight = 387;
  form.TextHeight = 13;
  form.Font.Name = "DejaVu Sans";
  testing::internal::CaptureStderr();
  ScaleForm(form, headless);
  // The second call is there for the message: the text compared below holds it a single time.
  ScaleForm(form, headless);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(form.ClientWidth, 562);
  EXPECT_EQ(form.ClientHeight, 387);
  EXPECT_EQ(said, "no metrics for the font \"DejaVu Sans\"; the layout is not scaled\n");
}

TEST(Scaling, AFormStoredAsNotScaledKeepsItsDesignedSize) {
  for (const char* scaled : {"True", "False"}) {
    TApplication app;
    THeadlessPlatform::Of(app).SetPixelsPerInch(120);
    TForm form(&app);
    // Reading the description is itself what scales the form, so the density has to be set before
    // it. 735 is 562 * 17 / 13.
    ReadComponent(form,
                  std::string("object F: TForm\n  ClientWidth = 562\n  ClientHeight = 387\n"
                              "  TextHeight = 13\n  Scaled = ") + scaled + "\nend\n",
                  "test");
    const bool kept = std::string(scaled) == "False";
    EXPECT_EQ(form.ClientWidth, kept ? 562 : 735) << "Scaled = " << scaled;
    EXPECT_EQ(form.ClientHeight, kept ? 387 : 506) << "Scaled = " << scaled;
  }
}

TEST(Scaling, ThePictureAndTheStepStayUnscaled) {
  Game g({.ppi = 192, .textHeight = 26});
  // The cast to a reference throws if the graphic is not a JPEG, which fails the test.
  auto& jpeg = dynamic_cast<TJPEGImage&>(*g.sprite().Picture().Graphic());
  EXPECT_EQ(jpeg.Width(), 58);
  EXPECT_EQ(jpeg.Height(), 59);
  const int left = g.sprite().Left(), top = g.sprite().Top();
  g.Press(VK_RIGHT);
  g.Press(VK_DOWN);
  // The layout is at twice its design here, yet a key press still moves 4 pixels, not 8.
  EXPECT_EQ(g.sprite().Left(), left + 4);
  EXPECT_EQ(g.sprite().Top(), top + 4);
}

TEST(Scaling, BoundsScaleInWideArithmetic) {
  EXPECT_EQ(ScaleBounds({INT_MAX - 10, 0, 57, 57}, 2, 1).left, INT_MAX);  // clamped, not wrapped
  // The right edge lies beyond INT_MAX here; the width stays 57 only if the edges are not cut to
  // int before they are subtracted.
  EXPECT_EQ(ScaleBounds({INT_MAX - 10, 0, 57, 57}, 1, 1).width, 57);
  EXPECT_EQ(ScaleBounds({-100, -100, 57, 57}, 16, 13), (TBounds{-123, -123, 70, 70}));
}

}  // namespace
