// A form's frame settings on a real X server: what the window asks of the
// window manager (WM_NORMAL_HINTS, _MOTIF_WM_HINTS), what a window manager
// makes of it (Openbox's _NET_WM_ALLOWED_ACTIONS), and the one line naming
// what X11 cannot make. The game's own frame is checked with its window.
#include <algorithm>
#include <cstdio>

#include "xharness.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

using namespace e2e;

namespace {

// The form of the tests' own, with `lines` in its description.
Launch FrameForm(std::vector<std::string> lines) {
  lines.insert(lines.begin(), FRAME_FORM_BINARY);
  return Launch{lines};
}

TEST(Frame, TheWindowAsksTheWindowManagerForItsSettingsAndNamesWhatX11CannotMake) {
  struct Case {
    std::vector<std::string> lines;
    int dpi;
    int fixedWidth, fixedHeight;  // the least and greatest size; 0: no limits
    std::vector<long> motif;      // flags, actions, decorations; empty: not set
    std::string refused;          // what stderr says X11 cannot make
  };
  const std::string line = "smaylokhod: the window system cannot make the frame of FrameForm as described: ";
  // clang-format off
  const Case cases[] = {
      {{"BorderStyle = bsSingle", "BorderIcons = [biSystemMenu, biMinimize]"}, 96, 300, 200,
       {3, 4 | 32 | 8, 2 | 8 | 16 | 32}, ""},
      {{"BorderStyle = bsSingle", "BorderIcons = [biSystemMenu, biMinimize]"}, 192, 623, 415,
       {3, 4 | 32 | 8, 2 | 8 | 16 | 32}, ""},
      {{"BorderIcons = [biSystemMenu]"}, 96, 0, 0, {3, 4 | 32 | 2, 2 | 8 | 4 | 16}, ""},
      {{"BorderStyle = bsSingle", "BorderIcons = [biMaximize]"}, 96, 300, 200, {3, 4 | 32, 2 | 8},
       line + "the close button stays (no biSystemMenu); a bsSingle window cannot be maximized\n"},
      {{}, 96, 0, 0, {}, ""},  // the designed frame: nothing to ask for
  };
  // clang-format on
  for (const Case& c : cases) {
    std::string what;
    for (const std::string& l : c.lines) what += l + "; ";
    SCOPED_TRACE(what + std::to_string(c.dpi) + " dpi");
    XServer x(c.dpi);
    x.SetXftDpi(c.dpi);
    const std::string errors = xtest::TempFile("frame-stderr");
    Game g(x, FrameForm(c.lines), {}, errors);
    XSizeHints hints;
    long supplied;
    ASSERT_TRUE(XGetWMNormalHints(x.dpy(), g.window(), &hints, &supplied));
    if (c.fixedWidth) {
      EXPECT_EQ(hints.flags & (PMinSize | PMaxSize), PMinSize | PMaxSize);
      EXPECT_EQ(hints.min_width, c.fixedWidth);
      EXPECT_EQ(hints.min_height, c.fixedHeight);
      EXPECT_EQ(hints.max_width, c.fixedWidth);
      EXPECT_EQ(hints.max_height, c.fixedHeight);
      XWindowAttributes a;
      XGetWindowAttributes(x.dpy(), g.window(), &a);
      EXPECT_EQ(a.width, c.fixedWidth);
      EXPECT_EQ(a.height, c.fixedHeight);
    } else {
      EXPECT_EQ(hints.flags & (PMinSize | PMaxSize), 0);
    }
    std::vector<long> motif = xtest::LongProperty(x.dpy(), g.window(), "_MOTIF_WM_HINTS");
    if (!motif.empty()) {
      EXPECT_EQ(motif.size(), 5u);
      motif.resize(3);
    }
    EXPECT_EQ(motif, c.motif);
    EXPECT_EQ(ReadFile(errors), c.refused);
    std::remove(errors.c_str());
  }
}

TEST(Frame, AWindowManagerNeitherResizesNorMaximizesAFixedFrame) {
  struct Case {
    std::vector<std::string> lines;
    bool allowed;  // resizing and maximizing
  };
  const Case cases[] = {
      {{"BorderStyle = bsSingle", "BorderIcons = [biSystemMenu]"}, false},
      {{}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.allowed ? "the designed frame" : "fixed, the close button only");
    XServer x;
    WindowManager wm(x);
    Game g(x, FrameForm(c.lines), {});
    // Openbox's own answer to what the window asks for.
    std::vector<std::string> actions;
    ASSERT_TRUE(WaitFor([&] {
      actions.clear();
      for (long atom : xtest::LongProperty(x.dpy(), g.window(), "_NET_WM_ALLOWED_ACTIONS")) {
        char* name = XGetAtomName(x.dpy(), Atom(atom));
        actions.emplace_back(name ? name : "");
        if (name) XFree(name);
      }
      return !actions.empty();
    }));
    auto has = [&](const char* action) { return std::count(actions.begin(), actions.end(), action) > 0; };
    EXPECT_TRUE(has("_NET_WM_ACTION_MOVE"));
    EXPECT_TRUE(has("_NET_WM_ACTION_CLOSE"));
    // (Openbox leaves minimizing allowed whatever the Motif hints say.)
    EXPECT_TRUE(has("_NET_WM_ACTION_MINIMIZE"));
    for (const char* action :
         {"_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT"})
      EXPECT_EQ(has(action), c.allowed) << action;
    g.Key("F4", {"Alt_L"});  // closed as any window is
    EXPECT_EQ(g.WaitExit(), 0);
  }
}

}  // namespace
