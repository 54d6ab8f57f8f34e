// The one internal interface that every backend fills in (x11/, wayland/,
// win32/, headless/). A backend translates its system's events and hands them to the
// input layer (input.h); it never calls a form's event handlers itself.
#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "forms/types.h"

namespace forms {

class TForm;

// What a backend needs to create a form's window.
struct TWindowParams {
  std::string caption;      // UTF-8
  int clientWidth = 0, clientHeight = 0;
  std::uint32_t background = 0xFFFFFF;  // 0x00RRGGBB
  bool sizeable = true;     // a resizable frame with a title bar
  bool systemMenu = true, minimize = true, maximize = true;
  bool appWindow = false;   // owns the taskbar button
};

struct TFontSpec {
  std::string name;
  int pixelHeight = 0;  // character height (em size) in pixels
};

class TPlatformWindow {
 public:
  virtual ~TPlatformWindow() = default;
  virtual void Show() = 0;
  // The form has invalid areas: arrange for InputPaint once events are drained.
  virtual void RequestPaint() = 0;
  // Where a band of a paint may be composed in place: the window's own pixels
  // for `band`'s top-left, rows `stride` apart. nullptr: the form composes it
  // in a buffer of its own. Either way the band is then presented.
  virtual std::uint32_t* BandTarget(const TRect& /*band*/, int& /*stride*/) { return nullptr; }
  // One band of composed pixels, client coordinates within the client area.
  virtual void Present(const TRect& area, const std::uint32_t* pixels, int stride) = 0;
  // The end of one paint: push what was presented to the screen.
  virtual void EndPaint() = 0;
  // Called once, after the first paint has been pushed: start-up work that
  // need not delay the first frame (a large icon, say) goes here.
  virtual void AfterFirstFrame() {}
  // The system's default processing of a key-down that the form did not take.
  virtual void DefaultKeyDown(Word key, TShiftState shift) = 0;
};

class TPlatform {
 public:
  virtual ~TPlatform() = default;
  virtual int ScreenPixelsPerInch() = 0;
  // Ascent plus descent, in pixels, of `font`; 0 if it cannot be measured.
  virtual int FontTextHeight(const TFontSpec& font) = 0;
  virtual std::unique_ptr<TPlatformWindow> OpenWindow(TForm& form, const TWindowParams& params) = 0;
  // Blocks until events arrive, dispatches all that are pending, then paints.
  virtual void WaitEvents() = 0;
  // Dispatches what is pending and paints, without blocking.
  virtual void PollEvents() = 0;
};

// What each platform folder defines besides its backends (linux/, win32/).
//
// Connects to the windowing system of the backend linked into the program.
// Throws EPlatformError.
std::unique_ptr<TPlatform> OpenPlatform();
// The bytes of a resource the program carries (the window descriptions, the
// application icon), by name, case-insensitive as Windows names are: arrays
// compiled in on Linux (embedded/resources.cpp), PE resources on Windows.
// Throws EResNotFound.
std::span<const std::uint8_t> LoadResourceBytes(std::string_view name);
// The same, or an empty span if the program does not carry it.
std::span<const std::uint8_t> FindResourceBytes(std::string_view name);

}  // namespace forms
