// The committed sprite as a file: the JPEG's markers one by one, and what
// libjpeg's default decoding makes of its pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <jpeglib.h>  // after <cstdio>: it needs FILE and size_t

namespace {

using Bytes = std::vector<std::uint8_t>;

// The frame header test and the decode test both rely on this size, and it fixes the length of the
// buffer that DecodeWithDefaults fills.
constexpr int kWidth = 58, kHeight = 59;

Bytes Sprite() {
  // The two literals join with no separator, so the macro has to bring its own trailing slash. If
  // the file cannot be opened the result is empty, which Walk rejects.
  std::ifstream f(SMAYLOKHOD_ASSETS_DIR "sprite.jpg", std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(f), {});
}

// `marker` holds only the byte after 0xFF, so FF E0 is stored as 0xE0. EOI is stored too, with an
// empty payload.
struct Segment {
  int marker;
  Bytes payload;  // without the length
};

// Walks the markers from SOI to EOI. Entropy-coded data after SOS is skipped
// up to the next marker that is neither a stuffed 0xFF00 nor a restart.
// Returns false if the stream does not hold together.
bool Walk(const Bytes& b, std::vector<Segment>& out) {
  if (b.size() < 4 || b[0] != 0xFF || b[1] != 0xD8) return false;
  std::size_t at = 2;
  while (at + 2 <= b.size()) {
    if (b[at] != 0xFF) return false;
    const int marker = b[at + 1];
    if (marker == 0xD9) {
      out.push_back({marker, {}});
      return at + 2 == b.size();  // EOI ends the file
    }
    if (at + 4 > b.size()) return false;
    // The length is big-endian and counts its own two bytes but not the marker. 00 10 gives 16: a
    // payload of 14 bytes, and the next marker 18 bytes on. Anything below 2 would make the
    // payload's end precede its start.
    const std::size_t length = std::size_t(b[at + 2]) << 8 | b[at + 3];
    if (length < 2 || at + 2 + length > b.size()) return false;
    out.push_back({marker, Bytes(b.begin() + std::ptrdiff_t(at + 4), b.begin() + std::ptrdiff_t(at + 2 + length))});
    at += 2 + length;
    if (marker == 0xDA) {
      // If no further marker turns up, `at` stops on the last byte, the outer loop ends, and a
      // file cut off inside its scan returns false.
      while (at + 1 < b.size() && !(b[at] == 0xFF && b[at + 1] != 0 && (b[at + 1] < 0xD0 || b[at + 1] > 0xD7)))
        ++at;
    }
  }
  return false;
}

// The length is passed in because the signatures contain NUL bytes, where a string comparison
// would stop.
bool StartsWith(const Bytes& b, const char* text, std::size_t n) {
  return b.size() >= n && std::memcmp(b.data(), text, n) == 0;
}

std::vector<Segment> Segments() {
  std::vector<Segment> segments;
  // A failed walk is recorded but does not stop the test. The caller still gets the segments found
  // before the break, possibly none, hence the checks for empty.
  EXPECT_TRUE(Walk(Sprite(), segments));
  return segments;
}

TEST(SpriteFile, StartsWithJfif101At96Dpi) {
  const auto segments = Segments();
  ASSERT_FALSE(segments.empty());
  ASSERT_EQ(segments[0].marker, 0xE0);
  const Bytes& j = segments[0].payload;
  ASSERT_GE(j.size(), 14u);
  EXPECT_TRUE(StartsWith(j, "JFIF\0", 5));
  EXPECT_EQ(j[5], 1);  // version 1.01
  EXPECT_EQ(j[6], 1);
  EXPECT_EQ(j[7], 1);  // dots per inch
  EXPECT_EQ(j[8] << 8 | j[9], 96);
  EXPECT_EQ(j[10] << 8 | j[11], 96);
}

TEST(SpriteFile, CarriesExifAndXmpNamingTheGenerator) {
  bool exif = false, xmp = false;
  for (const Segment& s : Segments()) {
    if (s.marker != 0xE1) continue;
    const std::string text(s.payload.begin(), s.payload.end());
    if (StartsWith(s.payload, "Exif\0\0", 6)) {
      exif = true;
      ASSERT_GE(s.payload.size(), 6u + 8 + 2);
      const std::uint8_t* t = &s.payload[6];  // the TIFF header
      const bool little = std::memcmp(t, "II*\0", 4) == 0, big = std::memcmp(t, "MM\0*", 4) == 0;
      EXPECT_TRUE(little || big);
      // The offset is counted from the TIFF header, not from the payload, so the bounds below add
      // the 6 bytes of the Exif signature.
      const std::size_t ifd = little ? t[4] | t[5] << 8 | t[6] << 16 | std::size_t(t[7]) << 24
                                     : std::size_t(t[4]) << 24 | t[5] << 16 | t[6] << 8 | t[7];
      // This must stop the test, since the next line reads two bytes at that offset.
      ASSERT_LE(6 + ifd + 2, s.payload.size());
      const std::size_t entries = little ? t[ifd] | t[ifd + 1] << 8 : t[ifd] << 8 | t[ifd + 1];
      EXPECT_GE(entries, 1u);
      // A directory is a 2-byte count, 12 bytes per entry and a 4-byte offset to the next
      // directory.
      EXPECT_LE(6 + ifd + 2 + 12 * entries + 4, s.payload.size());
      EXPECT_NE(text.find("facegen"), std::string::npos);
    } else if (StartsWith(s.payload, "http://ns.adobe.com/xap/1.0/\0", 29)) {
      xmp = true;
      EXPECT_NE(text.find("<x:xmpmeta"), std::string::npos);
      EXPECT_NE(text.find("<xmp:CreatorTool>facegen</xmp:CreatorTool>"), std::string::npos);
    }
  }
  EXPECT_TRUE(exif);
  EXPECT_TRUE(xmp);
}

TEST(SpriteFile, IsOneBaselineScanOf58x59At420WithTwoQuantAndFourHuffmanTables) {
  std::set<int> quant;
  std::set<std::pair<int, int>> huffman;  // class (0 DC, 1 AC), id
  int frames = 0, scans = 0;
  const auto segments = Segments();
  for (const Segment& s : segments) {
    const Bytes& p = s.payload;
    if (s.marker == 0xDB) {
      // One segment may hold several tables, each an id byte and 64 values. The step of 65 fits
      // only 8-bit values, which the high nibble confirms.
      for (std::size_t at = 0; at < p.size(); at += 1 + 64) {
        EXPECT_EQ(p[at] >> 4, 0) << "8-bit quantisation values";
        quant.insert(p[at] & 15);
      }
    } else if (s.marker == 0xC4) {
      // A table is one class and id byte, 16 counts of codes per length, then one symbol per code.
      // Counts adding up to 12 make it 29 bytes long.
      for (std::size_t at = 0; at + 17 <= p.size();) {
        huffman.insert({p[at] >> 4, p[at] & 15});
        std::size_t codes = 0;
        for (int i = 1; i <= 16; ++i) codes += p[at + std::size_t(i)];
        at += 17 + codes;
      }
    } else if (s.marker >= 0xC0 && s.marker <= 0xCF && s.marker != 0xC4 && s.marker != 0xC8 &&
               s.marker != 0xCC) {
      // Frame headers share the range 0xC0 to 0xCF with three markers that are not frames, which
      // the condition leaves out.
      ++frames;
      ASSERT_EQ(s.marker, 0xC0) << "baseline";
      ASSERT_EQ(p.size(), 6u + 3 * 3);
      EXPECT_EQ(p[0], 8);
      EXPECT_EQ(p[1] << 8 | p[2], kHeight);
      EXPECT_EQ(p[3] << 8 | p[4], kWidth);
      EXPECT_EQ(p[5], 3);
      // Each row is component id, sampling factors and quantisation table. 0x22 against 0x11 gives
      // luma twice the chroma resolution both ways, which is 4:2:0.
      const std::uint8_t expected[3][3] = {{1, 0x22, 0}, {2, 0x11, 1}, {3, 0x11, 1}};
      for (int c = 0; c < 3; ++c)
        for (int k = 0; k < 3; ++k) EXPECT_EQ(p[6 + 3 * c + k], expected[c][k]) << c << " " << k;
    } else if (s.marker == 0xDA) {
      ++scans;
      ASSERT_FALSE(p.empty());
      EXPECT_EQ(p[0], 3) << "all three components in the one scan";
    }
  }
  EXPECT_EQ(quant, (std::set<int>{0, 1}));
  EXPECT_EQ(huffman, (std::set<std::pair<int, int>>{{0, 0}, {0, 1}, {1, 0}, {1, 1}}));
  EXPECT_EQ(frames, 1);
  EXPECT_EQ(scans, 1);
  ASSERT_FALSE(segments.empty());
  EXPECT_EQ(segments.back().marker, 0xD9);
}

// `pub` has to stay the first member: error_exit receives a pointer to it and casts that back to
// the whole struct.
struct ErrorJump {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};

// libjpeg with nothing changed after jpeg_read_header: what any plain reader
// of the file sees. Only trivially destructible objects in this frame, as the
// error path longjmps out of libjpeg.
bool DecodeWithDefaults(const Bytes& jpeg, std::uint8_t* rgb) {
  jpeg_decompress_struct d;
  ErrorJump err;
  d.err = jpeg_std_error(&err.pub);
  // libjpeg's default handler exits the process; this one turns a decoding error into a false
  // return.
  err.pub.error_exit = [](j_common_ptr c) { std::longjmp(reinterpret_cast<ErrorJump*>(c->err)->jump, 1); };
  jpeg_create_decompress(&d);
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&d);
    return false;
  }
  jpeg_mem_src(&d, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
  jpeg_read_header(&d, TRUE);
  jpeg_start_decompress(&d);
  // Checked before any row is written, because `rgb` has room for exactly this size.
  const bool fits = d.output_width == kWidth && d.output_height == kHeight && d.output_components == 3;
  while (fits && d.output_scanline < d.output_height) {
    JSAMPROW row = rgb + std::size_t(d.output_scanline) * kWidth * 3;
    jpeg_read_scanlines(&d, &row, 1);
  }
  // Finishing before all rows are read is itself a libjpeg error, so on a size mismatch only the
  // destroy call runs.
  if (fits) jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
  return fits;
}

TEST(SpriteFile, DecodesToTheFaceOnWhiteWithPureWhiteCutOffEdges) {
  std::vector<std::uint8_t> rgb(std::size_t(kWidth) * kHeight * 3);
  ASSERT_TRUE(DecodeWithDefaults(Sprite(), rgb.data()));
  // Pixel 29,28 starts at (28 * 58 + 29) * 3 = 4959.
  auto px = [&](int x, int y) { return &rgb[(std::size_t(y) * kWidth + x) * 3]; };
  auto white = [&](int x, int y) { return px(x, y)[0] == 255 && px(x, y)[1] == 255 && px(x, y)[2] == 255; };
  for (int y = 0; y < kHeight; ++y) EXPECT_TRUE(white(kWidth - 1, y)) << "last column, row " << y;
  for (int y = kHeight - 2; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) EXPECT_TRUE(white(x, y)) << x << "," << y;

  const std::uint8_t* centre = px(29, 28);
  EXPECT_GT(centre[0], 200);
  EXPECT_GT(centre[1], 150);
  EXPECT_LT(centre[2], 120);

  // The face's extent: whatever is clearly not white.
  int left = kWidth, right = -1, top = kHeight, bottom = -1;
  // The darkest channel decides, so yellow counts through its low blue. If nothing qualifies, the
  // inverted starting bounds fail the checks below.
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      if (std::min({px(x, y)[0], px(x, y)[1], px(x, y)[2]}) < 200) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  EXPECT_NEAR(left, 4, 2);
  EXPECT_NEAR(right, 53, 2);
  EXPECT_NEAR(top, 3, 2);
  EXPECT_NEAR(bottom, 52, 2);
}

}  // namespace
