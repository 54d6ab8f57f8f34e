// The headless backend: windows are framebuffers in memory, events come from
// a queue that tests fill. It follows the same rules as a real backend (events
// dispatched in order, one paint once the queue is drained), so that tests
// drive the real forms and read back the pixels a screen would show.
//
// Targets: unit tests. Cannot: show anything, or block for input (waiting on
// an empty queue is an error, since nothing could ever arrive).
// Depends on: the forms layer, and the carried font metrics for the text
// height where a test sets none.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "forms/platform.h"

namespace forms {

class TApplication;
class THeadlessPlatform;

class THeadlessWindow : public TPlatformWindow {
 public:
  THeadlessWindow(THeadlessPlatform& platform, TForm& form, const TWindowParams& params);
  ~THeadlessWindow() override;
  void Show() override { shown_ = true; }
  void RequestPaint(const TRect& area) override;
  void Present(const TRect& area, const std::uint32_t* pixels, int stride) override;
  void EndPaint() override { ++paints_; }
  bool DefaultKeyDown(Word key, TShiftState shift) override;
  void Closed() override { closed_ = true; }

  TForm& Form() const { return form_; }
  const TWindowParams& Params() const { return params_; }
  bool Shown() const { return shown_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  // The pixel at client x, y (0x00RRGGBB); 0 where nothing was ever painted
  // (the window's background where the platform fills exposed areas).
  std::uint32_t Pixel(int x, int y) const { return pixels_[std::size_t(y) * width_ + x]; }
  int Paints() const { return paints_; }
  // The areas presented since the last call, in order.
  std::vector<TRect> TakePresented();
  // The areas the layer asked to be painted since the last call, in order.
  std::vector<TRect> TakeRequested();
  // The form, as the main form, has closed and ended the run.
  bool WasClosed() const { return closed_; }
  // The keys handed to the system's own default processing, where it has one.
  const std::vector<Word>& SystemKeys() const { return systemKeys_; }

 private:
  friend class THeadlessPlatform;
  THeadlessPlatform& platform_;
  TForm& form_;
  TWindowParams params_;
  int width_, height_;
  std::vector<std::uint32_t> pixels_;
  std::vector<TRect> presented_, requested_;
  std::vector<Word> systemKeys_;
  bool shown_ = false, closed_ = false;
  int paints_ = 0;
};

class THeadlessPlatform : public TPlatform {
 public:
  int ScreenPixelsPerInch() override { return ppi_; }
  int FontTextHeight(const TFontSpec& font) override;
  std::unique_ptr<TPlatformWindow> OpenWindow(TForm& form, const TWindowParams& params) override;
  void WaitEvents() override;
  void PollEvents() override;

  void SetPixelsPerInch(int ppi) { ppi_ = ppi; }
  // Exposed areas are first filled with the window's background and said to
  // be, as an X server does; otherwise they are left as they were.
  void SetFillsBackground(bool fills) { fillsBackground_ = fills; }
  // Replaces the carried font metrics, e.g. to force a text height.
  void SetTextHeight(std::function<int(const TFontSpec&)> measure) { measure_ = std::move(measure); }
  // The system has default processing of its own for keys (as Win32's
  // DefWindowProc, which closes on Alt+F4 itself): it takes every key the
  // form leaves, and does nothing with it.
  void SetSystemDefaults(bool own) { systemDefaults_ = own; }
  bool SystemDefaults() const { return systemDefaults_; }

  // Events, queued as the system would deliver them to the window.
  void KeyDown(THeadlessWindow& w, Word key, TShiftState shift = {});
  void Resize(THeadlessWindow& w, int clientWidth, int clientHeight);
  void CloseBox(THeadlessWindow& w);
  std::size_t Pending() const { return queue_.size(); }

  // The window of the form most recently shown.
  THeadlessWindow* LastWindow() const {
    return Windows().empty() ? nullptr : static_cast<THeadlessWindow*>(Windows().back().window);
  }

  // The headless platform of `app`, opened if it is not yet.
  static THeadlessPlatform& Of(TApplication& app);

 private:
  void Dispatch();
  void Expose(THeadlessWindow& w, const TRect& area);
  int ppi_ = 96;
  bool fillsBackground_ = false, systemDefaults_ = false;
  std::function<int(const TFontSpec&)> measure_;
  std::deque<std::function<void()>> queue_;
};

}  // namespace forms
