// The headless backend: queued events, in-memory framebuffers (see headless.h).
#include "forms/headless/headless.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "forms/errors.h"
#include "forms/forms.h"
#include "forms/input.h"

namespace forms {

THeadlessWindow::THeadlessWindow(THeadlessPlatform& platform, TForm& form, const TWindowParams& params)
    : platform_(platform),
      form_(form),
      params_(params),
      width_(params.clientWidth),
      height_(params.clientHeight),
      pixels_(std::size_t(width_) * height_, 0) {
  platform_.Register(*this, form_);
}

THeadlessWindow::~THeadlessWindow() { platform_.Unregister(*this); }

// `pixels` points at the area's top-left pixel and `stride` counts pixels, not bytes. For area
// {10, 5, 20, 8}, row 6 is read from pixels + stride and 40 bytes go to index 6 * width_ + 10.
void THeadlessWindow::Present(const TRect& area, const std::uint32_t* pixels, int stride) {
  // Checked before anything is recorded or copied, since the copy itself has no bounds check.
  if (area.Left < 0 || area.Top < 0 || area.Right > width_ || area.Bottom > height_)
    throw EFormsError("headless: a paint reached outside the client area");
  presented_.push_back(area);
  for (std::int64_t y = area.Top; y < area.Bottom; ++y)
    std::memcpy(&pixels_[std::size_t(y) * width_ + std::size_t(area.Left)], pixels + (y - area.Top) * stride,
                std::size_t(area.Width()) * 4);
}

std::vector<TRect> THeadlessWindow::TakePresented() { return std::exchange(presented_, {}); }
std::vector<TRect> THeadlessWindow::TakeRequested() { return std::exchange(requested_, {}); }

void THeadlessWindow::RequestPaint(const TRect& area) {
  requested_.push_back(area);
  TPlatformWindow::RequestPaint(area);
}

// Returning true ends the key's handling in InputKeyDown, so Alt+F4 then closes nothing; returning
// false lets it become a close request.
bool THeadlessWindow::DefaultKeyDown(Word key, TShiftState) {
  if (!platform_.SystemDefaults()) return false;
  systemKeys_.push_back(key);
  return true;
}

THeadlessPlatform& THeadlessPlatform::Of(TApplication& app) {
  // The cast is to a reference, so an application running on another backend gets std::bad_cast.
  return dynamic_cast<THeadlessPlatform&>(app.Platform());
}

int THeadlessPlatform::FontTextHeight(const TFontSpec& font) {
  return measure_ ? measure_(font) : TPlatform::FontTextHeight(font);
}

std::unique_ptr<TPlatformWindow> THeadlessPlatform::OpenWindow(TForm& form, const TWindowParams& p) {
  auto w = std::make_unique<THeadlessWindow>(*this, form, p);
  // A new window is exposed whole, as a real one is when it is mapped.
  THeadlessWindow* raw = w.get();
  // Queued, not run here: the form stores its window only after this function returns, and
  // InvalidateRect ignores a form without one. The window must still exist when the event runs.
  queue_.push_back([this, raw] { Expose(*raw, {0, 0, raw->width_, raw->height_}); });
  return w;
}

void THeadlessPlatform::Expose(THeadlessWindow& w, const TRect& area) {
  if (fillsBackground_)
    for (std::int64_t y = area.Top; y < area.Bottom; ++y)
      std::fill_n(&w.pixels_[std::size_t(y * w.width_ + area.Left)], std::size_t(area.Width()),
                  w.params_.background);
  InputExpose(w.form_, area, fillsBackground_);
}

void THeadlessPlatform::KeyDown(THeadlessWindow& w, Word key, TShiftState shift) {
  queue_.push_back([&w, key, shift] { InputKeyDown(w.form_, key, shift); });
}

void THeadlessPlatform::Resize(THeadlessWindow& w, int cw, int ch) {
  queue_.push_back([this, &w, cw, ch] {
    // Rows change length with the width, so the kept part is copied row by row; new pixels start
    // at 0.
    std::vector<std::uint32_t> grown(std::size_t(cw) * ch, 0);
    for (int y = 0; y < std::min(ch, w.height_); ++y)
      std::memcpy(&grown[std::size_t(y) * cw], &w.pixels_[std::size_t(y) * w.width_],
                  std::size_t(std::min(cw, w.width_)) * 4);
    const int oldW = w.width_, oldH = w.height_;
    w.pixels_ = std::move(grown);
    w.width_ = cw;
    w.height_ = ch;
    // The form must learn its new size before the exposes, because InvalidateRect clips to it.
    InputResize(w.form_, cw, ch);
    // What the larger window uncovers is exposed, as a real server does.
    if (cw > oldW) Expose(w, {oldW, 0, cw, ch});
    // Stops at the old width, as the right strip already covers the corner: 100x80 grown to 120x90
    // exposes {100, 0, 120, 90}, then {0, 80, 100, 90}.
    if (ch > oldH) Expose(w, {0, oldH, std::min(cw, oldW), ch});
  });
}

void THeadlessPlatform::CloseBox(THeadlessWindow& w) {
  queue_.push_back([&w] { InputCloseRequest(w.form_); });
}

void THeadlessPlatform::Dispatch() {
  while (!queue_.empty()) {
    // Taken off the queue before it runs, so an event may queue more, and one that throws is not
    // run again.
    auto event = std::move(queue_.front());
    queue_.pop_front();
    event();
  }
  // Reached only once the queue is empty, so several invalidations share one paint.
  PaintRequested();
}

void THeadlessPlatform::WaitEvents() {
  if (queue_.empty()) throw EFormsError("headless: waiting for events that can never arrive");
  Dispatch();
}

void THeadlessPlatform::PollEvents() { Dispatch(); }

std::unique_ptr<TPlatform> OpenPlatform() { return std::make_unique<THeadlessPlatform>(); }

}  // namespace forms
