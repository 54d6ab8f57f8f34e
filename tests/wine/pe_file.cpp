// Reading a PE file's headers, imports and resources, every offset checked.
#include "pe_file.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace pe {
namespace {

// Loads a whole PE file into memory and walks it once, in the constructor, so that the accessors
// and Find only look up stored results. The section table must be read before the imports and
// resources, because FileOffset uses it to turn their addresses into file positions. Resource data
// are views into the loaded bytes, which must therefore stay unchanged for as long as the views
// are used. Reads past the end and unmapped addresses throw.
std::uint16_t U16(std::span<const std::uint8_t> b, std::size_t at) {
  if (at + 2 > b.size()) throw std::runtime_error("PE: read past the end");
  return std::uint16_t(b[at] | b[at + 1] << 8);
}
std::uint32_t U32(std::span<const std::uint8_t> b, std::size_t at) {
  return std::uint32_t(U16(b, at)) | std::uint32_t(U16(b, at + 2)) << 16;
}

}  // namespace

PeFile::PeFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) throw std::runtime_error("cannot open " + path);
  bytes_.assign(std::istreambuf_iterator<char>(f), {});
  const std::span<const std::uint8_t> b(bytes_);
  if (U16(b, 0) != 0x5A4D) throw std::runtime_error("PE: no MZ header");
  const std::uint32_t pe = U32(b, 0x3C);
  if (U32(b, pe) != 0x00004550) throw std::runtime_error("PE: no PE signature");
  machine_ = U16(b, pe + 4);
  const std::uint16_t sectionCount = U16(b, pe + 6);
  const std::uint16_t optionalSize = U16(b, pe + 20);
  const std::uint32_t opt = pe + 24;
  magic_ = U16(b, opt);
  // For another format only the machine and the magic are set; versions stay zero and the lists
  // empty.
  if (magic_ != 0x10B) return;  // the data directories below are laid out for PE32 only
  os_ = {U16(b, opt + 40), U16(b, opt + 42)};
  subsystemVersion_ = {U16(b, opt + 48), U16(b, opt + 50)};
  subsystem_ = U16(b, opt + 68);
  dllCharacteristics_ = U16(b, opt + 70);
  const std::uint32_t directoryCount = U32(b, opt + 92);
  // The section table follows the optional header, whose length the file itself gives; each entry
  // takes 40 bytes.
  for (std::uint32_t s = opt + optionalSize, i = 0; i < sectionCount; ++i, s += 40)
    sections_.push_back({U32(b, s + 12), U32(b, s + 8), U32(b, s + 20), U32(b, s + 16)});
  // A directory beyond the stated count reads as 0, the same as an absent one, and is skipped.
  auto directory = [&](std::uint32_t i) { return i < directoryCount ? U32(b, opt + 96 + 8 * i) : 0; };
  if (std::uint32_t rva = directory(1)) ReadImports(rva);
  if (std::uint32_t rva = directory(2)) ReadResources(rva);
}

std::span<const std::uint8_t> PeFile::At(std::uint32_t offset, std::uint32_t size) const {
  // Added in 64 bits, since 0xFFFFFFFF + 2 would wrap to 1 and pass the check.
  if (std::uint64_t(offset) + size > bytes_.size()) throw std::runtime_error("PE: data past the end");
  return std::span<const std::uint8_t>(bytes_).subspan(offset, size);
}

// With a section at address 0x1000 stored at 0x400, address 0x1010 gives 0x410. The first section
// that matches wins.
std::uint32_t PeFile::FileOffset(std::uint32_t rva) const {
  for (const Section& s : sections_)
    if (rva >= s.rva && rva - s.rva < std::max(s.size, s.rawSize)) return s.offset + (rva - s.rva);
  throw std::runtime_error("PE: an address outside every section");
}

void PeFile::ReadImports(std::uint32_t rva) {
  const std::span<const std::uint8_t> b(bytes_);
  for (std::uint32_t d = FileOffset(rva);; d += 20) {
    const std::uint32_t nameRva = U32(b, d + 12);
    if (nameRva == 0) break;
    std::string name;
    // At checks the position before b[at] reads it, so a name without a closing zero throws at the
    // end of the file.
    for (std::uint32_t at = FileOffset(nameRva); At(at, 1)[0] != 0; ++at) name += char(b[at]);
    imports_.push_back(name);
  }
}

void PeFile::ReadResources(std::uint32_t rva) {
  const std::span<const std::uint8_t> b(bytes_);
  const std::uint32_t base = FileOffset(rva);
  auto idOf = [&](std::uint32_t entry) -> ResId {
    const std::uint32_t v = U32(b, entry);
    // The top bit tells the two kinds apart: 0x0000000A is the number 10, 0x80000100 a string
    // 0x100 bytes after the base.
    if (!(v & 0x80000000u)) return std::uint16_t(v);
    const std::uint32_t s = base + (v & 0x7FFFFFFFu);
    std::string name;  // UTF-16 with a length in front; resource names are ASCII
    for (std::uint16_t i = 0, n = U16(b, s); i < n; ++i) name += char(U16(b, s + 2 + 2u * i));
    return name;
  };
  // Three levels, as every resource compiler writes them: type, name, language.
  auto entries = [&](std::uint32_t dir, auto&& each) {
    // Named and numbered entries are counted separately but stand in one run of 8-byte entries.
    const std::uint32_t n = std::uint32_t(U16(b, dir + 12)) + U16(b, dir + 14);
    if (n > 4096) throw std::runtime_error("PE: a resource directory too large to be real");
    for (std::uint32_t i = 0, e = dir + 16; i < n; ++i, e += 8) each(e, U32(b, e + 4));
  };
  // The nesting is fixed at three levels, so a directory that points back to itself cannot recurse
  // without end.
  entries(base, [&](std::uint32_t typeEntry, std::uint32_t typeDir) {
    entries(base + (typeDir & 0x7FFFFFFFu), [&](std::uint32_t nameEntry, std::uint32_t nameDir) {
      entries(base + (nameDir & 0x7FFFFFFFu), [&](std::uint32_t langEntry, std::uint32_t leaf) {
        // Offsets within the tree count from its base, but the data entry holds an address, which
        // needs FileOffset.
        const std::uint32_t dataEntry = base + leaf;
        resources_.push_back({idOf(typeEntry), idOf(nameEntry), std::uint16_t(U32(b, langEntry)),
                              At(FileOffset(U32(b, dataEntry)), U32(b, dataEntry + 4))});
      });
    });
  });
}

// A number never equals a string, even one spelling the same digits, and strings must match in
// case.
std::optional<std::span<const std::uint8_t>> PeFile::Find(const ResId& type, const ResId& name) const {
  for (const Resource& r : resources_)
    if (r.type == type && r.name == name) return r.data;
  return std::nullopt;
}

}  // namespace pe
