// The Win32 platform: window classes, the screen's density, font metrics and
// the message loop.
//
// Targets: 32-bit Windows and Wine. Cannot: measure fonts other than through
// GDI's own matching (a missing face is substituted as GDI chooses).
// Depends on: USER32, GDI32, KERNEL32.
#include "forms/win32/win32_platform.h"

#include <algorithm>

#include "forms/errors.h"

namespace forms::win32 {

namespace {
constexpr int kLargestIcon = 256;  // the side of the icon's largest image
}  // namespace

std::wstring Widen(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
  if (n <= 0) return {};
  std::wstring out(std::size_t(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), out.data(), n);
  return out;
}

Win32Platform::Win32Platform() : instance_(GetModuleHandleW(nullptr)) {}

Win32Platform::~Win32Platform() {
  // Windows outlive nothing here: the forms, which own them, are freed first.
  for (auto& [colour, cls] : classes_) {
    UnregisterClassW(cls.name.c_str(), instance_);
    DeleteObject(cls.brush);
  }
}

const wchar_t* Win32Platform::ClassFor(std::uint32_t background) {
  if (auto it = classes_.find(background); it != classes_.end()) return it->second.name.c_str();
  std::wstring name = Widen(ProgramIdentity().className) + L"Form";
  for (int shift = 20; shift >= 0; shift -= 4) name += L"0123456789ABCDEF"[(background >> shift) & 0xF];
  // 0x00RRGGBB to the system's COLORREF, 0x00BBGGRR.
  const COLORREF colour = RGB((background >> 16) & 0xFF, (background >> 8) & 0xFF, background & 0xFF);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = &Win32Window::WindowProc;
  wc.hInstance = instance_;
  // At the system's sizes, but never larger than the icon's largest image:
  // at an absurd density the system's icon size is thousands of pixels, and
  // an icon that large is more than a window system takes (Wine's X driver
  // ends the program on the X server's BadLength).
  auto icon = [this](int metricX, int metricY) {
    return static_cast<HICON>(LoadImageW(instance_, L"MAINICON", IMAGE_ICON,
                                         std::min(GetSystemMetrics(metricX), kLargestIcon),
                                         std::min(GetSystemMetrics(metricY), kLargestIcon), LR_DEFAULTCOLOR));
  };
  wc.hIcon = icon(SM_CXICON, SM_CYICON);
  wc.hIconSm = icon(SM_CXSMICON, SM_CYSMICON);
  wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  wc.hbrBackground = CreateSolidBrush(colour);
  wc.lpszClassName = name.c_str();
  if (!RegisterClassExW(&wc)) {
    DeleteObject(wc.hbrBackground);
    throw EPlatformError("cannot register the window class (error " + std::to_string(GetLastError()) + ")");
  }
  auto& cls = classes_[background];
  cls = {name, wc.hbrBackground};
  return cls.name.c_str();
}

int Win32Platform::ScreenPixelsPerInch() {
  HDC screen = GetDC(nullptr);
  const int ppi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen) ReleaseDC(nullptr, screen);
  return ppi > 0 ? ppi : 96;
}

int Win32Platform::FontTextHeight(const TFontSpec& font) {
  std::wstring face = Widen(font.name);
  if (face.size() >= LF_FACESIZE) face.resize(LF_FACESIZE - 1);  // GDI's limit on face names
  HFONT f = CreateFontW(-font.pixelHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                        OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                        face.c_str());
  if (!f) return 0;
  int height = 0;
  if (HDC screen = GetDC(nullptr)) {
    HGDIOBJ old = SelectObject(screen, f);
    TEXTMETRICW tm{};
    if (GetTextMetricsW(screen, &tm)) height = int(tm.tmHeight);
    SelectObject(screen, old);
    ReleaseDC(nullptr, screen);
  }
  DeleteObject(f);
  return height;
}

std::unique_ptr<TPlatformWindow> Win32Platform::OpenWindow(TForm& form, const TWindowParams& params) {
  return std::make_unique<Win32Window>(*this, form, params);
}

void Win32Platform::Quit() {
  // The system asked the program to end: every form is asked to close, and
  // closing the main form ends the application's loop.
  const std::vector<TOpenWindow> windows = Windows();
  for (const TOpenWindow& w : windows) InputCloseRequest(*w.form);
}

void Win32Platform::EndRun() {
  ended_ = true;
  PostQuitMessage(0);
}

void Win32Platform::Drain() {
  // WM_PAINT comes out of the queue last, once nothing else is pending, so
  // the paint follows the whole burst. Once the main form has closed the
  // rest of the queue is left alone: the program is ending.
  MSG msg;
  while (!ended_ && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      Quit();
      return;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
    Rethrow();
  }
}

void Win32Platform::WaitEvents() {
  MSG msg;
  const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
  if (got == -1) throw EPlatformError("GetMessage failed (error " + std::to_string(GetLastError()) + ")");
  if (got == 0) {
    Quit();
    return;
  }
  TranslateMessage(&msg);
  DispatchMessageW(&msg);
  Rethrow();
  Drain();
}

void Win32Platform::PollEvents() { Drain(); }

}  // namespace forms::win32

namespace forms {
std::unique_ptr<TPlatform> OpenPlatform() { return std::make_unique<win32::Win32Platform>(); }
}  // namespace forms
