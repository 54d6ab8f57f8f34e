// The keysym table. xkbcommon's names carry the X keysym values, header only:
// nothing of either library is linked for it.
#include "forms/xkeys/keysyms.h"

#include <xkbcommon/xkbcommon-keysyms.h>

namespace forms {
namespace {

// Turns a keysym into a virtual-key code in two stages: runs of consecutive keysyms (letters,
// digits, keypad digits, F1 to F12) are computed by offset, and the rest are looked up in a
// constant table of pairs. No state is kept between calls. Several keysyms may share one code, as
// the left and right Shift do, so the mapping cannot be reversed.
struct KeyName {
  std::uint32_t sym;
  Word key;
};

// clang-format off
constexpr KeyName kKeys[] = {
    {XKB_KEY_Left, VK_LEFT},           {XKB_KEY_Up, VK_UP},               {XKB_KEY_Right, VK_RIGHT},
    {XKB_KEY_Down, VK_DOWN},           {XKB_KEY_KP_Left, VK_LEFT},        {XKB_KEY_KP_Up, VK_UP},
    {XKB_KEY_KP_Right, VK_RIGHT},      {XKB_KEY_KP_Down, VK_DOWN},        {XKB_KEY_Home, VK_HOME},
    {XKB_KEY_End, VK_END},             {XKB_KEY_Prior, VK_PRIOR},         {XKB_KEY_Next, VK_NEXT},
    {XKB_KEY_KP_Home, VK_HOME},        {XKB_KEY_KP_End, VK_END},          {XKB_KEY_KP_Prior, VK_PRIOR},
    {XKB_KEY_KP_Next, VK_NEXT},        {XKB_KEY_Insert, VK_INSERT},       {XKB_KEY_Delete, VK_DELETE},
    {XKB_KEY_KP_Insert, VK_INSERT},    {XKB_KEY_KP_Delete, VK_DELETE},    {XKB_KEY_KP_Begin, 0x0C},
    {XKB_KEY_BackSpace, VK_BACK},      {XKB_KEY_Tab, VK_TAB},             {XKB_KEY_ISO_Left_Tab, VK_TAB},
    {XKB_KEY_Return, VK_RETURN},       {XKB_KEY_KP_Enter, VK_RETURN},     {XKB_KEY_Escape, VK_ESCAPE},
    {XKB_KEY_space, VK_SPACE},         {XKB_KEY_KP_Space, VK_SPACE},      {XKB_KEY_Shift_L, VK_SHIFT},
    {XKB_KEY_Shift_R, VK_SHIFT},       {XKB_KEY_Control_L, VK_CONTROL},   {XKB_KEY_Control_R, VK_CONTROL},
    {XKB_KEY_Alt_L, VK_MENU},          {XKB_KEY_Alt_R, VK_MENU},          {XKB_KEY_KP_Multiply, VK_MULTIPLY},
    {XKB_KEY_KP_Add, VK_ADD},          {XKB_KEY_KP_Subtract, VK_SUBTRACT}, {XKB_KEY_KP_Decimal, VK_DECIMAL},
    {XKB_KEY_KP_Divide, VK_DIVIDE},    {XKB_KEY_minus, 0xBD},             {XKB_KEY_equal, 0xBB},
    {XKB_KEY_comma, 0xBC},             {XKB_KEY_period, 0xBE},            {XKB_KEY_slash, 0xBF},
    {XKB_KEY_semicolon, 0xBA},         {XKB_KEY_apostrophe, 0xDE},        {XKB_KEY_grave, 0xC0},
    {XKB_KEY_bracketleft, 0xDB},       {XKB_KEY_backslash, 0xDC},         {XKB_KEY_bracketright, 0xDD},
};
// clang-format on

}  // namespace

Word KeysymToVirtualKey(std::uint32_t sym) {
  // Both cases of a letter give the capital's code: XKB_KEY_c lies 2 past XKB_KEY_a, so it returns
  // 'A' + 2, which is 'C'.
  if (sym >= XKB_KEY_a && sym <= XKB_KEY_z) return Word('A' + (sym - XKB_KEY_a));
  if (sym >= XKB_KEY_A && sym <= XKB_KEY_Z) return Word('A' + (sym - XKB_KEY_A));
  if (sym >= XKB_KEY_0 && sym <= XKB_KEY_9) return Word('0' + (sym - XKB_KEY_0));
  // Keypad digits keep codes apart from the main row's: XKB_KEY_KP_3 gives VK_NUMPAD0 + 3, not
  // '3'.
  if (sym >= XKB_KEY_KP_0 && sym <= XKB_KEY_KP_9) return Word(VK_NUMPAD0 + (sym - XKB_KEY_KP_0));
  if (sym >= XKB_KEY_F1 && sym <= XKB_KEY_F12) return Word(VK_F1 + (sym - XKB_KEY_F1));
  // The scan stops at the first match, so a keysym listed twice would take its earlier entry.
  for (const KeyName& k : kKeys)
    if (k.sym == sym) return k.key;
  // Reached by keysyms outside both the ranges and the table, such as XKB_KEY_F13.
  return 0;
}

}  // namespace forms
