// The calls into libjpeg, kept behind plain C-style functions: libjpeg reports
// errors by longjmp, which must not cross C++ frames that own anything.
#pragma once
#include <cstddef>
#include <cstdint>

namespace forms::jpeg_codec {

constexpr std::size_t kMessageSize = 200;

// Reads only the header. On failure returns false with the codec's message.
bool ReadHeader(const std::uint8_t* data, std::size_t size, int* width, int* height,
                char (&message)[kMessageSize]);

// Decodes the whole stream into `out`, width * height pixels of 0x00RRGGBB.
// The stream's size must match width and height.
bool Decode(const std::uint8_t* data, std::size_t size, int width, int height, std::uint32_t* out,
            char (&message)[kMessageSize]);

// Test seam: how many times Decode has run in this process, so that a test
// can see a picture decoded once, at its first paint. The program never reads it.
int DecodeCountForTests();

}  // namespace forms::jpeg_codec
