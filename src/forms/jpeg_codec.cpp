// libjpeg (API version 62) behind a setjmp boundary. Only trivially
// destructible objects live in these frames, so the longjmp out of an error
// skips no destructor. Warnings (a truncated stream, corrupt data) count as
// errors: a picture that decodes only in part is a damaged picture.
#include "forms/jpeg_codec.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

namespace forms::jpeg_codec {
namespace {

struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  char* message;
};

[[noreturn]] void OnError(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->message);
  std::longjmp(err->jump, 1);
}

void OnMessage(j_common_ptr cinfo, int level) {
  if (level < 0) OnError(cinfo);  // a warning: treat as damage
}

void Setup(jpeg_decompress_struct& cinfo, ErrorManager& err, char* message) {
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = OnError;
  err.pub.emit_message = OnMessage;
  err.message = message;
}

void SetMessage(char (&message)[kMessageSize], const char* text) {
  std::snprintf(message, kMessageSize, "%s", text);
}

}  // namespace

namespace {

// Reads the header and, when `out` is given, decodes the whole picture into it.
bool Read(const std::uint8_t* data, std::size_t size, int* width, int* height, std::uint32_t* out,
          char (&message)[kMessageSize]) {
  static_assert(kMessageSize >= JMSG_LENGTH_MAX);
  // Zeroed, so that an error before the memory manager exists leaves
  // nothing for jpeg_destroy_decompress to free.
  jpeg_decompress_struct cinfo{};
  ErrorManager err;
  Setup(cinfo, err, message);
  // The jump point comes first: creating the decompressor allocates, and a
  // failed allocation there is reported through error_exit like any other.
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
  jpeg_read_header(&cinfo, TRUE);
  if (!out) {
    *width = int(cinfo.image_width);
    *height = int(cinfo.image_height);
    jpeg_destroy_decompress(&cinfo);
    return true;
  }
#if defined(JCS_EXTENSIONS) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  cinfo.out_color_space = JCS_EXT_BGRX;  // bytes B,G,R,X: the word 0xXXRRGGBB
#elif defined(JCS_EXTENSIONS)
  cinfo.out_color_space = JCS_EXT_XRGB;
#else
#error "libjpeg-turbo's colour-space extensions are required"
#endif
  jpeg_start_decompress(&cinfo);
  if (int(cinfo.output_width) != *width || int(cinfo.output_height) != *height ||
      cinfo.output_components != 4) {
    SetMessage(message, "the decoded size differs from the header's");
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = reinterpret_cast<JSAMPROW>(out + std::size_t(cinfo.output_scanline) * *width);
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  for (std::size_t i = 0, n = std::size_t(*width) * *height; i < n; ++i) out[i] &= 0x00FFFFFF;
  return true;
}

}  // namespace

bool ReadHeader(const std::uint8_t* data, std::size_t size, int* width, int* height,
                char (&message)[kMessageSize]) {
  return Read(data, size, width, height, nullptr, message);
}

namespace {
int decodes = 0;  // the test seam's count
}  // namespace

bool Decode(const std::uint8_t* data, std::size_t size, int width, int height, std::uint32_t* out,
            char (&message)[kMessageSize]) {
  ++decodes;
  return Read(data, size, &width, &height, out, message);
}

int DecodeCountForTests() { return decodes; }

}  // namespace forms::jpeg_codec
