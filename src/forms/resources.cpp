// Resources compiled into the binary (see cmake/Embed.cmake).
#include "forms/resources.h"

#include <string>

#include "forms/errors.h"

namespace forms {
namespace {

// A function-local static, so the list head is ready whichever entry's constructor runs first:
// static initialisation order across source files is unspecified.
const TResourceEntry*& Head() {
  static const TResourceEntry* head = nullptr;
  return head;
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Folds ASCII letters only, whatever the locale; other bytes must match exactly.
    auto up = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; };
    if (up(a[i]) != up(b[i])) return false;
  }
  return true;
}

}  // namespace

// Links itself in front, so of two entries with one name the later constructed is found. The entry
// must stay at its address.
TResourceEntry::TResourceEntry(const char* n, const unsigned char* d, std::size_t s)
    : name(n), data(d), size(s), next(Head()) {
  Head() = this;
}

std::span<const std::uint8_t> FindResourceBytes(std::string_view name) {
  for (const TResourceEntry* e = Head(); e; e = e->next)
    if (SameName(e->name, name)) return {e->data, e->size};
  return {};
}

std::span<const std::uint8_t> LoadResourceBytes(std::string_view name) {
  // A resource of zero bytes counts as missing here and throws.
  if (auto bytes = FindResourceBytes(name); !bytes.empty()) return bytes;
  throw EResNotFound("the program carries no resource named " + std::string(name));
}

}  // namespace forms
