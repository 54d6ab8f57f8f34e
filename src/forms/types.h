// Basic types of the forms layer: key codes, shift state, colours, rectangles
// and the integer arithmetic the layout rules rely on.
#pragma once
#include <algorithm>
#include <cstdint>
#include <string_view>

namespace forms {

using Word = std::uint16_t;

// Virtual-key codes, as the Windows desktop numbers its keys. Backends translate
// their own key events into these.
// clang-format off
enum : Word {
  VK_BACK = 0x08, VK_TAB = 0x09, VK_RETURN = 0x0D, VK_SHIFT = 0x10, VK_CONTROL = 0x11,
  VK_MENU = 0x12, VK_ESCAPE = 0x1B, VK_SPACE = 0x20, VK_PRIOR = 0x21, VK_NEXT = 0x22,
  VK_END = 0x23, VK_HOME = 0x24, VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27,
  VK_DOWN = 0x28, VK_INSERT = 0x2D, VK_DELETE = 0x2E, VK_NUMPAD0 = 0x60,
  VK_MULTIPLY = 0x6A, VK_ADD = 0x6B, VK_SUBTRACT = 0x6D, VK_DECIMAL = 0x6E,
  VK_DIVIDE = 0x6F, VK_F1 = 0x70, VK_F4 = 0x73, VK_F12 = 0x7B,
};
// clang-format on

// Modifier keys and mouse buttons held during an input event.
class TShiftState {
 public:
  enum Flag : std::uint8_t { ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32 };
  constexpr TShiftState() = default;
  constexpr TShiftState(Flag f) : bits_(f) {}  // NOLINT: a single flag is a set
  // True if every modifier of `s` is held.
  constexpr bool Contains(TShiftState s) const { return s.bits_ != 0 && (bits_ & s.bits_) == s.bits_; }
  constexpr TShiftState operator|(TShiftState o) const { return FromBits(bits_ | o.bits_); }
  constexpr bool operator==(const TShiftState&) const = default;
  constexpr bool Empty() const { return bits_ == 0; }

 private:
  static constexpr TShiftState FromBits(unsigned b) {
    TShiftState s;
    s.bits_ = std::uint8_t(b);
    return s;
  }
  std::uint8_t bits_ = 0;
};
constexpr TShiftState ssShift = TShiftState::ssShift, ssAlt = TShiftState::ssAlt,
                      ssCtrl = TShiftState::ssCtrl;

// The widest and highest client area a window can have: X11's coordinates
// are 16-bit, and Win32 stops there too.
constexpr int kMaxClientSide = 32767;

// Colours as the desktop stores them: 0x00BBGGRR, or a system colour with the
// top byte 0xFF and the colour's index below.
using TColor = std::int32_t;
constexpr TColor clBlack = 0x000000, clWhite = 0xFFFFFF, clRed = 0x0000FF, clWindowText = TColor(0xFF000008),
                 clBtnFace = TColor(0xFF00000F), clWindow = TColor(0xFF000005);

// A colour as a 0x00RRGGBB pixel, the layer's one pixel format.
std::uint32_t ColorToPixel(TColor c);

// Rectangles in pixels: Left, Top inclusive, Right, Bottom exclusive. Stored in
// 64 bits so that no 32-bit position or size can overflow in Right or Bottom.
struct TRect {
  std::int64_t Left = 0, Top = 0, Right = 0, Bottom = 0;
  constexpr std::int64_t Width() const { return Right - Left; }
  constexpr std::int64_t Height() const { return Bottom - Top; }
  constexpr bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
  constexpr bool operator==(const TRect&) const = default;
};

constexpr TRect Intersect(const TRect& a, const TRect& b) {
  TRect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
          std::min(a.Bottom, b.Bottom)};
  return r.IsEmpty() ? TRect{} : r;
}
constexpr TRect Union(const TRect& a, const TRect& b) {
  if (a.IsEmpty()) return b;
  if (b.IsEmpty()) return a;
  return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
          std::max(a.Bottom, b.Bottom)};
}
constexpr TRect OffsetRect(const TRect& r, std::int64_t dx, std::int64_t dy) {
  return {r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy};
}

// a * b / c with a 64-bit intermediate, rounded half away from zero, as the
// Windows function MulDiv rounds. MulDiv64 takes a wider a, |a| < 2^32 (the
// sum of two 32-bit values, a control's right edge): a * b then fits in 64
// bits for any int b.
constexpr std::int64_t MulDiv64(std::int64_t a, int b, int c) {
  const std::int64_t p = a * b;
  std::int64_t q = p / c;
  const std::int64_t r = p % c;
  if (2 * (r < 0 ? -r : r) >= (c < 0 ? -std::int64_t(c) : c)) q += ((p < 0) != (c < 0)) ? -1 : 1;
  return q;
}
// -1 when c is 0 or the result does not fit, as the Windows function does.
constexpr int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  const std::int64_t q = MulDiv64(a, b, c);
  return q > INT32_MAX || q < INT32_MIN ? -1 : int(q);
}

// Two's-complement addition of positions: a control moved past the 32-bit
// limit wraps around instead of invoking undefined behaviour.
constexpr std::int32_t AddWrapping(std::int32_t a, std::int32_t b) {
  return std::int32_t(std::uint32_t(a) + std::uint32_t(b));
}

// Names the desktop compares without regard to ASCII case: resource and
// font names.
constexpr bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

}  // namespace forms
