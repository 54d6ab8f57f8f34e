// The images of a Windows icon file, for the build's icon tools (ico2png,
// ico2netwm). On failure it says why on stderr, after the tool's name.
#pragma once
#include <cstdint>
#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <vector>

#include "ico_reader.h"

inline bool ReadIconFile(const char* tool, const char* path, std::vector<forms::TIconImage>& images) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "%s: cannot read %s\n", tool, path);
    return false;
  }
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  try {
    images = forms::ReadIcon(bytes);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s: %s\n", tool, path, e.what());
    return false;
  }
  return true;
}
