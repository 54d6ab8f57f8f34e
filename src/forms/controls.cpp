// TControl bounds and parent, TImage painting, and their property tables.
#include "forms/controls.h"

#include <limits>

#include "forms/errors.h"
#include "forms/forms.h"
#include "forms/streaming.h"

namespace forms {
namespace {

// The limits are 64-bit like the parsed integers, so a value can be compared with them before it
// is narrowed to 32 bits.
constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();

// The cast relies on this table being reached through TControl's Meta, so `c` is a control. Min is
// 0 for sizes, while positions may be negative.
template <void (TControl::*Set)(std::int32_t), std::int64_t Min>
void AssignInt(TComponent& c, const TValue& v, TComponent&) {
  (static_cast<TControl&>(c).*Set)(IntegerValue(v, Min, kMax));
}

const TPropertyInfo kControlProperties[] = {
    {"Left", &AssignInt<&TControl::SetLeft, kMin>},
    {"Top", &AssignInt<&TControl::SetTop, kMin>},
    {"Width", &AssignInt<&TControl::SetWidth, 0>},
    {"Height", &AssignInt<&TControl::SetHeight, 0>},
};

// The parser puts the graphic class name in `text` and the decoded data in `bytes`; braces without
// a class name leave `text` empty and are refused here.
void AssignPicture(TComponent& c, const TValue& v, TComponent&) {
  if (v.kind != TValue::Kind::Binary || v.text.empty())
    throw EDescriptionError("expected a graphic class followed by {binary data}");
  static_cast<TImage&>(c).Picture().LoadFromData(v.text, v.bytes);
}

const TPropertyInfo kImageProperties[] = {
    {"Picture", &AssignPicture},
};

}  // namespace

// The derived parts are already destroyed when the form is told to drop the control.
TControl::~TControl() { SetParent(nullptr); }

const TClassInfo TControl::Meta{"TControl", &TComponent::Meta, kControlProperties};

// The sums are 64-bit because they can pass the 32-bit range: left 2147483647 with width 10 gives
// right 2147483657.
TRect TControl::BoundsRect() const {
  return {left_, top_, std::int64_t(left_) + width_, std::int64_t(top_) + height_};
}

void TControl::SetBounds(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height) {
  if (left == left_ && top == top_ && width == width_ && height == height_) return;
  // The old rectangle must be taken before the fields change, or the area the control left would
  // not be repainted.
  const TRect old = BoundsRect();
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  if (parent_ && visible_) {
    parent_->InvalidateRect(old);
    parent_->InvalidateRect(BoundsRect());
  }
}

void TControl::SetParent(TForm* parent) {
  if (parent == parent_) return;
  // The old form removes the control while parent_ still names it; the new form inserts it once
  // parent_ is already set.
  if (parent_) parent_->RemoveControl(*this);
  parent_ = parent;
  if (parent_) parent_->InsertControl(*this);
}

TImage::TImage(TComponent* owner) : TGraphicControl(owner), picture_(new TPicture) {}

const TClassInfo TImage::Meta{"TImage", &TControl::Meta, kImageProperties};

// A picture without a graphic draws nothing.
void TImage::Paint(TCanvas& canvas) {
  // Stretch, Proportional and Center are off: the picture keeps its own size
  // at the control's top-left corner, and the control's bounds clip it.
  if (TGraphic* g = picture_->Graphic()) g->Draw(canvas, TRect{0, 0, g->Width(), g->Height()});
}

}  // namespace forms
