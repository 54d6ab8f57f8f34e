// Decoding the sprite with libjpeg's defaults, for every program of the benchmark.
#include "jpeg_rgb.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include <jpeglib.h>

// Turns a JPEG, from memory or from a file, into tightly packed RGB rows; the file version reads
// all the bytes and hands them to the memory version.
RgbImage decode_jpeg(const unsigned char* data, std::size_t size) {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
  jpeg_read_header(&cinfo, TRUE);
  cinfo.out_color_space = JCS_RGB;  // also turns a grey picture into RGB
  jpeg_start_decompress(&cinfo);
  RgbImage img;
  img.width = static_cast<int>(cinfo.output_width);
  img.height = static_cast<int>(cinfo.output_height);
  // Sized only now, as libjpeg settles the output size in jpeg_start_decompress; the row pointers
  // below point into this buffer.
  img.rgb.resize(std::size_t(img.width) * img.height * 3);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = &img.rgb[std::size_t(cinfo.output_scanline) * img.width * 3];
    // Writes one row and advances output_scanline, which is what ends the loop.
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return img;
}

RgbImage decode_jpeg_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // Ends the program with status 2, so callers get no result to check.
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", path.c_str());
    std::exit(2);
  }
  std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), {}};
  return decode_jpeg(bytes.data(), bytes.size());
}
