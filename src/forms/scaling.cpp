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
  const int d = form.TextHeight;
  const bool first = !form.design_;
  if (first) {
    TForm::TDesign design{form.Font.Height, form.ClientWidth, form.ClientHeight, {}, d};
    for (TControl* c : form.Controls()) {
      const std::array<int, 4> b{c->Left(), c->Top(), c->Width(), c->Height()};
      design.places.push_back({b, d, b});
    }
    form.design_ = std::move(design);
  }
  TForm::TDesign& design = *form.design_;
  form.Font.Height = ScaleFontHeight(design.fontHeight, ppi, form.PixelsPerInch);
  const int pixelHeight = form.Font.Height < 0 ? -form.Font.Height : form.Font.Height;
  int m = platform.FontTextHeight({form.Font.Name, pixelHeight});
  if (m <= 0) m = d;  // no measure: the layout as designed
  form.ClientWidth =
      m == d ? design.clientWidth : std::clamp(MulDiv(design.clientWidth, m, d), 0, kMaxClientSide);
  form.ClientHeight =
      m == d ? design.clientHeight : std::clamp(MulDiv(design.clientHeight, m, d), 0, kMaxClientSide);
  for (std::size_t i = 0; i < form.Controls().size() && i < design.places.size(); ++i) {
    TControl* c = form.Controls()[i];
    TForm::TDesign::TPlace& p = design.places[i];
    // Moved since the last scaling: scaled from where it stands. Otherwise
    // from where it was, so that going back to a density gives back its place.
    const std::array<int, 4> now{c->Left(), c->Top(), c->Width(), c->Height()};
    if (!first && now != p.made) p = {now, design.m, now};
    const TBounds s = p.m == m ? TBounds{p.from[0], p.from[1], p.from[2], p.from[3]}
                               : ScaleBounds({p.from[0], p.from[1], p.from[2], p.from[3]}, m, p.m);
    p.made = {s.left, s.top, s.width, s.height};
    c->SetBounds(s.left, s.top, s.width, s.height);
  }
  design.m = m;
}

}  // namespace forms
