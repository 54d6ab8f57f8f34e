// Resources compiled into the binary (see cmake/Embed.cmake): every build's
// but the Windows program's, which carries them as PE resources.
#include "forms/embedded/resources.h"

#include "forms/types.h"

namespace forms {
namespace {

const TResourceEntry*& Head() {
  static const TResourceEntry* head = nullptr;
  return head;
}

}  // namespace

TResourceEntry::TResourceEntry(const char* n, const unsigned char* d, std::size_t s)
    : name(n), data(d), size(s), next(Head()) {
  Head() = this;
}

std::span<const std::uint8_t> FindResourceBytes(std::string_view name) {
  for (const TResourceEntry* e = Head(); e; e = e->next)
    if (SameNameIgnoringCase(e->name, name)) return {e->data, e->size};
  return {};
}

}  // namespace forms
