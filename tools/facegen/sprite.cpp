// Writing and reading back the sprite JPEG.
#include "sprite.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "edge_chroma.h"

namespace facegen {
namespace {

// Encodes the sprite as a JPEG whose edges decode to pure white, and reads it back to prove it.
// EncodeSprite compresses the pixels once, reopens that stream as quantised coefficients, has the
// edge chroma adjusted and writes the coefficients out again with metadata, so nothing is
// quantised twice. DecodeSprite then takes the ordinary decoding path, and EdgesWhite tests its
// RGB output exactly.
const char kTool[] = "facegen";

// "Exif\0\0" and a little-endian TIFF header with one IFD holding Software.
std::vector<std::uint8_t> ExifBlock() {
  std::vector<std::uint8_t> b;
  auto u8 = [&](unsigned v) { b.push_back(std::uint8_t(v)); };
  auto u16 = [&](unsigned v) { u8(v & 0xFF), u8(v >> 8); };
  auto u32 = [&](unsigned v) { u16(v & 0xFFFF), u16(v >> 16); };
  for (char ch : {'E', 'x', 'i', 'f', '\0', '\0', 'I', 'I'}) u8(unsigned(ch));
  // Offsets count from the "II" of the TIFF header, not from "Exif", so the text starts at 26.
  const unsigned textOffset = 8 + 2 + 12 + 4;  // header, entry count, one entry, next-IFD link
  u16(42);
  u32(8);  // IFD0 follows the header
  u16(1);
  u16(0x0131);  // Software
  u16(2);       // ASCII
  // The size includes the closing NUL: 8 for "facegen". A value of more than 4 bytes does not fit
  // in the entry, which therefore holds an offset.
  u32(sizeof kTool);
  u32(textOffset);
  u32(0);  // no further IFD
  for (char ch : kTool) u8(unsigned(ch));
  return b;
}

std::vector<std::uint8_t> XmpBlock() {
  const std::string ns = "http://ns.adobe.com/xap/1.0/";
  const std::string packet =
      "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
      " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
      "  <rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">\n"
      "   <xmp:CreatorTool>" + std::string(kTool) + "</xmp:CreatorTool>\n"
      "  </rdf:Description>\n"
      " </rdf:RDF>\n"
      "</x:xmpmeta>\n"
      "<?xpacket end=\"w\"?>";
  std::vector<std::uint8_t> b(ns.begin(), ns.end());
  // The NUL ends the namespace string, by which readers tell this APP1 segment from the Exif one.
  b.push_back(0);
  b.insert(b.end(), packet.begin(), packet.end());
  return b;
}

// The pixels through libjpeg's ordinary path: YCbCr 4:2:0, two quantisation
// tables, baseline. Only the coefficients of this stream are kept.
std::vector<std::uint8_t> Compress(const Image& sprite, int quality, int chromaQuality) {
  const std::vector<std::uint8_t> rgb = ToBytes(sprite, false);
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);  // a failure ends the tool with libjpeg's message
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = JDIMENSION(sprite.width);
  c.image_height = JDIMENSION(sprite.height);
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  // Each jpeg_set_quality call rewrites both tables, so the chroma table is built first, saved,
  // and put back after the luma call. At quality 100 every step comes out as 1.
  jpeg_set_quality(&c, chromaQuality, TRUE);
  unsigned chroma[DCTSIZE2];
  for (int i = 0; i < DCTSIZE2; ++i) chroma[i] = c.quant_tbl_ptrs[1]->quantval[i];
  jpeg_set_quality(&c, quality, TRUE);
  jpeg_add_quant_table(&c, 1, chroma, 100, TRUE);  // 100: the table as it is
  jpeg_start_compress(&c, TRUE);
  for (int y = 0; y < sprite.height; ++y) {
    JSAMPROW row = const_cast<JSAMPROW>(rgb.data() + std::size_t(y) * sprite.width * 3);
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  // libjpeg allocated this buffer and sets out and size for good only in jpeg_finish_compress;
  // destroying the compressor does not free it.
  std::vector<std::uint8_t> bytes(out, out + size);
  std::free(out);
  return bytes;
}

}  // namespace

std::vector<std::uint8_t> EncodeSprite(const Image& sprite, int quality, int chromaQuality) {
  const std::vector<std::uint8_t> plain = Compress(sprite, quality, chromaQuality);
  jpeg_error_mgr err;
  jpeg_decompress_struct d;
  d.err = jpeg_std_error(&err);
  jpeg_create_decompress(&d);
  jpeg_mem_src(&d, plain.data(), static_cast<unsigned long>(plain.size()));
  jpeg_read_header(&d, TRUE);
  jvirt_barray_ptr* coefs = jpeg_read_coefficients(&d);
  if (!NeutraliseEdgeChroma(d, coefs))
    throw std::runtime_error("the edge chroma of the sprite cannot be made neutral at this quality");

  // The same coefficients and tables, written out again with our blocks.
  jpeg_compress_struct c;
  c.err = &err;
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &out, &size);
  // Must come before the header settings below, because it resets them to defaults.
  jpeg_copy_critical_parameters(&d, &c);  // also the defaults: four standard Huffman tables, one scan
  c.write_JFIF_header = TRUE;
  c.JFIF_major_version = 1;
  c.JFIF_minor_version = 1;
  c.density_unit = 1;  // dots per inch
  c.X_density = c.Y_density = 96;
  c.optimize_coding = FALSE;
  // This only registers the arrays; the blocks are encoded in jpeg_finish_compress. The arrays
  // belong to d, so d has to stay alive until then. Markers can be written only between these two
  // calls.
  jpeg_write_coefficients(&c, coefs);
  const std::vector<std::uint8_t> exif = ExifBlock(), xmp = XmpBlock();
  jpeg_write_marker(&c, JPEG_APP0 + 1, exif.data(), unsigned(exif.size()));
  jpeg_write_marker(&c, JPEG_APP0 + 1, xmp.data(), unsigned(xmp.size()));
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
  std::vector<std::uint8_t> bytes(out, out + size);
  std::free(out);
  return bytes;
}

std::vector<std::uint8_t> DecodeSprite(const std::vector<std::uint8_t>& jpeg) {
  jpeg_decompress_struct d;
  jpeg_error_mgr err;
  d.err = jpeg_std_error(&err);
  jpeg_create_decompress(&d);
  jpeg_mem_src(&d, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
  jpeg_read_header(&d, TRUE);
  jpeg_start_decompress(&d);  // nothing changed: what a plain reader of the file sees
  // The buffer and row stride below use the constants, so a picture of another size must stop
  // here.
  if (d.output_width != kSpriteWidth || d.output_height != kSpriteHeight || d.output_components != 3)
    throw std::runtime_error("the sprite decodes to an unexpected size");
  std::vector<std::uint8_t> rgb(std::size_t(kSpriteWidth) * kSpriteHeight * 3);
  // jpeg_read_scanlines advances output_scanline, which both ends the loop and places the next
  // row.
  while (d.output_scanline < d.output_height) {
    JSAMPROW row = rgb.data() + std::size_t(d.output_scanline) * kSpriteWidth * 3;
    jpeg_read_scanlines(&d, &row, 1);
  }
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
  return rgb;
}

// Expects the tightly packed buffer DecodeSprite returns and does not check its length. A single
// channel at 254 in the last column or the last two rows is enough to fail.
bool EdgesWhite(const std::vector<std::uint8_t>& rgb) {
  auto white = [&](int x, int y) {
    const std::uint8_t* p = &rgb[(std::size_t(y) * kSpriteWidth + x) * 3];
    return p[0] == 255 && p[1] == 255 && p[2] == 255;
  };
  for (int y = 0; y < kSpriteHeight; ++y)
    if (!white(kSpriteWidth - 1, y)) return false;
  for (int y = kSpriteHeight - 2; y < kSpriteHeight; ++y)
    for (int x = 0; x < kSpriteWidth; ++x)
      if (!white(x, y)) return false;
  return true;
}

}  // namespace facegen
