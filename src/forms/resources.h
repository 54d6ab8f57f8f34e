// Named resources carried inside the program: the window descriptions and the
// application icon. On Linux the build compiles each file in as an array
// (cmake/Embed.cmake); on Windows they are ordinary PE resources.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace forms {

// One embedded resource; the generated file defines a static instance, which
// links itself into the list that LoadResourceBytes searches.
struct TResourceEntry {
  TResourceEntry(const char* name, const unsigned char* data, std::size_t size);
  const char* name;
  const unsigned char* data;
  std::size_t size;
  const TResourceEntry* next;
};

// The bytes of the resource `name` (case-insensitive, as Windows names are).
// Throws EResNotFound.
std::span<const std::uint8_t> LoadResourceBytes(std::string_view name);
// The same, or an empty span if the program does not carry it.
std::span<const std::uint8_t> FindResourceBytes(std::string_view name);

}  // namespace forms
