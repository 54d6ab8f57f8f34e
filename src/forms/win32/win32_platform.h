// The Win32 backend, on USER32 and GDI32.
//
// Targets: 32-bit Windows 7 and later, and Wine, built with mingw-w64; only
// calls that Windows 7 already had.
// Cannot: follow a screen denser than 96 dpi where Windows hands it 96 (the
// process declares no DPI awareness, so Windows 8 and later stretch its
// window; Windows 7 at 120 dpi hands it the density); take mouse input (the
// game needs none).
// Depends on: USER32, GDI32 and KERNEL32 only; the icon, the manifest and the
// window descriptions are PE resources (the program's resource script).
//
// Each form is a top-level window of a class whose background brush is the
// form's colour. Paints come as WM_PAINT, which the system sends once the
// queue is empty: a burst of keys gives one paint, as on X11.
#pragma once
// The forms headers come first: <windows.h> defines VK_LEFT and friends as
// macros, which would clash with the layer's own constants of those names.
#include "forms/forms.h"
#include "forms/input.h"
#include "forms/platform.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <exception>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace forms::win32 {

class Win32Window;

class Win32Platform : public TPlatform {
 public:
  Win32Platform();
  ~Win32Platform() override;

  int ScreenPixelsPerInch() override;
  int FontTextHeight(const TFontSpec& font) override;
  std::unique_ptr<TPlatformWindow> OpenWindow(TForm& form, const TWindowParams& params) override;
  void WaitEvents() override;
  void PollEvents() override;

  HINSTANCE Instance() const { return instance_; }
  // The window class for a background colour, registered on first use.
  const wchar_t* ClassFor(std::uint32_t background);
  // An exception thrown inside the window procedure, kept until the system's
  // frames are left, then thrown again.
  void Keep(std::exception_ptr e) {
    if (!pending_) pending_ = std::move(e);
  }
  void Rethrow() {
    if (pending_) std::rethrow_exception(std::exchange(pending_, nullptr));
  }
  // The main form has closed: the run ends, and what is still queued is left alone.
  void EndRun();

 private:
  void Drain();
  void Quit();

  HINSTANCE instance_;
  struct WindowClass {
    std::wstring name;
    HBRUSH brush;
  };
  std::map<std::uint32_t, WindowClass> classes_;
  std::exception_ptr pending_;
  bool ended_ = false;
};

class Win32Window : public TPlatformWindow {
 public:
  Win32Window(Win32Platform& platform, TForm& form, const TWindowParams& params);
  ~Win32Window() override;
  void Show() override;
  void RequestPaint(const TRect& area) override;
  void Present(const TRect& area, const std::uint32_t* pixels, int stride) override;
  void EndPaint() override;
  bool DefaultKeyDown(Word key, TShiftState shift) override;
  void Closed() override;

 private:
  friend class Win32Platform;  // registers WindowProc with the window class
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  LRESULT Dispatch(UINT msg, WPARAM wp, LPARAM lp);
  void OnKey(UINT msg, WPARAM wp, LPARAM lp);
  void OnPaint();

  Win32Platform& platform_;
  TForm& form_;
  HWND hwnd_ = nullptr;
  HDC paintDc_ = nullptr;  // set while WM_PAINT is being handled
  // The key message being handled, for the system's default processing.
  struct KeyMessage {
    UINT msg;
    WPARAM wp;
    LPARAM lp;
  };
  const KeyMessage* key_ = nullptr;
};

// UTF-8 to UTF-16, as the wide Win32 functions take text.
std::wstring Widen(std::string_view utf8);

}  // namespace forms::win32
