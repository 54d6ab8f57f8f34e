// TForm, a top-level window with its controls, and TApplication, which owns
// the forms, the connection to the windowing system and the message loop.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "forms/classes.h"
#include "forms/controls.h"
#include "forms/platform.h"
#include "forms/region.h"

namespace forms {

// Only the frames that every backend can make: a fixed or a resizable one,
// both with a title bar.
enum TFormBorderStyle { bsSingle, bsSizeable };
// The title bar's buttons: biSystemMenu is the close button and the window
// menu. What a backend cannot make of them it names on stderr when the window
// is made (frame_refusals.cpp); the window is then as follows:
//   Win32: all as described.
//   X11: a fixed frame is not maximized, whatever biMaximize says (window
//     managers take equal least and greatest sizes to forbid it); without
//     biSystemMenu the window menu goes but the close button stays, since a
//     window manager that took it would also take Alt+F4.
//   Wayland, decorations drawn by the compositor: only the fixed size can be
//     asked for (xdg_toplevel's least and greatest size); the buttons stay,
//     and a fixed frame is not maximized.
//   Wayland, libdecor's decorations (or none): the close and minimize buttons
//     follow the settings; the maximize button follows the frame (resizable
//     or not), whatever biMaximize says.
enum TBorderIcon : std::uint8_t { biSystemMenu = 1, biMinimize = 2, biMaximize = 4 };

// What the layout needs of the form's font; the form draws no text itself.
struct TFont {
  std::string Name = "Tahoma";
  int Height = -11;  // negative: the character height in pixels
};

class TApplication;

class TForm : public TComponent {
 public:
  explicit TForm(TComponent* owner);
  ~TForm() override;

  // Settings; the defaults are those of a new form of the desktop. Each is
  // read where it acts (Show, painting, the layout scaling); what else a
  // description stores is checked and dropped (form_properties.cpp).
  std::string Caption;
  int ClientWidth = 0, ClientHeight = 0;
  TColor Color = clBtnFace;
  TFont Font;
  int PixelsPerInch = 96;  // the density the layout was designed at
  int TextHeight = 0;      // the font's text height at that density; 0 if not stored
  TFormBorderStyle BorderStyle = bsSizeable;
  std::uint8_t BorderIcons = biSystemMenu | biMinimize | biMaximize;
  bool Scaled = true;
  TKeyEvent OnKeyDown;

  void Show();
  // Closes the form; closing the main form ends the application's loop, and
  // its window is told (TPlatformWindow::Closed).
  void Close();

  void InvalidateRect(const TRect& clientRect);
  void Invalidate();
  std::span<TControl* const> Controls() const { return controls_; }

  // Reads the window description named after the form's class, as it is
  // created; the layout is then scaled to the screen.
  void ReadDescription();
  void Loaded() override;

  static const TClassInfo Meta;
  const TClassInfo& ClassInfo() const override { return Meta; }

 private:
  friend class TControl;
  friend void InputKeyDown(TForm&, Word, TShiftState);
  friend void InputExpose(TForm&, const TRect&, bool);
  friend void InputResize(TForm&, int, int);
  friend void InputPaint(TForm&);
  friend void InputDensity(TForm&, int);
  friend void InputFrameMade(TForm&, const TFrameAbilities&);
  friend void ScaleForm(TForm&, TPlatform&, int);
  void InsertControl(TControl& c) { controls_.push_back(&c); }
  void RemoveControl(TControl& c);
  void InvalidateOverBackground(const TRect& area);
  bool FocusNavigate(Word key, TShiftState shift);
  void PaintInvalid();
  TApplication* Application() const;
  TPlatform& Platform() const;

  std::vector<TControl*> controls_;
  // The layout as the description gave it, kept by the first scaling so
  // that the form can be laid out anew at another density; and where each
  // control stands, so that one moved since is scaled from where it is.
  struct TDesign {
    int fontHeight, clientWidth, clientHeight;
    struct TPlace {
      std::array<int, 4> from;  // its bounds at text height `m`
      int m;
      std::array<int, 4> made;  // the bounds the last scaling gave it
    };
    std::vector<TPlace> places;  // of each control, in order
    int m;                       // the text height the form is laid out at
  };
  std::optional<TDesign> design_;
  TRegion invalid_;
  std::unique_ptr<TPlatformWindow> window_;
  std::uint32_t windowBackground_ = 0;  // the background the window was opened with
  bool firstFrameShown_ = false;
  unsigned frameRefused_ = 0;  // the frame settings last named as refused
};

class TApplication : public TComponent {
 public:
  TApplication() : TComponent(nullptr) {}
  ~TApplication() override;

  // Who the program is (platform.h); before Initialize, so that a failure to
  // connect is said in the program's name.
  void SetIdentity(TProgramIdentity identity);
  // Connects to the windowing system. Nothing else is needed here.
  void Initialize();
  bool MainFormOnTaskBar = false;

  // Creates a form of class T from its window description; the first form
  // created becomes the main form. `reference` refers to it from then on.
  template <class T>
  void CreateForm(T*& reference) {
    Protect([&] {
      T* form = new T(this);  // the application owns it from here on
      reference = form;
      form->ReadDescription();
      if (!mainForm_) mainForm_ = form;
    });
  }

  // Shows the main form and runs the message loop until it closes; where the
  // system runs the loop (TPlatform::CallsBack), it returns once it is shown.
  void Run();
  void Terminate() { terminated_ = true; }
  // Waits for events, dispatches them and paints.
  void HandleMessage();
  // Dispatches what is pending and paints, without waiting.
  void ProcessMessages();

  TForm* MainForm() const { return mainForm_; }
  // The windowing system, connected to on first use (OpenPlatform).
  TPlatform& Platform();

  // The default handling of an error that reaches the application: the
  // message goes to standard error.
  static void ShowException(const std::exception& e);

 private:
  // Runs a step of the start-up; an error there ends the program with exit code 1.
  void Protect(const std::function<void()>& step);

  std::unique_ptr<TPlatform> platform_;
  TForm* mainForm_ = nullptr;
  bool terminated_ = false;
};

// The program's application object.
extern TApplication* Application;

}  // namespace forms
