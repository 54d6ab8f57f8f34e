// The vertical metrics of the fonts a window description may name, carried
// with the program: a Linux desktop has none of the fonts the forms were
// designed with, and measuring whatever it substitutes would make the layout
// depend on the machine. The default measurement of every backend
// (TPlatform::FontTextHeight); the Win32 one has Windows measure its own fonts.
#pragma once
#include <string_view>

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
// 0 for a font the program carries no metrics for, or a height of 0 or less.
int CarriedTextHeight(const TFontSpec& font);
// The program carries the metrics of the font of that name.
bool CarriesFont(std::string_view name);

}  // namespace forms
