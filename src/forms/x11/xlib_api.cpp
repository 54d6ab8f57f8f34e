// Loading libX11 at run time (forms/unix/load_library.h).
#include "forms/x11/xlib_api.h"

#include "forms/unix/load_library.h"

namespace forms::x11 {

// The pointers in this table are null until LoadXlib binds them, so it must succeed before any X
// call.
TXlibApi xlib;

bool LoadXlib() {
  static const bool loaded = LoadTable("libX11.so.6", xlib, [](void* library, TXlibApi& api) {
    bool ok = true;
// After one failed bind, the && skips all later ones.
#define FORMS_XLIB_BIND(fn) ok = ok && BindFunction(library, #fn, api.fn##_);
    FORMS_XLIB_FUNCTIONS(FORMS_XLIB_BIND)
#undef FORMS_XLIB_BIND
    return ok;
  });
  return loaded;
}

}  // namespace forms::x11
