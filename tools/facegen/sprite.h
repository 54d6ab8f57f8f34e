// The sprite: the face on white, written as a small baseline JPEG.
#pragma once
#include <cstdint>
#include <vector>

#include "face.h"

namespace facegen {

constexpr int kSpriteWidth = 58, kSpriteHeight = 59;
constexpr int kFaceLeft = 4, kFaceTop = 3, kFaceSize = 50;

// Encodes `sprite` through libjpeg (luma and chroma tables at their own
// quality), neutralises the edge chroma, and writes the JFIF, EXIF and XMP
// blocks. Throws if the edge cannot be made neutral.
std::vector<std::uint8_t> EncodeSprite(const Image& sprite, int quality, int chromaQuality);

// Decodes `jpeg` with libjpeg's default settings into RGB bytes.
std::vector<std::uint8_t> DecodeSprite(const std::vector<std::uint8_t>& jpeg);

// True when the last column and the last two rows of a decoded sprite are
// pure white: the program draws the sprite clipped, and what is cut off must
// not differ from the background it would have covered.
bool EdgesWhite(const std::vector<std::uint8_t>& rgb);

}  // namespace facegen
