// Loading the Wayland client libraries at run time (forms/unix/load_library.h),
// each when first needed: libdecor only for client-side decorations,
// libwayland-cursor only when a pointer enters.
#include "forms/unix/load_library.h"
#include "forms/wayland/protocols.h"

namespace forms::wayland {

TClientApi client;
TDecorApi decor;
TCursorApi cursor;

#define FORMS_WL_BIND(fn) ok = ok && BindFunction(library, #fn, api.fn##_);

bool LoadClientLibraries() {
  // libwayland-client and libxkbcommon fill one table, the Wayland backend's
  // core: both or neither.
  static const bool loaded = [] {
    TClientApi both;
    const bool found = LoadTable("libwayland-client.so.0", both,
                                 [](void* library, TClientApi& api) {
                                   bool ok = true;
                                   FORMS_WL_FUNCTIONS(FORMS_WL_BIND)
                                   return ok;
                                 }) &&
                       LoadTable("libxkbcommon.so.0", both, [](void* library, TClientApi& api) {
                         bool ok = true;
                         FORMS_XKB_FUNCTIONS(FORMS_WL_BIND)
                         return ok;
                       });
    if (found) client = both;
    return found;
  }();
  return loaded;
}

bool LoadDecorLibrary() {
  static const bool loaded = LoadTable("libdecor-0.so.0", decor, [](void* library, TDecorApi& api) {
    bool ok = true;
    FORMS_DECOR_FUNCTIONS(FORMS_WL_BIND)
    return ok;
  });
  return loaded;
}

bool LoadCursorLibrary() {
  static const bool loaded = LoadTable("libwayland-cursor.so.0", cursor, [](void* library, TCursorApi& api) {
    bool ok = true;
    FORMS_CURSOR_FUNCTIONS(FORMS_WL_BIND)
    return ok;
  });
  return loaded;
}

#undef FORMS_WL_BIND

}  // namespace forms::wayland
