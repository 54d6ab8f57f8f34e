// Font metrics through fontconfig and FreeType, as a Linux desktop matches
// and measures fonts (used by the X11 and headless backends).
#pragma once
#include "forms/platform.h"

namespace forms {

// Ascent plus descent in pixels of the font that fontconfig substitutes for
// `font` at its pixel height; 0 if no font can be opened at all.
int FontconfigTextHeight(const TFontSpec& font);

}  // namespace forms
