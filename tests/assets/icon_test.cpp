// ReadIcon: the committed application icon, the DIB layout on a small
// hand-made icon, and damaged streams, which must all end in EInvalidGraphic.
#include "ico_reader.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <png.h>

#include "forms/errors.h"

using namespace forms;
using Bytes = std::vector<std::uint8_t>;

namespace {

// A file that can't be opened gives an empty vector, not an error. The directory macro is joined
// to the name as a string literal, so it must end in a separator.
Bytes CommittedIcon() {
  std::ifstream f(SMAYLOKHOD_ASSETS_DIR "smaylokhod.ico", std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(f), {});
}

// Reads little-endian, without a bounds check. The top byte is widened before its shift, because
// as an int a value of 0x80 or more would reach the sign bit.
std::uint32_t Get32(const Bytes& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t(b[at + 3]) << 24;
}
void Put16(Bytes& b, std::size_t at, unsigned v) {
  b[at] = std::uint8_t(v), b[at + 1] = std::uint8_t(v >> 8);
}
// Low half first: 0x11223344 is stored as 44 33 22 11.
void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
  Put16(b, at, v & 0xFFFF), Put16(b, at + 2, v >> 16);
}
// Directory entry i: its size field and offset field.
std::size_t SizeField(int i) { return 6 + 16 * std::size_t(i) + 8; }
// The directory follows a 6-byte header in 16-byte entries, so entry 2 has its offset at 6 + 32 +
// 12 = 50.
std::size_t OffsetField(int i) { return 6 + 16 * std::size_t(i) + 12; }

// An icon of the given entries, each stored as it is.
Bytes Icon(const std::vector<Bytes>& entries) {
  // The whole directory is reserved before any image is added, so with two entries the first image
  // starts at 38. The width and height bytes stay 0: the tests expect the sizes from the images
  // themselves.
  Bytes b(6 + 16 * entries.size(), 0);
  Put16(b, 2, 1);
  Put16(b, 4, unsigned(entries.size()));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    Put16(b, 6 + 16 * i + 4, 1);
    Put16(b, 6 + 16 * i + 6, 32);
    Put32(b, SizeField(int(i)), std::uint32_t(entries[i].size()));
    // Must be set before the insert, while the vector's size is still where this image will start.
    Put32(b, OffsetField(int(i)), std::uint32_t(b.size()));
    b.insert(b.end(), entries[i].begin(), entries[i].end());
  }
  return b;
}

// A 32-bit DIB entry of `top` (rows top first, 0xAARRGGBB) with an empty mask.
Bytes Dib(int w, int h, const std::vector<std::uint32_t>& top) {
  Bytes b(40, 0);
  Put32(b, 0, 40);
  Put32(b, 4, std::uint32_t(w));
  // An icon's DIB counts the colour rows and the mask rows together, hence twice the height.
  Put32(b, 8, std::uint32_t(2 * h));
  Put16(b, 12, 1);
  Put16(b, 14, 32);
  for (int y = h - 1; y >= 0; --y)
    for (int x = 0; x < w; ++x) {
      const std::uint32_t p = top[std::size_t(y * w + x)];
      for (int k = 0; k < 4; ++k) b.push_back(std::uint8_t(p >> (8 * k)));  // B, G, R, A
    }
  // Mask rows hold one bit per pixel, padded to 4 bytes: a 3 x 2 image gets 8 zero bytes, and a
  // zero bit means opaque.
  b.resize(b.size() + std::size_t((w + 31) / 32 * 4 * h), 0);
  return b;
}

Bytes Png(int w, int h, const std::vector<std::uint32_t>& argb) {
  png_image img;
  std::memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  img.width = png_uint_32(w);
  img.height = png_uint_32(h);
  // On a little-endian machine a 0xAARRGGBB word lies in memory as B, G, R, A, so the words can be
  // passed as they are.
  img.format = PNG_FORMAT_BGRA;
  png_alloc_size_t size = 0;
  // A libpng macro that takes the image and the size by name and sets the size; the write below
  // then fills a buffer of that length.
  png_image_write_get_memory_size(img, size, 0, argb.data(), 0, nullptr);
  Bytes out(size);
  EXPECT_TRUE(png_image_write_to_memory(&img, out.data(), &size, 0, argb.data(), 0, nullptr));
  out.resize(size);
  return out;
}

TEST(Icon, CommittedIconHoldsTheFaceAtFiveSizes) {
  const Bytes ico = CommittedIcon();
  // Stops here if the file is missing or too short for five directory entries (86 bytes), since
  // the loop reads them directly.
  ASSERT_GT(ico.size(), 6u + 5 * 16);
  const std::vector<TIconImage> images = ReadIcon(ico);
  const int sizes[] = {256, 48, 32, 24, 16};
  ASSERT_EQ(images.size(), 5u);
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(sizes[i]);
    const std::size_t entry = 6 + 16 * std::size_t(i);
    EXPECT_EQ(ico[entry], sizes[i] % 256);  // 0 stands for 256
    EXPECT_EQ(ico[entry + 4] | ico[entry + 5] << 8, 1);  // planes
    EXPECT_EQ(ico[entry + 6] | ico[entry + 7] << 8, 32);
    const std::size_t data = Get32(ico, entry + 12);
    const bool png = std::memcmp(&ico[data], "\x89PNG", 4) == 0;
    // Only the 256-pixel image is stored as PNG; the others must be DIBs.
    EXPECT_EQ(png, i == 0);
    if (!png) {
      EXPECT_EQ(ico[data + 14], 32);  // biBitCount
    }

    const TIconImage& img = images[std::size_t(i)];
    ASSERT_EQ(img.width, sizes[i]);
    ASSERT_EQ(img.height, sizes[i]);
    ASSERT_EQ(img.argb.size(), std::size_t(sizes[i] * sizes[i]));
    // Row size/2, column size/2: index 8 * 16 + 8 = 136 in the 16-pixel image.
    const std::uint32_t centre = img.argb[std::size_t(sizes[i] / 2 * sizes[i] + sizes[i] / 2)];
    EXPECT_EQ(centre >> 24, 0xFFu);
    EXPECT_GT(centre >> 16 & 0xFF, 200u);  // yellow: much red and green, little blue
    EXPECT_GT(centre >> 8 & 0xFF, 150u);
    EXPECT_LT(centre & 0xFF, 120u);
    // The first and last pixels are opposite corners, which lie outside the face and must be
    // transparent.
    EXPECT_EQ(img.argb[0] >> 24, 0u);
    EXPECT_EQ(img.argb.back() >> 24, 0u);
  }
}

TEST(Icon, DibRowsAreBottomUpAndPixelsKeepTheirAlpha) {
  const std::vector<std::uint32_t> top = {0xFF102030, 0x80405060, 0x00000000, 0xC0A0B0C0,
                                          0xFF010203, 0xFF040506};
  // The same pixels go in as DIB and as PNG and must come out equal. The DIB's mask is all opaque,
  // so the 0x00000000 pixel also shows that the mask is ignored once some pixel has alpha.
  const std::vector<TIconImage> images = ReadIcon(Icon({Dib(3, 2, top), Png(3, 2, top)}));
  ASSERT_EQ(images.size(), 2u);
  for (const TIconImage& img : images) {
    EXPECT_EQ(img.width, 3);
    EXPECT_EQ(img.height, 2);
    EXPECT_EQ(img.argb, top);
  }
}

TEST(Icon, DibWithoutAlphaTakesItFromTheMask) {
  Bytes dib = Dib(2, 1, {0x00112233, 0x00445566});
  // The mask's row takes the last 4 bytes, and its leftmost pixel is the top bit: 0x80 is the
  // first pixel, 0x40 the second. The transparent pixel is still expected to keep its colour.
  dib[dib.size() - 4] = 0x40;  // the mask's only row: second pixel transparent
  const std::vector<TIconImage> images = ReadIcon(Icon({dib}));
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].argb, (std::vector<std::uint32_t>{0xFF112233, 0x00445566}));
}

struct Damage {
  const char* name;
  // Takes its own copy, so a case may edit the bytes in place.
  std::function<Bytes(Bytes)> make;  // from the committed icon
};

// The cases count on the committed order: entry 0 is the PNG, 1 to 4 are the 48, 32, 24 and
// 16-pixel DIBs. A DIB's offset plus 4, 8, 14 or 16 is its width, height, bit count or compression
// field. In the wrapping case 0xFFFFFF00 + 0x200 is 0x100 in 32 bits, which would look like a
// place inside the file.
const Damage kDamages[] = {
    {"empty", [](Bytes) { return Bytes{}; }},
    {"header cut short", [](Bytes b) { return Bytes(b.begin(), b.begin() + 5); }},
    {"not an icon", [](Bytes b) { Put16(b, 2, 2); return b; }},
    {"no images", [](Bytes b) { Put16(b, 4, 0); return b; }},
    {"directory truncated", [](Bytes b) { return Bytes(b.begin(), b.begin() + 6 + 16 * 3); }},
    {"count 0xFFFF", [](Bytes b) { Put16(b, 4, 0xFFFF); return b; }},
    {"offset past the end", [](Bytes b) { Put32(b, OffsetField(2), std::uint32_t(b.size())); return b; }},
    {"size past the end", [](Bytes b) { Put32(b, SizeField(4), Get32(b, SizeField(4)) + 1); return b; }},
    {"offset and size wrap in 32 bits",
     [](Bytes b) { Put32(b, OffsetField(1), 0xFFFFFF00u), Put32(b, SizeField(1), 0x200); return b; }},
    {"empty entry", [](Bytes b) { Put32(b, SizeField(3), 0); return b; }},
    {"absurd DIB width", [](Bytes b) { Put32(b, Get32(b, OffsetField(1)) + 4, 100000); return b; }},
    {"negative DIB height", [](Bytes b) { Put32(b, Get32(b, OffsetField(1)) + 8, 0xFFFFFFA0u); return b; }},
    {"DIB height not doubled", [](Bytes b) { Put32(b, Get32(b, OffsetField(4)) + 8, 33); return b; }},
    {"DIB header size past the entry", [](Bytes b) { Put32(b, Get32(b, OffsetField(4)), 0x7FFFFFFF); return b; }},
    {"truncated DIB", [](Bytes b) { Put32(b, SizeField(1), Get32(b, SizeField(1)) - 100); return b; }},
    {"DIB without its mask", [](Bytes b) { Put32(b, SizeField(4), 40 + 16 * 16 * 4); return b; }},
    {"wrong bpp", [](Bytes b) { Put16(b, Get32(b, OffsetField(2)) + 14, 8); return b; }},
    {"compressed DIB", [](Bytes b) { Put32(b, Get32(b, OffsetField(3)) + 16, 3); return b; }},
    {"corrupted PNG", [](Bytes b) {
       const std::size_t png = Get32(b, OffsetField(0)), size = Get32(b, SizeField(0));
       // Starting halfway leaves the signature and header intact, so the damage shows only when
       // the image data is decoded.
       for (std::size_t i = png + size / 2; i < png + size / 2 + 64; ++i) b[i] ^= 0x5A;
       return b;
     }},
    {"truncated PNG", [](Bytes b) { Put32(b, SizeField(0), Get32(b, SizeField(0)) / 2); return b; }},
    {"PNG header damaged", [](Bytes b) { b[Get32(b, OffsetField(0)) + 12] ^= 1; return b; }},
};

class DamagedIcon : public testing::TestWithParam<Damage> {};

TEST_P(DamagedIcon, IsRefused) {
  const Bytes ico = GetParam().make(CommittedIcon());
  // An exception of another type fails the test too.
  EXPECT_THROW(ReadIcon(ico), EInvalidGraphic);
}

INSTANTIATE_TEST_SUITE_P(Icon, DamagedIcon, testing::ValuesIn(kDamages), [](const auto& p) {
  std::string name;
  // GoogleTest allows only letters, digits and underscores here, so "no images" becomes no_images;
  // two names must not end up the same. The cast is there because isalnum is undefined for
  // negative values.
  for (const char* c = p.param.name; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  return name;
});

// Every prefix and many random byte changes of a small two-entry icon: the
// reader returns images or throws EInvalidGraphic, and nothing else happens.
TEST(Icon, DamageAnywhereEndsInImagesOrEInvalidGraphic) {
  std::vector<std::uint32_t> px(5 * 4);
  // No channel overflows into the next: the last pixel, i = 19, is 0xFFBED1E4. So all 20 pixels
  // are opaque and distinct.
  for (std::size_t i = 0; i < px.size(); ++i) px[i] = 0xFF000000u | std::uint32_t(i * 0x0A0B0C);
  const Bytes ico = Icon({Png(5, 4, px), Dib(5, 4, px)});
  // Catches EInvalidGraphic alone; any other exception escapes and fails the test. Images that are
  // returned must have exactly width x height pixels.
  auto survives = [](const Bytes& b) {
    try {
      for (const TIconImage& img : ReadIcon(b))
        if (img.argb.size() != std::size_t(img.width) * img.height) return false;
    } catch (const EInvalidGraphic&) {
    }
    return true;
  };
  for (std::size_t n = 0; n < ico.size(); ++n)
    ASSERT_TRUE(survives(Bytes(ico.begin(), ico.begin() + std::ptrdiff_t(n)))) << n;
  // A fixed seed repeats the same changes in each run, so the round printed on failure can be
  // reproduced.
  std::mt19937 rng(7);
  for (int round = 0; round < 3000; ++round) {
    Bytes b = ico;
    // The right side is evaluated first, so the new value is drawn before the position; swapping
    // the draws would change every round.
    for (int k = 0; k < 3; ++k) b[rng() % b.size()] = std::uint8_t(rng());
    ASSERT_TRUE(survives(b)) << round;
  }
}

}  // namespace
