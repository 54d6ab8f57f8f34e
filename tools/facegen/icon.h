// The application icon: one ICO holding the face at every size a desktop asks for.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

namespace facegen {

// Sizes in directory order. 256 is stored as PNG, the rest as 32-bit DIBs.
constexpr int kIconSizes[] = {256, 48, 32, 24, 16};

std::vector<std::uint8_t> BuildIcon(std::span<const int> sizes);

}  // namespace facegen
