// The web platform: the density from devicePixelRatio, one animation frame
// per paint request, and no loop of its own (see web_platform.h).
#include "forms/web/web_platform.h"

#include <emscripten/html5.h>

#include <cmath>

#include "forms/errors.h"
#include "forms/forms.h"

namespace forms {

std::unique_ptr<TPlatform> OpenPlatform() { return std::make_unique<web::WebPlatform>(); }

}  // namespace forms

namespace forms::web {

void Guard(const std::function<void()>& work) {
  try {
    work();
  } catch (const std::exception& e) {
    TApplication::ShowException(e);
  }
}

int WebPlatform::ScreenPixelsPerInch() { return int(std::lround(96 * emscripten_get_device_pixel_ratio())); }

std::unique_ptr<TPlatformWindow> WebPlatform::OpenWindow(TForm& form, const TWindowParams& params) {
  return std::make_unique<WebWindow>(*this, form, params);
}

void WebPlatform::WaitEvents() {
  // Nothing calls this: Run returns once the form is shown (CallsBack).
  throw EPlatformError("the browser runs the event loop; it cannot be waited on");
}

void WebPlatform::RequestFrame() {
  if (frameRequested_) return;
  frameRequested_ = true;
  emscripten_request_animation_frame(OnFrame, this);
}

EM_BOOL WebPlatform::OnFrame(double, void* self) {
  auto& platform = *static_cast<WebPlatform*>(self);
  platform.frameRequested_ = false;
  Guard([&] { platform.PaintRequested(); });
  return 0;  // one frame, not a loop
}

}  // namespace forms::web
