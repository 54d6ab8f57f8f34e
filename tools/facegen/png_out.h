// PNG writing through libpng's simplified API: the icon's 256 x 256 entry
// and the enlarged previews used to look at the artwork.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace facegen {

// `rgba`: width * height pixels, 4 bytes each, not premultiplied.
std::vector<std::uint8_t> EncodePng(const std::vector<std::uint8_t>& rgba, int width, int height);
void WritePng(const std::string& path, const std::vector<std::uint8_t>& rgba, int width, int height);

}  // namespace facegen
