// The real program against the fake compositor playing a hostile or broken
// desktop: keymaps of key codes no keyboard has, outputs plugged in and out
// by the thousand, cursor themes that inherit themselves or hold huge files.
// Each must cost the game nothing: it plays on, in bounded memory and CPU.
#include <linux/input-event-codes.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

#include "fakewl/driver.h"

using namespace fakewl;
using xtest::WaitFor;

namespace {

TEST(FakeHostile, AKeymapOfKeyCodesNoKeyboardHasIsPassedOverInBoundedMemory) {
  struct Case {
    std::string keymap;
    bool sound;  // used as it is; otherwise passed over for the next one
  };
  const Case cases[] = {
      {"codes:113,200", true},  // a small sound keymap: Left at 113
      {"codes:113,1073741824", false},
      {"codes:113,100000000", false},
      {"maximum:100000000", false},
      {"codes:113,0x40000000", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keymap);
    FakeCompositor fake({"--keymap=" + c.keymap});
    Game game(fake);
    const testing::AssertionResult shown = fake.FaceAt(232, 120);
    EXPECT_TRUE(shown) << Ending(game);
    if (!shown) continue;
    if (!c.sound) fake.Send("keymap us");
    fake.Send("key " + std::to_string(KEY_LEFT));
    EXPECT_TRUE(fake.FaceAt(228, 120)) << Ending(game);
    EXPECT_TRUE(game.Running()) << Ending(game);
    EXPECT_EQ(game.Stderr(), "");
    EXPECT_LT(game.PeakRssKb(), 60 * 1024);
    EXPECT_LT(game.CpuTime(), 2s);
  }
}

TEST(FakeHostile, OutputsPluggedInAndOutByTheThousandLeaveAsManyAsThereAre) {
  FakeCompositor fake;
  Game game(fake);
  ASSERT_TRUE(fake.FaceAt(232, 120)) << Ending(game);
  const long rss = game.PeakRssKb();
  const auto cpu = game.CpuTime();
  EXPECT_EQ(fake.Send(kSanitized ? "plug 20000" : "plug 200000", 120s), "ok");
  // Every output that went was released: the one that stays is bound once.
  EXPECT_TRUE(WaitFor([&] { return fake.State("outputs") == 1; })) << fake.State("outputs");
  if (!kSanitized) {
    EXPECT_LT(game.PeakRssKb() - rss, 8 * 1024);
    EXPECT_LT(game.CpuTime() - cpu, 3s);
  }
  fake.Send("key " + std::to_string(KEY_LEFT));
  EXPECT_TRUE(fake.FaceAt(228, 120)) << Ending(game);
  EXPECT_EQ(game.Stderr(), "");
}

// An Xcursor file of `frames` entries of nominal size 24, all pointing to
// one 24 x 24 picture whose hotspot is 3, 5.
void WriteCursorFile(const std::filesystem::path& path, std::uint32_t frames) {
  std::vector<std::uint32_t> words = {0x72756358, 16, 0x10000, frames};
  const std::uint32_t image = 16 + frames * 12;
  for (std::uint32_t i = 0; i < frames; ++i) words.insert(words.end(), {0xfffd0002, 24, image});
  words.insert(words.end(), {36, 0xfffd0002, 24, 1, 24, 24, 3, 5, 50});
  words.resize(words.size() + 24 * 24, 0xff000000);
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(words.data()),
                                              std::streamsize(words.size() * 4));
}

void WriteIndex(const std::filesystem::path& theme, const std::string& inherits) {
  std::filesystem::create_directories(theme);
  std::ofstream(theme / "index.theme") << "[Icon Theme]\nInherits=" << inherits << "\n";
}

TEST(FakeHostile, ACursorThemeThatLoopsOrHoldsAHugeFileCostsTheGameNothing) {
  std::string dir = testing::TempDir() + "smaylokhod-cursors-XXXXXX";
  ASSERT_TRUE(mkdtemp(dir.data()));
  const std::filesystem::path root = dir;
  WriteIndex(root / "home/.icons/default", "default");  // the user's default theme inherits itself
  WriteIndex(root / "icons/ping", "pong");
  WriteIndex(root / "icons/pong", "ping");
  WriteCursorFile(root / "icons/huge/cursors/left_ptr", 65536);
  std::filesystem::create_directories(root / "icons/fifo/cursors");
  ASSERT_EQ(mkfifo((root / "icons/fifo/cursors/left_ptr").c_str(), 0600), 0);
  const std::string path = "XCURSOR_PATH=" + (root / "icons").string();
  struct Case {
    const char* what;
    std::vector<std::string> env;
    int side;  // of the arrow set; 0: none, the compositor's stays
  };
  const Case cases[] = {
      {"a theme that inherits itself", {"HOME=" + (root / "home").string(), "XCURSOR_PATH", "XCURSOR_THEME"}, 0},
      {"two themes that inherit each other", {path, "XCURSOR_THEME=ping"}, 0},
      {"a file of 65536 frames", {path, "XCURSOR_THEME=huge"}, 24},
      {"a FIFO for a file", {path, "XCURSOR_THEME=fifo"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeCompositor fake;
    std::vector<std::string> env = {"XCURSOR_SIZE", "XDG_DATA_HOME"};
    env.insert(env.end(), c.env.begin(), c.env.end());
    Game game(fake, env);
    ASSERT_TRUE(fake.FaceAt(232, 120)) << Ending(game);
    ASSERT_EQ(fake.Send("pointer enter").rfind("ok ", 0), 0u);
    // Handled after the enter: the game still plays.
    fake.Send("key " + std::to_string(KEY_LEFT));
    EXPECT_TRUE(fake.FaceAt(228, 120)) << Ending(game);
    EXPECT_EQ(fake.Value("cursor", "count"), c.side ? 1 : 0);
    if (c.side) {
      EXPECT_EQ(fake.Value("cursor", "w"), c.side);
      EXPECT_EQ(fake.Value("cursor", "hotspot_x"), 3);
      EXPECT_EQ(fake.Value("cursor", "hotspot_y"), 5);
    }
    EXPECT_TRUE(game.Running()) << Ending(game);
    EXPECT_EQ(game.Stderr(), "");
    EXPECT_LT(game.PeakRssKb(), 60 * 1024);
    EXPECT_LT(game.CpuTime(), 2s);
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
