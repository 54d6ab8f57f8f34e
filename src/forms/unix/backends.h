// The backends of the Linux program, in the order they are tried: a small
// table (backends.cpp) that OpenPlatform (open_platform.cpp) goes through.
#pragma once
#include <memory>
#include <span>
#include <string>

#include "forms/platform.h"

namespace forms {

// Why a backend that the environment names cannot be used, for the one
// line that says what failed.
struct TRefusal {
  std::string why;      // in "cannot use <name> (<why>)"
  std::string what;     // or instead: what could not be done ("open the X display ...")
  std::string message;  // the whole line, where no other backend was tried
};

struct TBackend {
  const char* name;
  // The environment names a session of it (X11, the fallback: always, so
  // that the message says why it failed).
  bool (*available)();
  // Connects; nullptr with the refusal filled in where it cannot be used.
  // A system that accepts and then fails throws EPlatformError.
  std::unique_ptr<TPlatform> (*open)(TRefusal& refusal);
};

std::span<const TBackend> Backends();

}  // namespace forms
