// Loading a system library at run time, for the backends that map theirs only
// once they are chosen (x11/xlib_api.cpp, wayland/wl_api.cpp). A library
// stays loaded until the program ends: Xlib, libwayland and libdecor keep
// state that a dlclose would leave dangling.
#pragma once
#include <dlfcn.h>

namespace forms {

inline void* OpenLibrary(const char* soname) { return dlopen(soname, RTLD_NOW | RTLD_LOCAL); }

// Sets `slot` to `library`'s function `name`; false if it has none.
template <class Fn>
bool BindFunction(void* library, const char* name, Fn& slot) {
  slot = reinterpret_cast<Fn>(dlsym(library, name));
  return slot != nullptr;
}

// Opens `soname` and fills a table of its functions with `bind(library,
// table)`; `out` gets the table only if every one was found.
template <class Table, class Bind>
bool LoadTable(const char* soname, Table& out, Bind bind) {
  void* library = OpenLibrary(soname);
  if (!library) return false;
  Table table = out;
  if (!bind(library, table)) return false;
  out = table;
  return true;
}

}  // namespace forms
