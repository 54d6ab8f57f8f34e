// The repeat of a held key, for systems that leave it to the client, and the
// keysym table the X11 and Wayland backends share.
#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include "forms/wayland/key_repeat.h"
#include "forms/xkeys/keysyms.h"

using namespace forms;

namespace {

constexpr std::int64_t kMs = 1'000'000;

TEST(KeyRepeat, TheTimerFollowsTheSystemsRateAndDelay) {
  struct Case {
    std::int32_t rate, delay;
    TRepeatTimer timer;
  };
  const Case cases[] = {
      {25, 600, {600 * kMs, 40 * kMs}},
      {3, 250, {250 * kMs, 333'333'333}},
      {0, 600, {}},                            // repeating turned off
      {-5, 600, {}},
      {30, 0, {1, 33'333'333}},                // at once: a zero delay would disarm the timer
      {30, -1, {1, 33'333'333}},
      {1'000'000, 0, {1, kMs}},                // at most a thousand a second
      {2'000'000'000, 1, {kMs, kMs}},
  };
  for (const Case& c : cases) {
    TKeyRepeat r;
    r.SetRate(c.rate, c.delay);
    r.Press(30, true);
    EXPECT_EQ(r.Timer(), c.timer) << c.rate << "/s after " << c.delay << " ms";
    EXPECT_EQ(r.Timer().Armed(), c.rate > 0);
  }
}

TEST(KeyRepeat, OnlyTheLastRepeatingKeyRepeatsAndOnlyWhileHeld) {
  TKeyRepeat r;
  EXPECT_FALSE(r.Timer().Armed());  // idle: no timer
  EXPECT_TRUE(r.Press(106, true));  // Right
  EXPECT_EQ(r.Key(), 106u);
  EXPECT_FALSE(r.Press(42, false));  // Shift does not repeat, and leaves Right repeating
  EXPECT_FALSE(r.Release(42));
  EXPECT_TRUE(r.Repeating());
  EXPECT_TRUE(r.Press(103, true));  // Up takes over
  EXPECT_EQ(r.Key(), 103u);
  EXPECT_FALSE(r.Release(106));  // letting go of Right changes nothing now
  EXPECT_TRUE(r.Release(103));
  EXPECT_FALSE(r.Timer().Armed());
  EXPECT_FALSE(r.Release(103));
}

TEST(KeyRepeat, LeavingTheWindowOrTurningRepeatOffStopsIt) {
  TKeyRepeat r;
  r.Press(106, true);
  EXPECT_TRUE(r.Stop());
  EXPECT_FALSE(r.Timer().Armed());
  EXPECT_FALSE(r.Stop());
  r.Press(106, true);
  EXPECT_FALSE(r.SetRate(40, 200));  // a new pace applies from the next press
  EXPECT_EQ(r.Timer().delayNs, 600 * kMs);
  EXPECT_TRUE(r.SetRate(0, 200));
  EXPECT_FALSE(r.Repeating());
  EXPECT_FALSE(r.Press(106, true));
}

// The keypad, NumLock and the modifiers are tested with a real keymap
// (wayland_keys_test.cpp); these are the rows no "us" keymap gives.
TEST(Keysyms, LettersOfEitherCaseGiveTheCapitalsCodeAndKeysymsWithoutACodeGiveZero) {
  struct Case {
    std::uint32_t sym;
    Word key;
  };
  const Case cases[] = {
      {XKB_KEY_a, 'A'},         {XKB_KEY_Z, 'Z'},      {XKB_KEY_ISO_Left_Tab, VK_TAB},
      {XKB_KEY_Cyrillic_ha, 0}, {XKB_KEY_NoSymbol, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(KeysymToVirtualKey(c.sym), c.key) << std::hex << c.sym;
}

}  // namespace
