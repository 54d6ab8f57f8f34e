// The text height as the layout rule means it: fontconfig picks the font that
// stands in for the requested family (DejaVu Sans for Tahoma on Debian), and
// the height is ascent plus descent at the pixel size, each taken from the
// font's OS/2 table (usWinAscent, usWinDescent) and rounded on its own, which
// is how the Windows desktop derives a font's tmHeight. (FreeType's rounded
// ascender and descender would give 14 for DejaVu Sans at 11 px, not 13.)
#include "forms/fontmetrics.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include "forms/types.h"

namespace forms {

int FontconfigTextHeight(const TFontSpec& font) {
  if (!FcInit()) return 0;
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(font.name.c_str()));
  FcPatternAddDouble(pattern, FC_PIXEL_SIZE, font.pixelHeight);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return 0;

  int height = 0;
  FcChar8* file = nullptr;
  int index = 0;
  FcPatternGetInteger(match, FC_INDEX, 0, &index);
  FT_Library library = nullptr;
  if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && FT_Init_FreeType(&library) == 0) {
    FT_Face face = nullptr;
    if (FT_New_Face(library, reinterpret_cast<const char*>(file), index, &face) == 0) {
      const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
      if (os2 && os2->version != 0xFFFF && face->units_per_EM > 0) {
        height = MulDiv(os2->usWinAscent, font.pixelHeight, face->units_per_EM) +
                 MulDiv(os2->usWinDescent, font.pixelHeight, face->units_per_EM);
      } else if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(font.pixelHeight)) == 0) {
        const FT_Size_Metrics& m = face->size->metrics;  // a font without Windows metrics
        height = int(m.ascender >> 6) - int(m.descender >> 6);
      }
      FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
  }
  FcPatternDestroy(match);
  // The form is measured once, when it is created: give back the
  // configuration and the font caches rather than keep them mapped.
  FcFini();
  return height;
}

}  // namespace forms
