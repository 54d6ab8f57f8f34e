// The Windows program as a file: a 32-bit GUI exe that needs no DLL beyond
// Windows' own, and carries its icon, manifest and window description.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <set>

#include "pe_file.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes ReadBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(f), {});
}
std::string Text(std::span<const std::uint8_t> b) { return std::string(b.begin(), b.end()); }
Bytes Copy(std::span<const std::uint8_t> b) { return Bytes(b.begin(), b.end()); }
std::uint16_t U16(std::span<const std::uint8_t> b, std::size_t at) { return std::uint16_t(b[at] | b[at + 1] << 8); }
std::uint32_t U32(std::span<const std::uint8_t> b, std::size_t at) { return U16(b, at) | std::uint32_t(U16(b, at + 2)) << 16; }

constexpr std::uint16_t kIcon = 3, kRcData = 10, kGroupIcon = 14, kVersion = 16, kManifest = 24;
const Bytes kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

const pe::PeFile& Exe() {
  static const pe::PeFile exe(SMAYLOKHOD_WIN32_EXE);
  return exe;
}

TEST(PeFile, IsA32BitGuiProgram) {
  EXPECT_EQ(Exe().Machine(), 0x14C);        // IMAGE_FILE_MACHINE_I386
  EXPECT_EQ(Exe().OptionalMagic(), 0x10B);  // PE32, not PE32+
  EXPECT_EQ(Exe().Subsystem(), 2);          // IMAGE_SUBSYSTEM_WINDOWS_GUI: no console opens
  // IMAGE_DLLCHARACTERISTICS_TERMINAL_SERVER_AWARE: it uses no file or
  // registry that a terminal server would have to redirect.
  EXPECT_NE(Exe().DllCharacteristics() & 0x8000, 0);
  // Windows 7 and later, as the README and the zip's README say.
  EXPECT_EQ(Exe().OsVersion(), (pe::Version{6, 1}));
  EXPECT_EQ(Exe().SubsystemVersion(), (pe::Version{6, 1}));
}

TEST(PeFile, ImportsOnlyDllsOfWindowsItself) {
  // libgcc, libstdc++, winpthread and libjpeg are linked in, so none of their
  // DLLs may appear; what remains comes with every Windows.
  const std::set<std::string> system = {"kernel32.dll", "user32.dll", "gdi32.dll", "msvcrt.dll", "advapi32.dll"};
  ASSERT_FALSE(Exe().Imports().empty());
  for (std::string dll : Exe().Imports()) {
    std::transform(dll.begin(), dll.end(), dll.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    EXPECT_TRUE(system.count(dll)) << "imports " << dll;
  }
}

TEST(PeFile, CarriesTheManifestAsTheProcessManifest) {
  const auto manifest = Exe().Find(kManifest, std::uint16_t(1));  // CREATEPROCESS_MANIFEST_RESOURCE_ID
  ASSERT_TRUE(manifest);
  EXPECT_EQ(Copy(*manifest), ReadBytes(SMAYLOKHOD_SOURCE_DIR "/assets/smaylokhod.manifest"));
  const std::string text = Text(*manifest);
  for (const char* part : {"name=\"Microsoft.Windows.Common-Controls\"", "version=\"6.0.0.0\"",
                           "processorArchitecture=\"*\"", "publicKeyToken=\"6595b64144ccf1df\"", "language=\"*\"",
                           "level=\"asInvoker\"", "uiAccess=\"false\""})
    EXPECT_NE(text.find(part), std::string::npos) << "the manifest lacks " << part;
  // Not DPI-aware: on a dense screen the system scales the whole window.
  EXPECT_EQ(text.find("dpiAware"), std::string::npos);
  EXPECT_EQ(text.find("dpiAwareness"), std::string::npos);
}

TEST(PeFile, CarriesTheIconWithFiveImagesTheLargestAsPng) {
  const auto group = Exe().Find(kGroupIcon, std::string("MAINICON"));
  ASSERT_TRUE(group);
  const Bytes ico = ReadBytes(SMAYLOKHOD_ASSETS_DIR "/smaylokhod.ico");
  ASSERT_GE(ico.size(), 6u);
  // The group lists the images as the ICO's directory does; each image is a
  // resource of its own, byte for byte the one in the ICO file.
  ASSERT_EQ(U16(*group, 4), 5);
  ASSERT_EQ(U16(ico, 4), 5);
  int pngs = 0;
  for (std::size_t i = 0; i < 5; ++i) {
    const std::size_t g = 6 + 14 * i, d = 6 + 16 * i;
    const int width = (*group)[g] ? (*group)[g] : 256;
    const auto image = Exe().Find(kIcon, U16(*group, g + 12));
    ASSERT_TRUE(image) << "no image for entry " << i;
    const Bytes want(ico.begin() + U32(ico, d + 12), ico.begin() + U32(ico, d + 12) + U32(ico, d + 8));
    EXPECT_EQ(Copy(*image), want) << "image " << i << " (" << width << " px)";
    const bool png = image->size() >= 8 && std::equal(kPngSignature.begin(), kPngSignature.end(), image->begin());
    EXPECT_EQ(png, width == 256) << "image " << i << " (" << width << " px)";
    pngs += png;
  }
  EXPECT_EQ(pngs, 1);
}

TEST(PeFile, CarriesTheWindowDescriptionWithThePictureWrittenIn) {
  const auto form = Exe().Find(kRcData, std::string("TFORM5"));
  ASSERT_TRUE(form);
  EXPECT_EQ(Copy(*form), ReadBytes(SMAYLOKHOD_WIN32_FORM5));
  const std::string text = Text(*form);
  EXPECT_EQ(text.find("{@"), std::string::npos) << "a picture was not written in";
  EXPECT_NE(text.find("Picture = TJPEGImage {"), std::string::npos);
}

TEST(PeFile, CarriesAVersion) {
  const auto version = Exe().Find(kVersion, std::uint16_t(1));
  ASSERT_TRUE(version);
  const std::string text = Text(*version);
  // VS_VERSION_INFO's key, in UTF-16.
  const std::string key = {'V', 0, 'S', 0, '_', 0, 'V', 0, 'E', 0, 'R', 0, 'S', 0, 'I', 0, 'O', 0, 'N', 0};
  EXPECT_NE(text.find(key), std::string::npos);
}

}  // namespace
