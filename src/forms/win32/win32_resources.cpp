// The program's named resources on Windows: RCDATA entries of the exe's own
// resource section (the program's resource script), found by name as the system finds them.
//
// Targets: Windows and Wine. Cannot: find resources of another type than
// RT_RCDATA, or in another module than the exe.
// Depends on: KERNEL32 (FindResource, LoadResource, LockResource).
#include <string>

#include "forms/platform.h"
#include "forms/win32/win32_platform.h"

namespace forms {

std::span<const std::uint8_t> FindResourceBytes(std::string_view name) {
  // Resource names are upper case in the file and matched case-insensitively.
  const std::string z(name);
  HMODULE exe = GetModuleHandleW(nullptr);
  HRSRC info = FindResourceA(exe, z.c_str(), MAKEINTRESOURCEA(10));  // RT_RCDATA
  if (!info) return {};
  HGLOBAL loaded = LoadResource(exe, info);
  const void* data = loaded ? LockResource(loaded) : nullptr;
  const DWORD size = SizeofResource(exe, info);
  if (!data || size == 0) return {};
  // The mapped image stays for the whole run: nothing is ever freed.
  return {static_cast<const std::uint8_t*>(data), std::size_t(size)};
}

}  // namespace forms
