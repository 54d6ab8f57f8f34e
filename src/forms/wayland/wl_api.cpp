// Loading the Wayland client libraries at run time. They stay loaded until
// the program ends: libwayland and libdecor keep state that outlives a
// dlclose badly, and a Wayland run needs them to its end anyway.
#include <dlfcn.h>

#include "forms/wayland/protocols.h"

namespace forms::wayland {

TClientApi client;
TDecorApi decor;
TCursorApi cursor;

namespace {

template <class Fn>
bool Bind(void* handle, const char* name, Fn& slot) {
  slot = reinterpret_cast<Fn>(dlsym(handle, name));
  return slot != nullptr;
}

void* Open(const char* soname) { return dlopen(soname, RTLD_NOW | RTLD_LOCAL); }

}  // namespace

#define FORMS_WL_BIND(fn) ok = ok && Bind(handle, #fn, api.fn##_);

bool LoadClientLibraries() {
  static const bool loaded = [] {
    TClientApi api;
    bool ok = true;
    void* handle = Open("libwayland-client.so.0");
    if (!handle) return false;
    FORMS_WL_FUNCTIONS(FORMS_WL_BIND)
    if (!ok) return false;
    handle = Open("libxkbcommon.so.0");
    if (!handle) return false;
    FORMS_XKB_FUNCTIONS(FORMS_WL_BIND)
    if (ok) client = api;  // all or nothing
    return ok;
  }();
  return loaded;
}

bool LoadDecorLibrary() {
  static const bool loaded = [] {
    TDecorApi api;
    bool ok = true;
    void* handle = Open("libdecor-0.so.0");
    if (!handle) return false;
    FORMS_DECOR_FUNCTIONS(FORMS_WL_BIND)
    if (ok) decor = api;
    return ok;
  }();
  return loaded;
}

bool LoadCursorLibrary() {
  static const bool loaded = [] {
    TCursorApi api;
    bool ok = true;
    void* handle = Open("libwayland-cursor.so.0");
    if (!handle) return false;
    FORMS_CURSOR_FUNCTIONS(FORMS_WL_BIND)
    if (ok) cursor = api;
    return ok;
  }();
  return loaded;
}

#undef FORMS_WL_BIND

}  // namespace forms::wayland
