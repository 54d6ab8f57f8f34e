// Text heights from the carried font metrics: no font is looked up or opened.
#include "forms/fontmetrics.h"

#include "forms/font_table.h"
#include "forms/types.h"

namespace forms {

bool CarriesFont(std::string_view name) {
  for (const TFontMetrics& m : kCarriedFonts)
    if (SameNameIgnoringCase(m.name, name)) return true;
  return false;
}

int CarriedTextHeight(const TFontSpec& font) {
  if (font.pixelHeight <= 0) return 0;
  for (const TFontMetrics& m : kCarriedFonts) {
    if (!SameNameIgnoringCase(m.name, font.name)) continue;
    const int ascent = MulDiv(m.winAscent, font.pixelHeight, m.unitsPerEm);
    const int descent = MulDiv(m.winDescent, font.pixelHeight, m.unitsPerEm);
    // MulDiv's -1 is an overflow: a height no screen shows.
    return ascent < 0 || descent < 0 || ascent > INT32_MAX - descent ? 0 : ascent + descent;
  }
  return 0;
}

}  // namespace forms
