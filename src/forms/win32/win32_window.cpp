// A form's top-level window: its creation, its window procedure, and the
// presenting of composed pixels with SetDIBitsToDevice.
//
// Targets: 32-bit Windows and Wine. Cannot: let an exception cross the system's
// frames (USER32 has no unwind tables for it): one thrown while handling a
// message is kept and thrown again once DispatchMessage has returned.
// Depends on: USER32, GDI32.
#include <algorithm>
#include <climits>

#include "forms/errors.h"
#include "forms/win32/win32_platform.h"

namespace forms::win32 {
namespace {

DWORD StyleFor(const TWindowParams& p) {
  // The designed form, sizeable with every border icon, is WS_OVERLAPPEDWINDOW.
  DWORD style = WS_OVERLAPPED | WS_CAPTION;
  if (p.systemMenu) style |= WS_SYSMENU;
  if (p.sizeable) style |= WS_THICKFRAME;
  if (p.minimize) style |= WS_MINIMIZEBOX;
  if (p.maximize) style |= WS_MAXIMIZEBOX;
  return style;
}

TShiftState KeyboardShiftState() {
  TShiftState shift;
  if (GetKeyState(VK_SHIFT) < 0) shift = shift | ssShift;
  if (GetKeyState(VK_CONTROL) < 0) shift = shift | ssCtrl;
  if (GetKeyState(VK_MENU) < 0) shift = shift | ssAlt;
  return shift;
}

LONG ToLong(std::int64_t v) { return LONG(std::clamp<std::int64_t>(v, LONG_MIN, LONG_MAX)); }

}  // namespace

Win32Window::Win32Window(Win32Platform& platform, TForm& form, const TWindowParams& params)
    : platform_(platform), form_(form) {
  const DWORD style = StyleFor(params);
  const DWORD exStyle = params.appWindow ? WS_EX_APPWINDOW : 0;
  // The outer size whose client area is the designed one.
  RECT outer{0, 0, params.clientWidth, params.clientHeight};
  AdjustWindowRectEx(&outer, style, FALSE, exStyle);
  const std::wstring caption = Widen(params.caption);
  platform_.Register(*this, form_);
  // WM_NCCREATE sets hwnd_ and ties the handle to this object; WM_SIZE comes
  // during the call and reports the client area the system actually gave.
  CreateWindowExW(exStyle, platform_.ClassFor(params.background), caption.c_str(), style, CW_USEDEFAULT,
                  CW_USEDEFAULT, outer.right - outer.left, outer.bottom - outer.top, nullptr, nullptr,
                  platform_.Instance(), this);
  if (!hwnd_) {
    const DWORD error = GetLastError();
    platform_.Unregister(*this);
    throw EPlatformError("cannot create the window (error " + std::to_string(error) + ")");
  }
  // An error in the messages of the creation is thrown by the next dispatch.
}

Win32Window::~Win32Window() {
  platform_.Unregister(*this);
  if (!hwnd_) return;  // already destroyed by the system
  // Untied first: the messages of the destruction are not the form's.
  SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
  DestroyWindow(hwnd_);
}

void Win32Window::Show() {
  ShowWindow(hwnd_, SW_SHOWDEFAULT);  // as the program was started: normal, minimized...
  UpdateWindow(hwnd_);
  platform_.Rethrow();
}

void Win32Window::RequestPaint(const TRect& area) {
  // Inside WM_PAINT the layer paints what it has straight away; invalidating
  // now would only ask for a second, empty paint.
  if (paintDc_ || !hwnd_) return;
  // The layer's own rectangle, not the whole client area: a step of the
  // sprite repaints the strip around it, and Windows merges what overlaps.
  const RECT rc{ToLong(area.Left), ToLong(area.Top), ToLong(area.Right), ToLong(area.Bottom)};
  InvalidateRect(hwnd_, &rc, FALSE);
}

void Win32Window::Present(const TRect& area, const std::uint32_t* pixels, int stride) {
  if (area.IsEmpty() || !hwnd_) return;
  // The layer's 0x00RRGGBB words are the bytes B, G, R, X: a 32-bpp BI_RGB
  // DIB, top-down when its height is negative.
  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof bmi.bmiHeader;
  bmi.bmiHeader.biWidth = stride;
  bmi.bmiHeader.biHeight = -LONG(area.Height());
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 32;
  bmi.bmiHeader.biCompression = BI_RGB;
  HDC dc = paintDc_ ? paintDc_ : GetDC(hwnd_);
  if (!dc) return;
  SetDIBitsToDevice(dc, int(area.Left), int(area.Top), DWORD(area.Width()), DWORD(area.Height()), 0, 0, 0,
                    UINT(area.Height()), pixels, &bmi, DIB_RGB_COLORS);
  if (dc != paintDc_) ReleaseDC(hwnd_, dc);
}

void Win32Window::EndPaint() { GdiFlush(); }

bool Win32Window::DefaultKeyDown(Word key, TShiftState shift) {
  // The system's, for every key: the layer adds nothing of its own.
  if (!hwnd_) return true;
  // The message being handled, so that Alt+F4 goes on to WM_SYSCOMMAND and
  // WM_CLOSE as in any program; one made up when the key came from elsewhere.
  if (key_) {
    DefWindowProcW(hwnd_, key_->msg, key, key_->lp);
  } else if (shift.Contains(ssAlt)) {
    DefWindowProcW(hwnd_, WM_SYSKEYDOWN, key, LPARAM(1) << 29);  // bit 29: Alt is held
  } else {
    DefWindowProcW(hwnd_, WM_KEYDOWN, key, 0);
  }
  return true;
}

void Win32Window::Closed() {
  // Closing the main form ends the program now, as in any Windows program:
  // the window goes and the quit message follows. A modal loop that
  // dispatched the close (the system menu, a move or a size) ends with its
  // window; waiting for the program's own loop would wait for the user to
  // leave the menu.
  if (hwnd_) DestroyWindow(hwnd_);
  platform_.EndRun();
}

void Win32Window::OnKey(UINT msg, WPARAM wp, LPARAM lp) {
  const KeyMessage m{msg, wp, lp};
  struct Restore {
    const KeyMessage*& slot;
    const KeyMessage* old;
    ~Restore() { slot = old; }
  } restore{key_, key_};
  key_ = &m;
  InputKeyDown(form_, Word(wp), KeyboardShiftState());
}

void Win32Window::OnPaint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd_, &ps);
  struct End {
    Win32Window& w;
    PAINTSTRUCT& ps;
    ~End() {
      w.paintDc_ = nullptr;
      ::EndPaint(w.hwnd_, &ps);
    }
  } end{*this, ps};
  paintDc_ = dc;
  InputExpose(form_, {ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right, ps.rcPaint.bottom});
  InputPaint(form_);
}

LRESULT Win32Window::Dispatch(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: OnKey(msg, wp, lp); return 0;
    case WM_PAINT: OnPaint(); return 0;
    case WM_SIZE:
      // A minimized window keeps its client area; the restore reports it again.
      if (wp != SIZE_MINIMIZED) InputResize(form_, LOWORD(lp), HIWORD(lp));
      return 0;
    case WM_CLOSE:
      InputCloseRequest(form_);  // the form decides; Closed() follows if it closes
      return 0;
    case WM_NCDESTROY: {
      // Destroyed by the system, not by us: there is nothing left to show.
      SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
      const LRESULT r = DefWindowProcW(hwnd_, msg, wp, lp);
      hwnd_ = nullptr;
      InputCloseRequest(form_);
      return r;
    }
    default: return DefWindowProcW(hwnd_, msg, wp, lp);
  }
}

LRESULT CALLBACK Win32Window::WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    auto* self = static_cast<Win32Window*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
    self->hwnd_ = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!self) return DefWindowProcW(hwnd, msg, wp, lp);
  try {
    return self->Dispatch(msg, wp, lp);
  } catch (...) {
    self->platform_.Keep(std::current_exception());
    return msg == WM_NCCREATE ? TRUE : 0;
  }
}

}  // namespace forms::win32
