// Loading a system library at run time, for the backends that map theirs only
// once they are chosen (x11/xlib_api.cpp, wayland/wl_api.cpp). A library
// stays loaded until the program ends: Xlib, libwayland and libdecor keep
// state that a dlclose would leave dangling.
#pragma once
#include <dlfcn.h>

#include <cstring>
#include <string>

#include "forms/messages.h"

namespace forms {

inline void* OpenLibrary(const char* soname) { return dlopen(soname, RTLD_NOW | RTLD_LOCAL); }

// The last library that could not be loaded, and the loader's words for why.
struct TLoadFailure {
  std::string soname, why;
};
inline TLoadFailure& LastLoadFailure() {
  static TLoadFailure failure;
  return failure;
}

// Why the last library that failed did, as a message says it: "libX11 is not
// installed" where the loader found no file of that name, otherwise what the
// loader said (a corrupt file, a dependency missing, no memory left).
inline std::string LoadFailureReason() {
  const TLoadFailure& f = LastLoadFailure();
  const std::string name = f.soname.substr(0, f.soname.find(".so"));
  if (f.why.rfind(f.soname + ": cannot open shared object file: No such file or directory", 0) == 0)
    return name + " is not installed";
  return name + " cannot be loaded: " + Escaped(f.why);
}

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
  Table table = out;
  if (!library || !bind(library, table)) {
    const char* why = dlerror();
    LastLoadFailure() = {soname, why ? why : "it lacks a function the program needs"};
    return false;
  }
  out = table;
  return true;
}

}  // namespace forms
