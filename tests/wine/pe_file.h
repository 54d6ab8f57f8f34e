// A reader for the parts of a 32-bit PE file that the tests look at: the
// headers, the imported DLLs and the resource tree. It trusts nothing in the
// file: every offset is checked, and a malformed file throws.
#pragma once
#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace pe {

// A resource's type or name: a number, or a string as the .rc file spells it.
using ResId = std::variant<std::uint16_t, std::string>;

struct Resource {
  ResId type, name;
  std::uint16_t language;
  std::span<const std::uint8_t> data;
};

// A Windows version as the optional header gives it (6.1: Windows 7).
struct Version {
  std::uint16_t major = 0, minor = 0;
  bool operator==(const Version&) const = default;
  friend std::ostream& operator<<(std::ostream& out, const Version& v) { return out << v.major << "." << v.minor; }
};

class PeFile {
 public:
  explicit PeFile(const std::string& path);
  std::uint16_t Machine() const { return machine_; }
  std::uint16_t OptionalMagic() const { return magic_; }
  std::uint16_t Subsystem() const { return subsystem_; }
  // The lowest Windows the exe says it runs on; the loader refuses it on an
  // older one by the subsystem's version.
  Version OsVersion() const { return os_; }
  Version SubsystemVersion() const { return subsystemVersion_; }
  std::uint16_t DllCharacteristics() const { return dllCharacteristics_; }
  const std::vector<std::string>& Imports() const { return imports_; }
  const std::vector<Resource>& Resources() const { return resources_; }
  // The first resource of that type and name, in any language.
  std::optional<std::span<const std::uint8_t>> Find(const ResId& type, const ResId& name) const;

 private:
  std::span<const std::uint8_t> At(std::uint32_t offset, std::uint32_t size) const;
  std::uint32_t FileOffset(std::uint32_t rva) const;
  void ReadImports(std::uint32_t rva);
  void ReadResources(std::uint32_t rva);

  std::vector<std::uint8_t> bytes_;
  struct Section {
    std::uint32_t rva, size, offset, rawSize;
  };
  std::vector<Section> sections_;
  std::uint16_t machine_ = 0, magic_ = 0, subsystem_ = 0, dllCharacteristics_ = 0;
  Version os_, subsystemVersion_;
  std::vector<std::string> imports_;
  std::vector<Resource> resources_;
};

}  // namespace pe
