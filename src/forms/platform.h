// The one internal interface that every backend fills in (x11/, wayland/,
// win32/, web/, headless/). A backend translates its system's events and hands them to the
// input layer (input.h); it never calls a form's event handlers itself.
#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "forms/types.h"

namespace forms {

class TForm;

// Who the program is, as the windowing system and the program's messages name
// it; the program tells it (TApplication::SetIdentity) before it connects.
struct TProgramIdentity {
  std::string name;       // messages' prefix, X11's WM_CLASS instance, the shared memory's names
  std::string className;  // X11's WM_CLASS class, the Win32 window class's prefix
  std::string appId;      // the desktop entry's name, which Wayland's app id is; none if empty
};
const TProgramIdentity& ProgramIdentity();
// `text` as a line of the program's on standard error: "name: text\n".
std::string ProgramLine(std::string_view text);

// How long a windowing system gets to accept the program and answer it (and,
// where it configures windows, to configure the first): a peer that accepts
// and never answers would keep the program waiting for ever.
constexpr int kAnswerSeconds = 10;

// What a backend needs to create a form's window.
struct TWindowParams {
  std::string caption;                    // UTF-8
  int clientWidth = 1, clientHeight = 1;  // 1 to kMaxClientSide (types.h)
  std::uint32_t background = 0xFFFFFF;    // 0x00RRGGBB
  bool sizeable = true;                   // a resizable frame with a title bar
  bool systemMenu = true, minimize = true, maximize = true;
  bool appWindow = false;  // owns the taskbar button
};

// What a backend's frame can make of TWindowParams beyond its size (fixed or
// resizable, which every backend makes). A window tells the form what it can
// once it knows (InputFrameMade); the form then names on stderr each of its
// frame settings that the window cannot make, rather than drop it unsaid.
struct TFrameAbilities {
  bool noClose = true;        // systemMenu false: no close button (nor window menu)
  bool noMinimize = true;     // minimize false: no minimize button, nor minimizing
  bool noMaximize = true;     // maximize false on a resizable frame: no maximizing
  bool maximizeFixed = true;  // maximize true on a fixed frame: it can be maximized
};

struct TFontSpec {
  std::string name;
  int pixelHeight = 0;  // character height (em size) in pixels
};

class TPlatformWindow {
 public:
  virtual ~TPlatformWindow() = default;
  virtual void Show() = 0;
  // `area` of the client area has become invalid: arrange for InputPaint
  // once events are drained. By default the request is noted, and the
  // platform's loop paints the window (TPlatform::PaintRequested).
  virtual void RequestPaint(const TRect& /*area*/) { paintRequested_ = true; }
  // A paint can be shown now (on Wayland: not while the last frame is held).
  virtual bool CanPaint() const { return true; }
  // A paint was asked for and can be shown now.
  bool PaintDue() const { return paintRequested_ && CanPaint(); }
  // Where a band of a paint may be composed in place: the window's own pixels
  // for `band`'s top-left, rows `stride` apart. nullptr: the form composes it
  // in a buffer of its own. Either way the band is then presented.
  virtual std::uint32_t* BandTarget(const TRect& /*band*/, int& /*stride*/) { return nullptr; }
  // One band of composed pixels, client coordinates within the client area.
  virtual void Present(const TRect& area, const std::uint32_t* pixels, int stride) = 0;
  // The end of one paint: push what was presented to the screen.
  virtual void EndPaint() = 0;
  // Called once, after the first paint has been pushed: start-up work that
  // need not delay the first frame (a large icon, say) goes here.
  virtual void AfterFirstFrame() {}
  // The system's own default processing of a key-down that the form did not
  // take; true where the system has one (Win32's), which then does all of it,
  // Alt+F4 included. Elsewhere the input layer's default applies (input.cpp).
  virtual bool DefaultKeyDown(Word /*key*/, TShiftState /*shift*/) { return false; }
  // The form has closed, and as the main form it ends the run: a system with
  // loops of its own (Win32's menus, moves and sizes) leaves them now.
  virtual void Closed() {}

 private:
  friend class TPlatform;
  bool paintRequested_ = false;
};

class TPlatform {
 public:
  virtual ~TPlatform() = default;
  virtual int ScreenPixelsPerInch() = 0;
  // Ascent plus descent, in pixels, of `font`; 0 if it cannot be measured.
  // By default from the metrics the program carries (fontmetrics.h); the
  // first font it carries none for is named on stderr.
  virtual int FontTextHeight(const TFontSpec& font);
  virtual std::unique_ptr<TPlatformWindow> OpenWindow(TForm& form, const TWindowParams& params) = 0;
  // Blocks until events arrive, dispatches all that are pending, then paints.
  virtual void WaitEvents() = 0;
  // Dispatches what is pending and paints, without blocking.
  virtual void PollEvents() = 0;
  // The system runs the loop itself and calls the program back for each
  // event (a browser): Run then shows the main form and returns, and the
  // backend's callbacks feed the input layer.
  virtual bool CallsBack() const { return false; }

  // A backend's window joins its platform as it opens and leaves as it goes.
  void Register(TPlatformWindow& window, TForm& form);
  void Unregister(const TPlatformWindow& window);

 protected:
  struct TOpenWindow {
    TPlatformWindow* window;
    TForm* form;
  };
  // The windows open, in the order they opened.
  const std::vector<TOpenWindow>& Windows() const { return windows_; }
  // The open window, of the backend's class W, that the system's handle
  // `id` stands for (W::Is(id) says); nullptr for another program's or one gone.
  template <class W, class Id>
  W* FindWindow(const Id& id) const {
    for (const TOpenWindow& o : windows_)
      if (auto* w = static_cast<W*>(o.window); w->Is(id)) return w;
    return nullptr;
  }
  // What a loop does once its events are drained: paints each window whose
  // paint is due, each once.
  void PaintRequested();

 private:
  std::vector<TOpenWindow> windows_;
  bool missingFontNamed_ = false;
};

// What a platform folder defines besides its backends: OpenPlatform in
// unix/ (the Linux program), win32/, web/ and headless/; FindResourceBytes in
// embedded/ (every build but Windows') and win32/.
//
// Connects to the windowing system of the backend linked into the program.
// Throws EPlatformError.
std::unique_ptr<TPlatform> OpenPlatform();
// The bytes of a resource the program carries (the window descriptions, the
// application icon), by name, case-insensitive as Windows names are: arrays
// compiled in (embedded/resources.cpp), PE resources on Windows.
// Throws EResNotFound.
std::span<const std::uint8_t> LoadResourceBytes(std::string_view name);
// The same, or an empty span if the program does not carry it.
std::span<const std::uint8_t> FindResourceBytes(std::string_view name);

}  // namespace forms
