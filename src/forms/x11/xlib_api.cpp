// Loading libX11 at run time. It stays loaded until the program ends: Xlib
// keeps state (its locks, the connection's handlers) that outlives a dlclose.
#include "forms/x11/xlib_api.h"

#include <dlfcn.h>

namespace forms::x11 {

TXlibApi xlib;

bool LoadXlib() {
  static const bool loaded = [] {
    void* handle = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!handle) return false;
    TXlibApi api;
    bool ok = true;
#define FORMS_XLIB_BIND(fn) \
  ok = ok && (api.fn##_ = reinterpret_cast<decltype(api.fn##_)>(dlsym(handle, #fn))) != nullptr;
    FORMS_XLIB_FUNCTIONS(FORMS_XLIB_BIND)
#undef FORMS_XLIB_BIND
    if (ok) xlib = api;  // all or nothing
    return ok;
  }();
  return loaded;
}

}  // namespace forms::x11
