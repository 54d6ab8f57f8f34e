// The vertical metrics of the fonts a window description may name, carried
// with the program: a Linux desktop has none of the fonts the forms were
// designed with, and measuring whatever it substitutes would make the layout
// depend on the machine. The default measurement of every backend
// (TPlatform::FontTextHeight); the Win32 one has Windows measure its own fonts.
#pragma once
#include "forms/platform.h"

namespace forms {

// A font's design units, from its OS/2 table.
struct TFontMetrics {
  const char* name;  // family name, matched without regard to case
  int unitsPerEm;
  int winAscent, winDescent;
};

// Ascent plus descent in pixels at the font's pixel height, each part scaled
// and rounded on its own, as the Windows desktop derives a font's tmHeight.
// 0 for a font the program carries no metrics for, or a height of 0 or less;
// the first such font is named on stderr.
int CarriedTextHeight(const TFontSpec& font);

// Whether that font has been named: the flag itself, which a test of the
// message sets and restores.
bool& MissingFontNamedForTests();

}  // namespace forms
