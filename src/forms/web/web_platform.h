// The web backend: the form's window is a canvas in the page, keys come from
// the browser's keydown events and each paint request is one animation frame.
//
// Targets: WebAssembly in a browser (Debian's emscripten; Chromium in the
// tests). Cannot: block for events (the browser runs the loop and calls back,
// so Run shows the form and returns), size the window (the canvas is the
// client area the layout makes), close the tab, or frame the canvas at all
// (the page has no title bar of its own: the caption is the page's title).
// Depends on: emscripten's html5.h, and web_canvas.js for the canvas.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <emscripten/em_types.h>

#include "forms/platform.h"

struct EmscriptenKeyboardEvent;

namespace forms::web {

class WebWindow;

// Runs the work of one browser callback. An error that reaches it goes to
// the console as the desktop's loop prints it on stderr; the page lives on.
void Guard(const std::function<void()>& work);

class WebPlatform : public TPlatform {
 public:
  int ScreenPixelsPerInch() override;
  std::unique_ptr<TPlatformWindow> OpenWindow(TForm& form, const TWindowParams& params) override;
  void WaitEvents() override;
  void PollEvents() override {}
  bool CallsBack() const override { return true; }

  // One animation frame, asked for once however many paints are requested
  // before it comes.
  void RequestFrame();

 private:
  // EM_BOOL: int in emscripten 3.1.6 (Debian 12), bool in 3.1.69 (Debian 13).
  static EM_BOOL OnFrame(double time, void* self);
  bool frameRequested_ = false;
};

class WebWindow : public TPlatformWindow {
 public:
  WebWindow(WebPlatform& platform, TForm& form, const TWindowParams& params);
  ~WebWindow() override;
  void Show() override;
  void RequestPaint(const TRect& area) override;
  void Present(const TRect& area, const std::uint32_t* pixels, int stride) override;
  void EndPaint() override;
  // The browser's own default processing does the rest (Ctrl+W, Alt+F4...).
  bool DefaultKeyDown(Word, TShiftState) override { return true; }

  // Browser events, run as the input layer's calls.
  bool KeyDown(const EmscriptenKeyboardEvent& e);
  void DensityChanged();

 private:
  void SizeCanvas();

  WebPlatform& platform_;
  TForm& form_;
  int width_, height_;
  std::vector<std::uint32_t> rgba_;  // the canvas's pixels, as ImageData takes them
  TRect dirty_;                      // what was presented since the last EndPaint
};

}  // namespace forms::web
