// The text height as the layout rule means it: fontconfig picks the font that
// stands in for the requested family (DejaVu Sans for Tahoma on Debian), and
// the height is ascent plus descent at the pixel size, each taken from the
// font's OS/2 table (usWinAscent, usWinDescent) and rounded on its own, which
// is how the Windows desktop derives a font's tmHeight. (FreeType's rounded
// ascender and descender would give 14 for DejaVu Sans at 11 px, not 13.)
//
// fontconfig and FreeType are loaded for this one measurement, made when the
// form is created, and unloaded after it: the running game keeps none of
// their pages (about 1.3 MB) and maps five libraries fewer.
#include "forms/fontmetrics.h"

#include <dlfcn.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include "forms/types.h"

namespace forms {
namespace {

class Library {
 public:
  explicit Library(const char* soname) : handle_(dlopen(soname, RTLD_NOW | RTLD_LOCAL)) {}
  ~Library() {
    if (handle_) dlclose(handle_);
  }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;
  void* Symbol(const char* name) {
    void* p = handle_ ? dlsym(handle_, name) : nullptr;
    missing_ |= p == nullptr;
    return p;
  }
  bool Complete() const { return handle_ && !missing_; }

 private:
  void* handle_;
  bool missing_ = false;
};

// The functions used, looked up by their own names and types.
#define FORMS_BIND(lib, fn) const auto fn = reinterpret_cast<decltype(&::fn)>(lib.Symbol(#fn))

int Measure(Library& fc, Library& ft, const TFontSpec& font) {
  FORMS_BIND(fc, FcInit);
  FORMS_BIND(fc, FcFini);
  FORMS_BIND(fc, FcPatternCreate);
  FORMS_BIND(fc, FcPatternDestroy);
  FORMS_BIND(fc, FcPatternAddString);
  FORMS_BIND(fc, FcPatternAddDouble);
  FORMS_BIND(fc, FcPatternGetString);
  FORMS_BIND(fc, FcPatternGetInteger);
  FORMS_BIND(fc, FcConfigSubstitute);
  FORMS_BIND(fc, FcDefaultSubstitute);
  FORMS_BIND(fc, FcFontMatch);
  FORMS_BIND(ft, FT_Init_FreeType);
  FORMS_BIND(ft, FT_Done_FreeType);
  FORMS_BIND(ft, FT_New_Face);
  FORMS_BIND(ft, FT_Done_Face);
  FORMS_BIND(ft, FT_Set_Pixel_Sizes);
  FORMS_BIND(ft, FT_Get_Sfnt_Table);
  if (!fc.Complete() || !ft.Complete() || !FcInit()) return 0;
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
  FcFini();  // before the library goes: its configuration and caches with it
  return height;
}

#undef FORMS_BIND

}  // namespace

int FontconfigTextHeight(const TFontSpec& font) {
  Library freetype("libfreetype.so.6");  // declared first: unloaded last
  Library fontconfig("libfontconfig.so.1");
  return Measure(fontconfig, freetype, font);
}

}  // namespace forms
