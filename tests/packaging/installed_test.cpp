// The game as installed into a scratch DESTDIR: the installed binary shows its
// window under Xvfb, and the installed desktop entry, theme icons and the
// metadata's screenshot agree with what the program shows and carries.
#include "../e2e/xharness.h"

#include <X11/Xutil.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <regex>
#include <sstream>

#include "ico_reader.h"

using namespace e2e;

namespace {

const std::string kData = SMAYLOKHOD_INSTALL_DATA;  // DESTDIR/usr/share/
const std::string kAppId = SMAYLOKHOD_APP_ID;

// The untranslated value of `key` in the desktop entry.
std::string DesktopValue(const std::string& entry, const std::string& key) {
  std::istringstream in(entry);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
  return {};
}

// A PNG as 0xAARRGGBB pixels; empty if it cannot be read.
Image ReadPng(const std::string& path) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) return {};
  png.format = PNG_FORMAT_RGBA;
  std::vector<png_byte> rgba(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, rgba.data(), 0, nullptr)) return {};
  Image img{int(png.width), int(png.height), {}};
  for (std::size_t i = 0; i < rgba.size(); i += 4)
    img.pixels.push_back(std::uint32_t(rgba[i + 3]) << 24 | rgba[i] << 16 | rgba[i + 1] << 8 | rgba[i + 2]);
  return img;
}

// The installed game on a server of its own.
using InstalledGame = GameTest;

TEST_F(InstalledGame, TheProgramShowsTheWindowItsDesktopEntryDescribes) {
  const std::string entry = ReadFile(kData + "applications/" + kAppId + ".desktop");
  ASSERT_FALSE(entry.empty()) << "no installed desktop entry";

  // The desktop matches the running window to its entry by WM_CLASS's class.
  XClassHint hint{};
  ASSERT_TRUE(XGetClassHint(x.dpy(), g.window(), &hint));
  EXPECT_EQ(std::string(hint.res_class), DesktopValue(entry, "StartupWMClass"));
  XFree(hint.res_name);
  XFree(hint.res_class);
  EXPECT_EQ(g.Property("_NET_WM_NAME", "UTF8_STRING"), DesktopValue(entry, "Name"));
  const std::string icon = DesktopValue(entry, "Icon");
  for (const char* size : {"16x16", "48x48", "256x256"})
    EXPECT_EQ(access((kData + "icons/hicolor/" + size + "/apps/" + icon + ".png").c_str(), R_OK), 0)
        << "the entry's icon '" << icon << "' is not installed at " << size;
}

TEST(Installed, ThemeIconsAreTheApplicationIconsImages) {
  const std::string ico = ReadFile(SMAYLOKHOD_ASSETS_DIR "smaylokhod.ico");
  const auto images = forms::ReadIcon(std::span(reinterpret_cast<const std::uint8_t*>(ico.data()), ico.size()));
  for (int size : {16, 24, 32, 48, 256}) {
    SCOPED_TRACE(size);
    const std::string side = std::to_string(size);
    const Image png = ReadPng(kData + "icons/hicolor/" + side + "x" + side + "/apps/" + kAppId + ".png");
    ASSERT_EQ(png.width, size);
    ASSERT_EQ(png.height, size);
    auto same = std::find_if(images.begin(), images.end(), [&](auto& i) { return i.width == size; });
    ASSERT_NE(same, images.end());
    EXPECT_EQ(png.pixels, same->argb) << "the PNG's pixels differ from the icon's";
  }
}

// The screenshot software centres show is the repository's file that the
// metadata's URL names (checked by package.metainfo); the one taken of this
// build (SMAYLOKHOD_SCREENSHOT) shows that the game still looks like it.
TEST(Installed, TheScreenshotShowsTheGameAtItsStart) {
  const std::string meta = ReadFile(kData + "metainfo/" + kAppId + ".metainfo.xml");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(meta, m, std::regex(R"re(<image[^>]* width="(\d+)" height="(\d+)")re")));
  for (const std::string path : {SMAYLOKHOD_SCREENSHOT, SMAYLOKHOD_SCREENSHOT_TAKEN}) {
    if (path.empty()) continue;
    SCOPED_TRACE(path);
    Image shot = ReadPng(path);
    ASSERT_FALSE(shot.pixels.empty()) << "no screenshot";
    for (auto& p : shot.pixels) p &= 0xFFFFFF;
    EXPECT_EQ(Compare(shot, ExpectedFrame(562, 387, 232, 120)), "");
    // The metadata states the image's size; it must be this one's.
    EXPECT_EQ(std::stoi(m[1]), shot.width);
    EXPECT_EQ(std::stoi(m[2]), shot.height);
  }
}

}  // namespace
