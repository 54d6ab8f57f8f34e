// The web window: a canvas backed by exactly the client area's device
// pixels and shown at that size over devicePixelRatio in CSS pixels, so the
// browser shows every pixel as it was composed.
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <array>
#include <string_view>

#include "forms/forms.h"
#include "forms/input.h"
#include "forms/web/web_platform.h"

// The canvas's side in the page (web_canvas.js).
extern "C" {
void web_open_canvas(const char* caption, void* window);
void web_size_canvas(int width, int height);
void web_put_pixels(const void* rgba, int width, int height, int x, int y, int w, int h);
void web_close_canvas();
}

extern "C" EMSCRIPTEN_KEEPALIVE void web_density_changed(void* window) {
  static_cast<forms::web::WebWindow*>(window)->DensityChanged();
}

namespace forms::web {

namespace {

// The keys whose browser default belongs to the page rather than to the
// browser: they scroll it. In a desktop window that has the focus they do
// nothing but what the form does with them, and so here.
// clang-format off
struct TDomKey { std::string_view key; Word vk; };
constexpr std::array<TDomKey, 4> kWindowKeys = {{
  {"ArrowLeft", VK_LEFT}, {"ArrowUp", VK_UP}, {"ArrowRight", VK_RIGHT}, {"ArrowDown", VK_DOWN},
}};
// clang-format on

EM_BOOL OnKeyDown(int, const EmscriptenKeyboardEvent* e, void* window) {  // as OnFrame
  return static_cast<WebWindow*>(window)->KeyDown(*e);
}

}  // namespace

WebWindow::WebWindow(WebPlatform& platform, TForm& form, const TWindowParams& params)
    : platform_(platform), form_(form), width_(params.clientWidth), height_(params.clientHeight) {
  platform_.Register(*this, form_);
  web_open_canvas(params.caption.c_str(), this);
  SizeCanvas();
  emscripten_set_keydown_callback("#client-area", this, false, OnKeyDown);
}

WebWindow::~WebWindow() {
  emscripten_set_keydown_callback("#client-area", nullptr, false, nullptr);
  web_close_canvas();
  platform_.Unregister(*this);
}

void WebWindow::Show() { InputExpose(form_, {0, 0, width_, height_}); }

void WebWindow::SizeCanvas() {
  rgba_.assign(std::size_t(width_) * height_, 0);
  web_size_canvas(width_, height_);
}

void WebWindow::RequestPaint(const TRect& area) {
  TPlatformWindow::RequestPaint(area);
  platform_.RequestFrame();
}

void WebWindow::Present(const TRect& area, const std::uint32_t* pixels, int stride) {
  const TRect band = Intersect(area, {0, 0, width_, height_});
  for (std::int64_t y = band.Top; y < band.Bottom; ++y) {
    const std::uint32_t* from = pixels + (y - area.Top) * stride + (band.Left - area.Left);
    std::uint32_t* to = &rgba_[std::size_t(y * width_ + band.Left)];
    for (std::int64_t x = 0; x < band.Width(); ++x) {
      // 0x00RRGGBB to the bytes R, G, B, 255.
      const std::uint32_t p = from[x];
      to[x] = 0xFF000000u | (p & 0xFFu) << 16 | (p & 0xFF00u) | (p >> 16 & 0xFFu);
    }
  }
  dirty_ = Union(dirty_, band);
}

void WebWindow::EndPaint() {
  if (dirty_.IsEmpty()) return;
  web_put_pixels(rgba_.data(), width_, height_, int(dirty_.Left), int(dirty_.Top), int(dirty_.Width()),
                 int(dirty_.Height()));
  dirty_ = {};
}

bool WebWindow::KeyDown(const EmscriptenKeyboardEvent& e) {
  TShiftState shift;
  if (e.shiftKey) shift = shift | ssShift;
  if (e.ctrlKey) shift = shift | ssCtrl;
  if (e.altKey) shift = shift | ssAlt;
  for (const TDomKey& k : kWindowKeys)
    if (k.key == e.key) {
      Guard([&] { InputKeyDown(form_, k.vk, shift); });
      return true;  // the page does not scroll
    }
  // Every other key as its legacy code, which is the virtual-key code, and
  // then the browser's own meaning.
  Guard([&] { InputKeyDown(form_, Word(e.keyCode), shift); });
  return false;
}

void WebWindow::DensityChanged() {
  Guard([&] {
    InputDensity(form_, platform_.ScreenPixelsPerInch());
    width_ = form_.ClientWidth;
    height_ = form_.ClientHeight;
    SizeCanvas();  // InputDensity has asked for the whole new area's paint
  });
}

}  // namespace forms::web
