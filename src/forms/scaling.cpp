// The layout scaling rule, applied to a form once its description is read.
#include "forms/scaling.h"

#include <algorithm>

#include "forms/forms.h"

namespace forms {

// Scales a form's font, client area and controls from its design density to a given one. The first
// pass stores the unscaled layout in design_, and a later pass puts that back before scaling, so
// rounding does not build up from pass to pass. The font goes first, because its text height as
// the platform measures it gives the ratio for the rest.
int ScaleFontHeight(int height, int screenPpi, int designPpi) {
  return screenPpi == designPpi ? height : MulDiv(height, screenPpi, designPpi);
}

TBounds ScaleBounds(const TBounds& b, int m, int d) {
  // Edges are formed and scaled in 64 bits: left + width may pass the 32-bit
  // range. What still does not fit is clamped, never wrapped.
  auto clamp = [](std::int64_t v) { return int(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX)); };
  const std::int64_t left = MulDiv64(b.left, m, d), top = MulDiv64(b.top, m, d);
  // With m / d = 3 / 2, left 3 and width 5 give edges 5 and 12, so width 7; scaling the width
  // alone would give 8 and overlap a neighbour that starts at 12.
  const std::int64_t right = MulDiv64(std::int64_t(b.left) + b.width, m, d);
  const std::int64_t bottom = MulDiv64(std::int64_t(b.top) + b.height, m, d);
  return {clamp(left), clamp(top), clamp(std::max<std::int64_t>(0, right - left)),
          clamp(std::max<std::int64_t>(0, bottom - top))};
}

void ScaleForm(TForm& form, TPlatform& platform) {
  ScaleForm(form, platform, platform.ScreenPixelsPerInch());
}

void ScaleForm(TForm& form, TPlatform& platform, int ppi) {
  if (!form.Scaled || form.TextHeight <= 0) return;
  if (!form.design_) {
    TForm::TDesign design{form.Font.Height, form.ClientWidth, form.ClientHeight, {}};
    for (TControl* c : form.Controls())
      design.bounds.push_back({c->Left(), c->Top(), c->Width(), c->Height()});
    form.design_ = std::move(design);
  } else {
    const TForm::TDesign& design = *form.design_;
    form.Font.Height = design.fontHeight;
    form.ClientWidth = design.clientWidth;
    form.ClientHeight = design.clientHeight;
    for (std::size_t i = 0; i < form.Controls().size() && i < design.bounds.size(); ++i) {
      const auto& b = design.bounds[i];
      form.Controls()[i]->SetBounds(b[0], b[1], b[2], b[3]);
    }
  }
  form.Font.Height = ScaleFontHeight(form.Font.Height, ppi, form.PixelsPerInch);
  // Only the measurement drops the sign: -11 taken from 96 to 144 is stored as -17 and measured as
  // 17.
  const int pixelHeight = form.Font.Height < 0 ? -form.Font.Height : form.Font.Height;
  const int m = platform.FontTextHeight({form.Font.Name, pixelHeight});
  const int d = form.TextHeight;
  // The font keeps its new height here, while the layout stays as designed.
  if (m <= 0 || m == d) return;
  form.ClientWidth = std::clamp(MulDiv(form.ClientWidth, m, d), 0, kMaxClientSide);
  form.ClientHeight = std::clamp(MulDiv(form.ClientHeight, m, d), 0, kMaxClientSide);
  for (TControl* c : form.Controls()) {
    const TBounds s = ScaleBounds({c->Left(), c->Top(), c->Width(), c->Height()}, m, d);
    c->SetBounds(s.left, s.top, s.width, s.height);
  }
}

}  // namespace forms
