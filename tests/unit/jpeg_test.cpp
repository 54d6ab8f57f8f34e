// TJPEGImage: the header at load, one decode at the first paint, and a clear
// error for streams it cannot read.
#include "forms/jpeg.h"

#include "forms/errors.h"
#include "forms/jpeg_codec.h"
#include "game_fixture.h"
#include "jpeg_fixture.h"

using namespace forms;

namespace {

TEST(Jpeg, LoadingReadsTheSizeButDecodesNothingUntilTheFirstPaint) {
  TApplication app;
  THeadlessPlatform* p = &THeadlessPlatform::Of(app);
  // The count outlives this test's objects, so the test compares it with its starting value
  // instead of expecting 0 and 1.
  const int before = jpeg_codec::DecodeCountForTests();
  TForm5* form = nullptr;
  app.CreateForm(form);
  const TGraphic& jpeg = *form->Image1->Picture().Graphic();
  EXPECT_EQ(jpeg.Width(), 58);
  EXPECT_EQ(jpeg.Height(), 59);
  form->Show();
  // Show leaves the paint pending; the ProcessMessages below carries it out, and with it the
  // decode.
  EXPECT_EQ(jpeg_codec::DecodeCountForTests(), before);
  app.ProcessMessages();
  EXPECT_EQ(jpeg_codec::DecodeCountForTests(), before + 1);
  // Handling messages after each key keeps the moves from merging into one paint: 1 first paint +
  // 50 moves = 51.
  for (int i = 0; i < 50; ++i) {
    p->KeyDown(*p->LastWindow(), i % 2 ? VK_LEFT : VK_RIGHT);
    app.ProcessMessages();
  }
  EXPECT_EQ(p->LastWindow()->Paints(), 51);
  EXPECT_EQ(jpeg_codec::DecodeCountForTests(), before + 1);
}

TEST(Jpeg, DecodesAtFullSize) {
  TJPEGImage jpeg;
  jpeg.LoadFromStream(EncodeJpeg(70, 33, [](int x, int) { return x < 35 ? 0x000000u : 0xFFFFFFu; }));
  const TBitmap& b = jpeg.Bitmap();
  ASSERT_EQ(b.width, 70);
  ASSERT_EQ(b.height, 33);
  // Indexes below 70 lie in the top row: column 10 is in the black part (x < 35), column 60 in the
  // white. JPEG is lossy, so the values get a small tolerance.
  EXPECT_LT(b.pixels[10] & 0xFF, 8u);
  EXPECT_GT(b.pixels[60] & 0xFF, 247u);
  EXPECT_EQ(b.pixels[60] >> 24, 0u);  // no stray alpha byte
}

TEST(Jpeg, DamagedStreamsGiveAClearErrorAndNeverEndTheProcess) {
  // The largest values, 57 * 4 = 228 in green and 58 * 4 = 232 in blue, each fit their byte.
  const std::vector<std::uint8_t> good = EncodeJpeg(58, 59, [](int x, int y) { return std::uint32_t(x * 4 << 8 | y * 4); });
  std::vector<std::uint8_t> noImageData(good.begin(), good.begin() + std::ptrdiff_t(good.size() / 2));
  std::vector<std::uint8_t> badMarker = good;
  badMarker[1] = 0x00;
  std::vector<std::uint8_t> scrambled = good;
  // Leaves the first third and the two-byte end marker alone, so the header still reads and only
  // decoding can fail.
  for (std::size_t i = good.size() / 3; i < good.size() - 2; i += 7) scrambled[i] ^= 0x5A;
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    // Tells which call must throw: LoadFromStream, or the later Bitmap, which decodes.
    bool failsAtLoad;
  };
  const Case cases[] = {
      {"empty", {}, true},
      {"not a JPEG", {'G', 'I', 'F', '8', '9', 'a'}, true},
      {"only the start marker", {0xFF, 0xD8}, true},
      {"header cut short", std::vector<std::uint8_t>(good.begin(), good.begin() + 40), true},
      {"no start marker", badMarker, true},
      {"truncated image data", noImageData, false},
      {"scrambled image data", scrambled, false},
  };
  for (const Case& c : cases) {
    TJPEGImage jpeg;
    if (c.failsAtLoad) {
      EXPECT_THROW(jpeg.LoadFromStream(c.bytes), EInvalidGraphic) << c.what;
      continue;
    }
    // Outside the try: an error already at load fails the test.
    jpeg.LoadFromStream(c.bytes);
    try {
      jpeg.Bitmap();
      ADD_FAILURE() << c.what << ": decoded without an error";
    } catch (const EInvalidGraphic& e) {
      EXPECT_NE(std::string(e.what()).find("JPEG"), std::string::npos) << e.what();
    }
  }
}

TEST(Jpeg, AnUnknownGraphicClassIsAClearError) {
  TPicture picture;
  try {
    picture.LoadFromData("TGIFImage", {});
    ADD_FAILURE() << "no error";
  } catch (const EInvalidGraphic& e) {
    // Naming the class shows that the error is about it, not about the empty data.
    EXPECT_NE(std::string(e.what()).find("TGIFImage"), std::string::npos);
  }
}

}  // namespace
