// A form's frame settings on Wayland, against the fake compositor: a fixed
// frame asks for equal least and greatest sizes, in logical pixels, also after
// it is laid out for another density, through xdg_toplevel or libdecor; what
// the window's decorations cannot make is named in one line.
#include "fakewl/driver.h"

using namespace fakewl;
using xtest::WaitFor;

namespace {

TEST(FakeWayland, AFixedFrameAsksForEqualLeastAndGreatestSizesAndNamesWhatItCannotMake) {
  struct Case {
    const char* what;
    std::vector<std::string> flags, lines;
    int width, height;    // the buffer drawn
    int limitW, limitH;   // the least and greatest size, of the client area; 0: no limits
    bool decorated;       // by libdecor
    const char* refused;  // what stderr says the frame cannot make
  };
  const std::string fixed = "BorderStyle = bsSingle";
  // clang-format off
  const Case cases[] = {
      {"the compositor's decorations", {}, {fixed, "BorderIcons = [biSystemMenu, biMinimize]"}, 300, 200, 300,
       200, false, ""},
      {"no minimize button asked of the compositor", {}, {fixed, "BorderIcons = [biSystemMenu]"}, 300, 200, 300,
       200, false, "it can be minimized (no biMinimize)"},
      {"libdecor's", {"--client-side-decoration"}, {fixed, "BorderIcons = [biSystemMenu]"}, 300, 200, 300, 200,
       true, ""},
      {"laid out again at scale 2", {"--scale=2"}, {fixed, "BorderIcons = [biSystemMenu, biMinimize]"}, 624, 416,
       312, 208, false, ""},
      {"libdecor's at scale 2", {"--scale=2", "--client-side-decoration"}, {fixed, "BorderIcons = []"}, 624, 416,
       312, 208, true, ""},
      {"resizable", {}, {"BorderIcons = [biSystemMenu, biMinimize, biMaximize]"}, 300, 200, 0, 0, false, ""},
  };
  // clang-format on
  const std::string line = "smaylokhod: the window system cannot make the frame of FrameForm as described: ";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeCompositor fake(c.flags);
    std::vector<std::string> argv = {FRAME_FORM_BINARY};
    argv.insert(argv.end(), c.lines.begin(), c.lines.end());
    Game game(fake, {}, argv);
    // With libdecor, once its frame has taken the window over.
    EXPECT_TRUE(WaitFor([&] {
      return fake.State("shown_w") == c.width && fake.State("shown_h") == c.height &&
             fake.State("least_w") == c.limitW && (!c.decorated || fake.Send("subsurfaces") != "ok");
    })) << fake.Send("state")
        << Ending(game);
    EXPECT_EQ(fake.State("greatest_w"), c.limitW);
    EXPECT_EQ(fake.State("least_h"), c.limitH);
    EXPECT_EQ(fake.State("greatest_h"), c.limitH);
    EXPECT_EQ(game.Stderr(), *c.refused ? line + c.refused + "\n" : "");
    fake.Send("close");
    EXPECT_EQ(game.Wait(5s), 0) << Ending(game);
  }
}

}  // namespace
