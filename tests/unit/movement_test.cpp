// The arrow keys move the sprite 4 px; nothing else does; there are no bounds.
#include <climits>

#include "game_fixture.h"

using namespace forms;

namespace {

// Keys go through the headless platform into a real form, and the sprite's Left and Top are read
// back after messages are processed. Most cases build their own Game, so expected positions count
// from the start at 232, 120. The last test calls the form's handler directly instead.
struct Move {
  Word key;
  int dx, dy;
};
constexpr Move kMoves[] = {{VK_RIGHT, 4, 0}, {VK_LEFT, -4, 0}, {VK_DOWN, 0, 4}, {VK_UP, 0, -4}};

TEST(Movement, StartsAt232x120With57x57) {
  Game g;
  EXPECT_EQ(g.sprite().Left(), 232);
  EXPECT_EQ(g.sprite().Top(), 120);
  EXPECT_EQ(g.sprite().Width(), 57);
  EXPECT_EQ(g.sprite().Height(), 57);
}

TEST(Movement, EachArrowMovesOneStepWhateverModifiersAreHeld) {
  const TShiftState modifiers[] = {{}, ssShift, ssCtrl, ssAlt, ssShift | ssCtrl | ssAlt};
  for (const Move& m : kMoves) {
    for (TShiftState shift : modifiers) {
      Game g;
      g.Press(m.key, shift);
      EXPECT_EQ(g.sprite().Left(), 232 + m.dx) << "key " << m.key;
      EXPECT_EQ(g.sprite().Top(), 120 + m.dy) << "key " << m.key;
    }
  }
}

TEST(Movement, NoOtherKeyCodeMovesTheSprite) {
  Game g;
  // The counter is wider than Word: a 16-bit one would wrap to 0 after 0xFFFF and the loop would
  // never end.
  for (unsigned code = 0; code <= 0xFFFF; ++code) {
    // The four arrow codes are consecutive, so one range check skips them all.
    if (code >= VK_LEFT && code <= VK_DOWN) continue;
    if (code == VK_F4) continue;  // Alt+F4 aside, F4 is a key like any other; tested with routing
    g.platform().KeyDown(g.window(), Word(code), {});
  }
  g.platform().KeyDown(g.window(), VK_F4, ssShift);
  g.app().ProcessMessages();
  EXPECT_EQ(g.sprite().Left(), 232);
  EXPECT_EQ(g.sprite().Top(), 120);
}

TEST(Movement, NoBoundsAtTheEdgesOfTheClientArea) {
  struct Case {
    Word key;
    int presses, left, top;
  };
  // Each pair straddles an edge: 58 steps left give 232 - 232 = 0 and the next gives -4; 68 steps
  // right give 232 + 272 = 504, whose right side at 561 still fits the 562-pixel client width, and
  // 508 does not.
  const Case cases[] = {
      {VK_LEFT, 58, 0, 120},   {VK_LEFT, 59, -4, 120},  {VK_UP, 30, 232, 0},     {VK_UP, 31, 232, -4},
      {VK_RIGHT, 68, 504, 120}, {VK_RIGHT, 69, 508, 120}, {VK_DOWN, 52, 232, 328}, {VK_DOWN, 53, 232, 332},
  };
  for (const Case& c : cases) {
    Game g;
    g.Press(c.key, {}, c.presses);
    EXPECT_EQ(g.sprite().Left(), c.left) << c.presses << " presses of " << c.key;
    EXPECT_EQ(g.sprite().Top(), c.top) << c.presses << " presses of " << c.key;
  }
}

TEST(Movement, OppositeKeysReturnTheSpriteExactly) {
  Game g;
  g.Press(VK_RIGHT);
  g.Press(VK_LEFT);
  g.Press(VK_DOWN);
  g.Press(VK_UP);
  EXPECT_EQ(g.sprite().Left(), 232);
  EXPECT_EQ(g.sprite().Top(), 120);
}

TEST(Movement, PositionsWrapAtThe32BitLimitsInsteadOfOverflowing) {
  Game g;
  // Four past INT_MAX - 1 wraps to INT_MIN + 2, and four below INT_MIN + 2 wraps back; plain
  // signed addition would be undefined here.
  g.sprite().SetBounds(INT_MAX - 1, INT_MIN + 2, 57, 57);
  g.Press(VK_RIGHT);
  g.Press(VK_UP);
  EXPECT_EQ(g.sprite().Left(), INT_MIN + 2);
  EXPECT_EQ(g.sprite().Top(), INT_MAX - 1);
  g.Press(VK_LEFT);
  g.Press(VK_DOWN);
  EXPECT_EQ(g.sprite().Left(), INT_MAX - 1);
  EXPECT_EQ(g.sprite().Top(), INT_MIN + 2);
}

TEST(Movement, TheHandlerLeavesTheKeyCodeAsItWas) {
  Game g;
  for (Word key : {Word(VK_RIGHT), Word(VK_UP), Word('A'), Word(VK_F4)}) {
    // The handler gets a copy, so key still holds the original to compare with.
    Word k = key;
    g.form->FormKeyDown(g.form, k, {});
    EXPECT_EQ(k, key);
  }
}

}  // namespace
