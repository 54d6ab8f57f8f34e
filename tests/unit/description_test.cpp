// Window descriptions: the game's own is read with every stored value, and a
// description that cannot be read is a clear error naming line and property;
// the frame settings reach the backend, and what it cannot make is named.
#include "forms/description.h"

#include "forms/errors.h"
#include "forms/input.h"
#include "game_fixture.h"

using namespace forms;

namespace {

TEST(Description, TheGameWindowHasItsStoredValuesAndTheDefaults) {
  Game g;
  TForm5& f = *g.form;
  EXPECT_EQ(f.Name(), "Form5");
  // Written as escaped UTF-8 bytes, two for each of the nine letters, so the comparison does not
  // depend on how the compiler reads this source.
  EXPECT_EQ(f.Caption, "\xD0\xA1\xD0\xBC\xD0\xB0\xD0\xB9\xD0\xBB\xD0\xBE\xD1\x85\xD0\xBE\xD0\xB4");  // Смайлоход
  EXPECT_EQ(f.ClientWidth, 562);
  EXPECT_EQ(f.ClientHeight, 387);
  EXPECT_EQ(f.Color, clWhite);
  EXPECT_EQ(f.Font.Name, "Tahoma");
  EXPECT_EQ(f.Font.Height, -11);
  EXPECT_EQ(f.PixelsPerInch, 96);
  EXPECT_EQ(f.TextHeight, 13);
  EXPECT_TRUE(f.OnKeyDown);
  // Not stored: the defaults.
  EXPECT_EQ(f.BorderStyle, bsSizeable);
  EXPECT_EQ(f.BorderIcons, biSystemMenu | biMinimize | biMaximize);
  EXPECT_TRUE(f.Scaled);
  ASSERT_NE(f.Image1, nullptr);
  EXPECT_EQ(f.Image1->Name(), "Image1");
  EXPECT_EQ(f.Image1->Owner(), &f);
  // Compares the whole list, so a second control, or a missing one, fails as surely as a wrong
  // one.
  EXPECT_EQ(std::vector<TControl*>(f.Controls().begin(), f.Controls().end()), std::vector<TControl*>{f.Image1});
  EXPECT_FALSE(f.Image1->CanFocus());
  // What the window asks of the system.
  const TWindowParams& p = g.window().Params();
  EXPECT_EQ(p.caption, f.Caption);
  // White has the same value in either byte order, so this line cannot show a swap of red and blue
  // between the form's colour and the window's.
  EXPECT_EQ(p.background, 0xFFFFFFu);
  EXPECT_TRUE(p.sizeable && p.systemMenu && p.minimize && p.maximize && p.appWindow);
}

// A form class for descriptions written by the tests.
class TTestForm : public TForm {
 public:
  using TForm::TForm;
  // Null until ReadComponent meets an object of this name and sets the field through kFields. Both
  // fields have to be filled: a description that leaves one out is refused, so one meant to be
  // read to its end must hold both images.
  TImage* Image1 = nullptr;
  TImage* Image2 = nullptr;
  // Does nothing: the tests only need a published method whose name a description can give to
  // OnKeyDown.
  void FormKeyDown(TObject*, Word&, TShiftState) {}
  static const TClassInfo Meta;
  const TClassInfo& ClassInfo() const override { return Meta; }
};
// The text names here are what a description is matched against; the member pointers say which
// field gets the object. A renamed member needs its string changed too, since the compiler does
// not compare the two.
const TFieldInfo kFields[] = {{"Image1", &PublishedField<TTestForm, TImage, &TTestForm::Image1>},
                              {"Image2", &PublishedField<TTestForm, TImage, &TTestForm::Image2>}};
const TMethodInfo kMethods[] = {{"FormKeyDown", &PublishedKeyEvent<TTestForm, &TTestForm::FormKeyDown>}};
// Defined after the two tables because it refers to them. The link to TForm::Meta is what ties
// this class to the properties of its base, such as Caption and Color, which neither table lists.
const TClassInfo TTestForm::Meta{"TTestForm", &TForm::Meta, {}, kFields, kMethods};

// Reads into a throwaway form and lets any exception through to the caller. The application is
// declared first, so it outlives the form that was given it as owner, also when an exception
// unwinds both.
void Read(const std::string& text) {
  TApplication app;
  TTestForm form(&app);
  ReadComponent(form, text, "test");
}

TEST(Description, ReadsCommentsSetsEscapesAndNestedObjects) {
  TApplication app;
  auto* form = new TTestForm(&app);
  // Image2 comes before Image1, the reverse of kFields, so the fields must be filled by name and
  // not by position. The doubled quote stands for one quote inside the string, and 255 must equal
  // clRed, which puts red in the low byte of a colour.
  ReadComponent(*form,
                "// a comment\n"
                "object F: TTestForm\n"
                "  Caption = 'it''s'\n"
                "  Font.Style = [fsBold, fsItalic]\n"
                "  Color = 255\n"
                "  OnKeyDown = FormKeyDown\n"
                "  object Image2: TImage\n"
                "    Left = -5\n"
                "  end\n"
                "  object Image1: TImage\n"
                "  end\n"
                "end\n",
                "test");
  EXPECT_EQ(form->Caption, "it's");
  EXPECT_EQ(form->Color, clRed);
  EXPECT_TRUE(form->OnKeyDown);
  ASSERT_NE(form->Image2, nullptr);
  EXPECT_EQ(form->Image2->Left(), -5);
  ASSERT_NE(form->Image1, nullptr);
  // Image1 stores no Left, so it must stay at 0 and not pick up the -5 read for the object before
  // it.
  EXPECT_EQ(form->Image1->Left(), 0);
}

// What the backends make of them is their own tests' (tests/e2e/frame_test.cpp,
// fake_frame_test.cpp); here only that they reach the backend.
TEST(Description, TheFrameAndItsIconsReachTheWindowParameters) {
  // The property lines put into the description, and the four flags the window must then be given.
  struct Case {
    const char* stored;
    bool sizeable, systemMenu, minimize, maximize;
  };
  // Style and icons are passed on independently: bsSingle alone clears sizeable but leaves
  // maximize true, and an empty icon set clears the three icon flags but leaves sizeable true. The
  // empty first row gives the defaults.
  const Case cases[] = {
      {"", true, true, true, true},
      {"  BorderStyle = bsSingle\n", false, true, true, true},
      {"  BorderIcons = [biSystemMenu]\n", true, true, false, false},
      {"  BorderStyle = bsSingle\n  BorderIcons = [biSystemMenu, biMinimize]\n", false, true, true, false},
      {"  BorderIcons = []\n", true, false, false, false},
      {"  BorderStyle = bsSingle\n  BorderIcons = [biMaximize]\n", false, false, false, true},
  };
  for (const Case& c : cases) {
    TApplication app;
    THeadlessPlatform& headless = THeadlessPlatform::Of(app);
    TTestForm form(&app);
    // The stored lines go before the nested objects. Both images are there only because an
    // unassigned published field would be an error.
    ReadComponent(form,
                  std::string("object F: TTestForm\n") + c.stored +
                      "  object Image1: TImage\n  end\n  object Image2: TImage\n  end\nend\n",
                  "test");
    form.Show();
    // Looked up after Show, on the headless platform of this case's own application, so no window
    // of an earlier row can be taken for it.
    const TWindowParams& p = headless.LastWindow()->Params();
    EXPECT_EQ(p.sizeable, c.sizeable) << c.stored;
    EXPECT_EQ(p.systemMenu, c.systemMenu) << c.stored;
    EXPECT_EQ(p.minimize, c.minimize) << c.stored;
    EXPECT_EQ(p.maximize, c.maximize) << c.stored;
  }
}

TEST(Description, WhatAWindowCannotMakeOfTheFrameIsNamedInOneLineOnce) {
  // Fields not named keep their defaults, which must mean "can be done": the row with only
  // biSystemMenu expects silence on x11 although minimize and maximize are both left out.
  const TFrameAbilities x11{.noClose = false, .maximizeFixed = false};
  const TFrameAbilities toplevel{false, false, false, false};
  const std::string head = "the window system cannot make the frame of F as described: ";
  struct Case {
    TFormBorderStyle style;
    std::uint8_t icons;
    // A reference, and the last row binds it to a temporary. Brace initialization of the aggregate
    // keeps that temporary alive as long as the array; filling a vector with push_back would leave
    // it dangling.
    const TFrameAbilities& can;
    std::string said;  // "": nothing
  };
  // Refusals come in a fixed order, close, minimize, maximize, joined by "; ". A missing
  // biMaximize is reported only for a sizeable window: with no icons on toplevel, bsSizeable gives
  // three parts and bsSingle two.
  const Case cases[] = {
      {bsSizeable, biSystemMenu | biMinimize | biMaximize, toplevel, ""},
      {bsSingle, biSystemMenu | biMinimize, toplevel, ""},
      {bsSingle, biSystemMenu, toplevel, head + "it can be minimized (no biMinimize)\n"},
      {bsSizeable, 0, toplevel,
       head + "the close button stays (no biSystemMenu); it can be minimized (no biMinimize); it can be "
              "maximized (no biMaximize)\n"},
      {bsSingle, 0, toplevel,
       head + "the close button stays (no biSystemMenu); it can be minimized (no biMinimize)\n"},
      {bsSingle, biMaximize, x11,
       head + "the close button stays (no biSystemMenu); a bsSingle window cannot be maximized\n"},
      {bsSizeable, biSystemMenu, x11, ""},
      {bsSingle, biSystemMenu | biMinimize | biMaximize, TFrameAbilities{}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said);
    TApplication app;
    TTestForm form(&app);
    form.SetName("F");
    form.BorderStyle = c.style;
    form.BorderIcons = c.icons;
    // GoogleTest allows one stderr capture at a time, so each must be ended by GetCapturedStderr
    // before the next begins.
    testing::internal::CaptureStderr();
    InputFrameMade(form, c.can);
    InputFrameMade(form, c.can);  // told again: nothing new to say
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said);
  }
  // A window whose frame changes (other decorations) says what is refused now.
  TApplication app;
  TTestForm form(&app);
  form.SetName("F");
  form.BorderIcons = biSystemMenu;
  testing::internal::CaptureStderr();
  InputFrameMade(form, toplevel);
  // Only maximizing cannot be taken away here, so the message shrinks to one part. The third call
  // then repeats the first text in full: a message is held back when it equals the last one, not
  // when it was ever told before.
  InputFrameMade(form, TFrameAbilities{.noMaximize = false});
  InputFrameMade(form, toplevel);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            head + "it can be minimized (no biMinimize); it can be maximized (no biMaximize)\n" + head +
                "it can be maximized (no biMaximize)\n" + head +
                "it can be minimized (no biMinimize); it can be maximized (no biMaximize)\n");
}

TEST(Description, ErrorsNameTheLineAndTheProperty) {
  const std::string head = "object F: TTestForm\n";
  struct Case {
    std::string text, expected;
  };
  // Most rows leave out both images, so the faults they show must be reported before the check for
  // unassigned fields, which names the line of the object itself. Of the two invalid strings, C3
  // needs a continuation byte from 80 to BF and 28 is none, while ED A0 80 would encode a
  // surrogate, which UTF-8 forbids.
  const Case cases[] = {
      {"", "line 1: expected 'object'"},
      {"object F TTestForm\nend\n", "line 1: expected ':'"},
      {"object F: TOtherForm\nend\n", "describes a TOtherForm, not a TTestForm"},
      {head + "  Caption = 'x'\n", "'end' missing"},
      {head + "  Colour = clWhite\nend\n", "line 2: property Colour: TTestForm has no such property"},
      {head + "  Color = clMauve\nend\n", "line 2: property Color: unknown value clMauve"},
      {head + "  ClientWidth = 'wide'\nend\n", "line 2: property ClientWidth: expected a number, found a string"},
      {head + "  ClientWidth = 99999999\nend\n", "line 2: property ClientWidth: 99999999 is out of range"},
      {head + "  ClientWidth = 99999999999999999999999\nend\n", "property ClientWidth: number too large"},
      {head + "  ClientWidth = 12px\nend\n", "property ClientWidth: malformed number"},
      {head + "  ClientWidth = 1\n  ClientWidth = 2\nend\n", "line 3: property ClientWidth: stored twice"},
      {head + "  Caption = 'open\nend\n", "line 2: property Caption: unterminated string"},
      {head + "  Caption = '\xC3\x28'\nend\n", "line 2: property Caption: the string is not valid UTF-8"},
      {head + "  Caption = '\xED\xA0\x80'\nend\n", "not valid UTF-8"},
      {head + "  BorderStyle = bsDialog\nend\n", "line 2: property BorderStyle: unknown value bsDialog"},
      {head + "  BorderIcons = [biHelp]\nend\n", "line 2: property BorderIcons: unknown value biHelp"},
      {head + "  Scaled = 1\nend\n", "line 2: property Scaled: expected an identifier, found a number"},
      // Stored but ignored, and still checked.
      {head + "  Left = 'x'\nend\n", "line 2: property Left: expected a number, found a string"},
      {head + "  Top = 9999999999\nend\n", "line 2: property Top: 9999999999 is out of range"},
      {head + "  OldCreateOrder = Maybe\nend\n", "line 2: property OldCreateOrder: expected True or False"},
      {head + "  Font.Charset = MAC_CHARSET\nend\n", "line 2: property Font.Charset: unknown value MAC_CHARSET"},
      {head + "  Font.Color = clMauve\nend\n", "line 2: property Font.Color: unknown value clMauve"},
      {head + "  Font.Style = [fsShadow]\nend\n", "line 2: property Font.Style: unknown value fsShadow"},
      {head + "  OnKeyDown = FormKeyUp\nend\n", "line 2: property OnKeyDown: TTestForm has no published method FormKeyUp"},
      {head + "  Font.Style = [fsBold fsItalic]\nend\n", "expected ',' or ']'"},
      {head + "  object Image1: TButton\n  end\nend\n", "line 2: object Image1: unknown class TButton"},
      {head + "  object Image3: TImage\n  end\nend\n", "line 2: object Image3: TTestForm has no published field Image3"},
      {head + "  object Image1: TImage\n  end\n  object Image1: TImage\n  end\nend\n", "line 6: a second object named Image1"},
      {head + "  object Image1: TImage\n    Width = -1\n  end\nend\n", "line 3: property Width: -1 is out of range"},
      {head + "  object Image1: TImage\n    Picture = TJPEGImage {FFD8FF}\n  end\nend\n", "line 3: property Picture: JPEG picture"},
      {head + "  object Image1: TImage\n    Picture = TGIFImage {00}\n  end\nend\n", "line 3: property Picture: unknown graphic class TGIFImage"},
      {head + "  object Image1: TImage\n    Picture = TJPEGImage {FFD8F}\n  end\nend\n", "line 3: property Picture: binary data ends in half a byte"},
      {head + "  object Image1: TImage\n    Picture = TJPEGImage {FFD8\n", "property Picture: '}' missing"},
      {head + "  object Image1: TImage\n    Picture = TJPEGImage {FFZZ}\n  end\nend\n", "not hexadecimal"},
      {head + "  object Image1: TImage\n    object Image2: TImage\n    end\n  end\nend\n", "line 3: a TImage cannot hold other objects"},
      {head + "end\nend\n", "line 3: unexpected text after the last 'end'"},
      {head + "  OnKeyDown = FormKeyDown\n  object Image2: TImage\n  end\nend\n",
       "line 1: object F: the published field Image1 is left unassigned"},
      {head + "  object Image1: TImage\n  end\nend\n", "the published field Image2 is left unassigned"},
      {head + "  Caption = 'x' 'y'\nend\n", "line 2: unexpected text at the end of the line"},
  };
  for (const Case& c : cases) {
    try {
      Read(c.text);
      // Reached only if Read returned normally. It records the failure and lets the loop go on to
      // the other rows; an exception of another type is not caught here and ends the test.
      ADD_FAILURE() << "no error for:\n" << c.text;
    } catch (const EDescriptionError& e) {
      // A substring search, so a row may give just the part of the message that matters to it.
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos)
          << "message: " << e.what() << "\nexpected: " << c.expected;
    }
  }
}

TEST(Description, DeepNestingIsRefusedNotRecursedWithoutLimit) {
  // Well formed, every object closed: only the depth can be refused.
  auto nested = [](int depth) {
    // All objects are opened first and then all closed, so depth 8 gives eight "object" lines,
    // each inside the one before, and eight "end" lines.
    std::string text;
    for (int i = 0; i < depth; ++i) text += "object A" + std::to_string(i) + ": TImage\n";
    for (int i = 0; i < depth; ++i) text += "end\n";
    return text;
  };
  // Parsing alone accepts a TImage inside a TImage; that an image cannot hold objects is an error
  // of ReadComponent, tested above. So depth is the one thing that differs between the two calls.
  EXPECT_NO_THROW(ParseDescription(nested(8), "test"));
  try {
    // The limit itself is not pinned: it may lie anywhere from 8 up to just below 10,000. Without
    // one, a recursive parser could exhaust the stack and crash instead of throwing.
    ParseDescription(nested(10000), "test");
    ADD_FAILURE() << "10,000 nested objects were parsed";
  } catch (const EDescriptionError& e) {
    EXPECT_NE(std::string(e.what()).find("objects nested too deeply"), std::string::npos) << e.what();
  }
}

}  // namespace
