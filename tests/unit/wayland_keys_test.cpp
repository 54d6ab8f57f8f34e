// The Wayland keyboard's keys against a real keymap, the "us" layout that
// xkbcommon compiles from its rules: the virtual-key codes handed to the
// forms, with NumLock unlocked and locked, and other modifiers held.
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <span>
#include <string>
#include <vector>

#include "forms/wayland/wayland_platform.h"
#include "forms/wayland/wl_api.h"
#include "support/us_keymap.h"

using namespace forms;
using namespace forms::wayland;

namespace {

class WaylandKeys : public testing::Test {
 protected:
  void SetUp() override {
    // Has to come before the xkb calls. A failed ASSERT ends SetUp and skips the test body, but
    // TearDown still runs, so the pointers start null and are checked there.
    ASSERT_TRUE(LoadClientLibraries());
    // The keymap is given as text, so the context needs none of the machine's include directories.
    context_ = xkb_context_new(XKB_CONTEXT_NO_DEFAULT_INCLUDES);
    ASSERT_NE(context_, nullptr);
    keymap_ = xkb_keymap_new_from_string(context_, support::UsKeymap().c_str(), XKB_KEYMAP_FORMAT_TEXT_V1,
                                         XKB_KEYMAP_COMPILE_NO_FLAGS);
    ASSERT_NE(keymap_, nullptr);
    state_ = xkb_state_new(keymap_);
    ASSERT_NE(state_, nullptr);
  }
  void TearDown() override {
    if (state_) xkb_state_unref(state_);
    if (keymap_) xkb_keymap_unref(keymap_);
    if (context_) xkb_context_unref(context_);
  }
  // The modifiers as wl_keyboard.modifiers would set them: `held` down,
  // NumLock locked or not.
  void SetModifiers(const std::vector<const char*>& held, bool numLock) {
    std::uint32_t depressed = 0;
    // Each modifier's index is its bit in the mask. The name has to exist in the keymap, as an
    // unknown one has no valid index to shift by.
    for (const char* name : held) depressed |= 1u << xkb_keymap_mod_get_index(keymap_, name);
    const std::uint32_t locked = numLock ? 1u << xkb_keymap_mod_get_index(keymap_, XKB_MOD_NAME_NUM) : 0;
    // The call replaces the whole modifier state, so nothing held in an earlier round stays. The
    // zeros stand for no latched modifiers and the first layout.
    xkb_state_update_mask(state_, depressed, 0, locked, 0, 0, 0);
  }
  // Takes the kernel's evdev code; xkb keycodes are 8 higher, and that step is left to VirtualKey.
  Word Key(std::uint32_t evdev) { return WaylandKeyboard::VirtualKey(state_, evdev); }

  xkb_context* context_ = nullptr;
  xkb_keymap* keymap_ = nullptr;
  xkb_state* state_ = nullptr;
};

struct Case {
  std::uint32_t evdev;
  Word numLockOff, numLockOn;
};
// clang-format off
const Case kKeypad[] = {
    {KEY_KP8, VK_UP, VK_NUMPAD0 + 8},       {KEY_KP4, VK_LEFT, VK_NUMPAD0 + 4},
    {KEY_KP6, VK_RIGHT, VK_NUMPAD0 + 6},    {KEY_KP2, VK_DOWN, VK_NUMPAD0 + 2},
    {KEY_KP7, VK_HOME, VK_NUMPAD0 + 7},     {KEY_KP1, VK_END, VK_NUMPAD0 + 1},
    {KEY_KP9, VK_PRIOR, VK_NUMPAD0 + 9},    {KEY_KP3, VK_NEXT, VK_NUMPAD0 + 3},
    {KEY_KP0, VK_INSERT, VK_NUMPAD0 + 0},   {KEY_KPDOT, VK_DELETE, VK_DECIMAL},
    {KEY_KPPLUS, VK_ADD, VK_ADD},           {KEY_KPENTER, VK_RETURN, VK_RETURN},
};
// Keys outside the keypad give one code in both states: KEY_1 stays '1' and does not become
// VK_NUMPAD0 + 1.
const Case kOthers[] = {
    {KEY_RIGHT, VK_RIGHT, VK_RIGHT},        {KEY_UP, VK_UP, VK_UP},
    {KEY_A, 'A', 'A'},                      {KEY_1, '1', '1'},
    {KEY_F4, VK_F4, VK_F4},                 {KEY_LEFTALT, VK_MENU, VK_MENU},
};
// clang-format on

TEST_F(WaylandKeys, TheKeypadIsArrowsWithNumLockUnlockedAndDigitsWithItLockedAndControlOrAltChangeNothing) {
  for (const char* held : {"", XKB_MOD_NAME_CTRL, XKB_MOD_NAME_ALT}) {
    for (bool numLock : {false, true}) {
      SCOPED_TRACE(std::string(numLock ? "NumLock locked" : "NumLock unlocked") + (*held ? ", " : "") + held);
      // The empty string stands for nothing held and must not be looked up as a modifier name.
      SetModifiers(*held ? std::vector<const char*>{held} : std::vector<const char*>{}, numLock);
      for (std::span<const Case> table : {std::span<const Case>(kKeypad), std::span<const Case>(kOthers)})
        for (const Case& c : table)
          EXPECT_EQ(Key(c.evdev), numLock ? c.numLockOn : c.numLockOff) << "evdev key " << c.evdev;
    }
  }
}

// In the usual XKB keypad type Shift alone selects the digits, just as NumLock does. Taking the
// shifted symbol would give VK_NUMPAD0 + 8 for KEY_KP8, where the forms must get VK_UP.
TEST_F(WaylandKeys, ShiftWithNumLockUnlockedLeavesTheKeypadArrows) {
  SetModifiers({XKB_MOD_NAME_SHIFT}, false);
  for (const Case& c : kKeypad) EXPECT_EQ(Key(c.evdev), c.numLockOff) << "evdev key " << c.evdev;
}

}  // namespace
