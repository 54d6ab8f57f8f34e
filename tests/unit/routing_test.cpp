// Key routing: focus navigation first, then OnKeyDown, then default processing.
#include "forms/input.h"
#include "game_fixture.h"

using namespace forms;

namespace {

// A control that could take the focus, as an edit box would.
class TFocusable : public TControl {
 public:
  using TControl::TControl;
  bool CanFocus() const override { return true; }
  void Paint(TCanvas&) override {}
};

TEST(Routing, ArrowsReachTheHandlerBecauseNothingCanTakeTheFocus) {
  Game g;
  g.Press(VK_RIGHT);
  EXPECT_EQ(g.sprite().Left(), 236);
}

TEST(Routing, WithAFocusableControlNavigationTakesArrowsAndTabFirst) {
  Game g;
  auto* edit = new TFocusable(g.form);
  edit->SetParent(g.form);
  int seen = 0;
  g.form->OnKeyDown = [&](TObject*, Word&, TShiftState) { ++seen; };
  for (Word key : {Word(VK_LEFT), Word(VK_UP), Word(VK_RIGHT), Word(VK_DOWN), Word(VK_TAB)}) g.Press(key);
  EXPECT_EQ(seen, 0);
  g.Press('A');
  EXPECT_EQ(seen, 1);
}

// That the game's handler leaves the key as it was is Movement's to test.
TEST(Routing, AltF4GoesThroughTheHandlerAndThenClosesTheWindow) {
  Game g;
  Word seenKey = 0;
  TShiftState seenShift;
  g.form->OnKeyDown = [&](TObject*, Word& key, TShiftState shift) {
    seenKey = key;
    seenShift = shift;
    EXPECT_FALSE(g.window().WasClosed()) << "closed before the handler";
  };
  g.Press(VK_F4, ssAlt);
  EXPECT_EQ(seenKey, VK_F4);
  EXPECT_EQ(seenShift, ssAlt);
  EXPECT_TRUE(g.window().WasClosed());
}

TEST(Routing, AKeyClearedByTheHandlerSkipsDefaultProcessing) {
  Game g;
  g.form->OnKeyDown = [](TObject*, Word& key, TShiftState) { key = 0; };
  g.Press(VK_F4, ssAlt);
  EXPECT_FALSE(g.window().WasClosed());
}

// A system with default processing of its own (Win32's DefWindowProc, which
// closes on Alt+F4 itself): the keys it is handed, and nothing else.
TEST(Routing, ASystemWithDefaultProcessingOfItsOwnGetsTheKeyAndTheLayerAddsNothing) {
  TApplication app;
  THeadlessPlatform& system = THeadlessPlatform::Of(app);
  system.SetSystemDefaults(true);
  TForm5* form = nullptr;
  app.CreateForm(form);
  form->Show();
  InputKeyDown(*form, VK_F4, ssAlt);  // the system closes the window itself, later
  InputKeyDown(*form, VK_RIGHT, {});
  EXPECT_EQ(system.LastWindow()->SystemKeys(), (std::vector<Word>{VK_F4, VK_RIGHT}));
  EXPECT_FALSE(system.LastWindow()->WasClosed());
  EXPECT_EQ(form->Image1->Left(), 236);
}

TEST(Routing, F4WithoutAltAndTheCloseBox) {
  Game g;
  g.Press(VK_F4);
  g.Press(VK_F4, ssCtrl);
  EXPECT_FALSE(g.window().WasClosed());
  g.platform().CloseBox(g.window());
  g.app().ProcessMessages();
  EXPECT_TRUE(g.window().WasClosed());
}

TEST(Routing, RunEndsWhenTheMainWindowCloses) {
  Game g;
  g.platform().KeyDown(g.window(), VK_RIGHT);
  g.platform().CloseBox(g.window());
  g.app().Run();
  EXPECT_TRUE(g.window().WasClosed());
  EXPECT_EQ(g.sprite().Left(), 236);
}

}  // namespace
