// Controls: TControl (a rectangle on a form), and TImage, the picture control.
#pragma once
#include <cstdint>
#include <memory>

#include "forms/classes.h"
#include "forms/graphics.h"

namespace forms {

class TForm;

class TControl : public TComponent {
 public:
  explicit TControl(TComponent* owner) : TComponent(owner) {}
  ~TControl() override;

  std::int32_t Left() const { return left_; }
  std::int32_t Top() const { return top_; }
  std::int32_t Width() const { return width_; }
  std::int32_t Height() const { return height_; }
  void SetLeft(std::int32_t v) { SetBounds(v, top_, width_, height_); }
  void SetTop(std::int32_t v) { SetBounds(left_, v, width_, height_); }
  void SetWidth(std::int32_t v) { SetBounds(left_, top_, v, height_); }
  void SetHeight(std::int32_t v) { SetBounds(left_, top_, width_, v); }
  // Moves and sizes the control; the area it left and the area it now covers
  // are repainted. Assigning the current bounds changes nothing.
  void SetBounds(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height);
  TRect BoundsRect() const;

  void SetParent(TForm* parent);
  bool Visible() const { return visible_; }

  // Only windowed controls take the keyboard focus; no control here is one.
  virtual bool CanFocus() const { return false; }
  // Paints the control; the canvas origin is the control's top-left corner and
  // its clip lies within the control.
  virtual void Paint(TCanvas& canvas) = 0;

  static const TClassInfo Meta;
  const TClassInfo& ClassInfo() const override { return Meta; }

 private:
  std::int32_t left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  bool visible_ = true;
  TForm* parent_ = nullptr;
};

// A control without a window of its own: drawn by its form, never focused.
class TGraphicControl : public TControl {
 public:
  using TControl::TControl;
};

class TImage : public TGraphicControl {
 public:
  explicit TImage(TComponent* owner);
  TPicture& Picture() { return *picture_; }
  void Paint(TCanvas& canvas) override;
  static const TClassInfo Meta;
  const TClassInfo& ClassInfo() const override { return Meta; }

 private:
  std::unique_ptr<TPicture> picture_;
};

}  // namespace forms
