// Resources compiled into the program as arrays (cmake/Embed.cmake), on every
// platform but Windows: each generated file defines one TResourceEntry, which
// links itself into the list that FindResourceBytes (platform.h) searches.
#pragma once
#include <cstddef>

#include "forms/platform.h"

namespace forms {

struct TResourceEntry {
  TResourceEntry(const char* name, const unsigned char* data, std::size_t size);
  const char* name;
  const unsigned char* data;
  std::size_t size;
  const TResourceEntry* next;
};

}  // namespace forms
