// Keysyms to the desktop's virtual-key codes. The keypad's keys look up as
// arrows, Home, End... with NumLock off and as digits with it on; both map to
// what those keys are called then.
#include <X11/keysym.h>

#include "forms/x11/x11_platform.h"

namespace forms::x11 {
namespace {

struct KeyName {
  KeySym sym;
  Word key;
};

// For keysyms outside the runs that KeysymToVirtualKey computes. Several may share a code: left
// and right Shift both give VK_SHIFT, and XK_ISO_Left_Tab, which Shift+Tab usually produces, stays
// VK_TAB. A keysym listed twice would only ever yield its first row.
constexpr KeyName kKeys[] = {
    {XK_Left, VK_LEFT},       {XK_Up, VK_UP},           {XK_Right, VK_RIGHT},     {XK_Down, VK_DOWN},
    {XK_KP_Left, VK_LEFT},    {XK_KP_Up, VK_UP},        {XK_KP_Right, VK_RIGHT},  {XK_KP_Down, VK_DOWN},
    {XK_Home, VK_HOME},       {XK_End, VK_END},         {XK_Prior, VK_PRIOR},     {XK_Next, VK_NEXT},
    {XK_KP_Home, VK_HOME},    {XK_KP_End, VK_END},      {XK_KP_Prior, VK_PRIOR},  {XK_KP_Next, VK_NEXT},
    {XK_Insert, VK_INSERT},   {XK_Delete, VK_DELETE},   {XK_KP_Insert, VK_INSERT}, {XK_KP_Delete, VK_DELETE},
    {XK_KP_Begin, 0x0C},      {XK_BackSpace, VK_BACK},  {XK_Tab, VK_TAB},         {XK_ISO_Left_Tab, VK_TAB},
    {XK_Return, VK_RETURN},   {XK_KP_Enter, VK_RETURN}, {XK_Escape, VK_ESCAPE},   {XK_space, VK_SPACE},
    {XK_KP_Space, VK_SPACE},  {XK_Shift_L, VK_SHIFT},   {XK_Shift_R, VK_SHIFT},   {XK_Control_L, VK_CONTROL},
    {XK_Control_R, VK_CONTROL}, {XK_Alt_L, VK_MENU},    {XK_Alt_R, VK_MENU},      {XK_KP_Multiply, VK_MULTIPLY},
    {XK_KP_Add, VK_ADD},      {XK_KP_Subtract, VK_SUBTRACT}, {XK_KP_Decimal, VK_DECIMAL}, {XK_KP_Divide, VK_DIVIDE},
    {XK_minus, 0xBD},         {XK_equal, 0xBB},         {XK_comma, 0xBC},         {XK_period, 0xBE},
    {XK_slash, 0xBF},         {XK_semicolon, 0xBA},     {XK_apostrophe, 0xDE},    {XK_grave, 0xC0},
    {XK_bracketleft, 0xDB},   {XK_backslash, 0xDC},     {XK_bracketright, 0xDD},
};

}  // namespace

// Contiguous runs are mapped by offset, the rest by table. Modifiers do not show in the result;
// OnKeyPress passes them on separately.
Word KeysymToVirtualKey(KeySym sym) {
  // Both cases give the capital's code: XK_q is 16 past XK_a, so it becomes 'A' + 16, 'Q'.
  if (sym >= XK_a && sym <= XK_z) return Word('A' + (sym - XK_a));
  if (sym >= XK_A && sym <= XK_Z) return Word('A' + (sym - XK_A));
  if (sym >= XK_0 && sym <= XK_9) return Word('0' + (sym - XK_0));
  // Keypad digits stay distinct from the top row: XK_KP_8 gives VK_NUMPAD0 + 8, XK_8 gives '8'.
  if (sym >= XK_KP_0 && sym <= XK_KP_9) return Word(VK_NUMPAD0 + (sym - XK_KP_0));
  if (sym >= XK_F1 && sym <= XK_F12) return Word(VK_F1 + (sym - XK_F1));
  for (const KeyName& k : kKeys)
    if (k.sym == sym) return k.key;
  // Zero means no code, and OnKeyPress then drops the key; XK_F13 ends here.
  return 0;
}

}  // namespace forms::x11
