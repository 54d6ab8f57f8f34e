// Layout scaling: a form designed at one density is scaled, when it is
// created, by the ratio of its font's text height on this screen to the text
// height it was designed with.
#pragma once
#include "forms/types.h"

namespace forms {

class TForm;
class TPlatform;

// The font height at the screen's density: unchanged at the design density.
int ScaleFontHeight(int height, int screenPpi, int designPpi);

// A control's bounds scaled by m / d: the left and top edges directly, the
// right and bottom edges from left + width and top + height, so that
// adjoining controls stay adjoining.
struct TBounds {
  int left, top, width, height;
  bool operator==(const TBounds&) const = default;
};
TBounds ScaleBounds(const TBounds& b, int m, int d);

// Applies the rule to a form that has just been read: scales its font to the
// screen, measures the font's text height M there and, if M differs from the
// stored TextHeight, scales the client size and every control by M / TextHeight.
void ScaleForm(TForm& form, TPlatform& platform);
// The same at `pixelsPerInch` rather than the screen's, for a window shown
// at another density than before: the client area from the description's,
// each control from where it stands (its bounds as the last scaling left
// them, or as they were moved since, scaled from the density of then).
void ScaleForm(TForm& form, TPlatform& platform, int pixelsPerInch);

}  // namespace forms
