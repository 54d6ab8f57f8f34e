// The X11 backend's event loop, driven without the game: events that reach
// Xlib's queue while the program paints (any reply read then brings them)
// must be handled without waiting for the connection to become readable.
#include "xharness.h"

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "forms/forms.h"
#include "forms/x11/x11_platform.h"

using namespace e2e;
using namespace forms;

namespace {

// A control that, while it is painted, puts a key press into Xlib's queue:
// it is there, but nothing more is on the socket.
class TQueueingControl : public TGraphicControl {
 public:
  TQueueingControl(TComponent* owner, Display* dpy) : TGraphicControl(owner), dpy_(dpy) {}
  void Arm(Window w) {
    key_ = {};
    key_.xkey.type = KeyPress;
    key_.xkey.display = dpy_;
    key_.xkey.window = w;
    key_.xkey.keycode = XKeysymToKeycode(dpy_, XStringToKeysym("a"));
    armed_ = true;
  }
  void Paint(TCanvas&) override {
    if (!armed_) return;
    armed_ = false;
    XPutBackEvent(dpy_, &key_);
  }

 private:
  Display* dpy_;
  XEvent key_{};
  bool armed_ = false;
};

TEST(X11EventLoop, EventsQueuedWhilePaintingAreHandledBeforeSleeping) {
  XServer x;
  setenv("DISPLAY", x.name().c_str(), 1);
  TApplication app;
  app.SetIdentity({"x11-loop-test", "X11LoopTest", ""});
  auto& platform = dynamic_cast<x11::X11Platform&>(app.Platform());
  auto* form = new TForm(&app);  // the application frees it
  form->ClientWidth = 100;
  form->ClientHeight = 80;
  bool handled = false, wokenUp = false;
  form->OnKeyDown = [&](TObject*, Word&, TShiftState) { handled = true; };
  auto* control = new TQueueingControl(form, platform.display());
  control->SetParent(form);
  control->SetBounds(0, 0, 10, 10);
  form->Show();
  const Window w = [&] {
    Window found = 0;
    WaitFor([&] {
      app.ProcessMessages();
      XWindowAttributes a;
      found = FindWindowByClass(x.dpy(), x.root(), "x11-loop-test");
      return found && XGetWindowAttributes(x.dpy(), found, &a) && a.map_state == IsViewable;
    });
    return found;
  }();
  ASSERT_NE(w, 0u);
  // The first expose, painted, then the event the window sends itself behind
  // its first frame: after that nothing is left pending.
  for (int i = 0; i < 2; ++i) {
    XSync(platform.display(), False);
    app.ProcessMessages();
  }

  // Should the loop sleep with the key in the queue, only a later event on
  // the socket wakes it: one comes after 3 s, unless the wait is over by then.
  std::mutex m;
  std::condition_variable done;
  bool returned = false;
  std::thread waker([&] {
    std::unique_lock lock(m);
    if (done.wait_for(lock, 3s, [&] { return returned; })) return;
    wokenUp = true;
    Display* d = XOpenDisplay(x.name().c_str());
    XClearArea(d, w, 0, 0, 1, 1, True);  // an expose for the window
    XCloseDisplay(d);
  });
  control->Arm(w);
  form->Invalidate();
  app.HandleMessage();
  {
    std::lock_guard lock(m);
    returned = true;
  }
  done.notify_one();
  waker.join();
  EXPECT_TRUE(handled);
  EXPECT_FALSE(wokenUp) << "the queued key waited for the next event on the connection";
}

}  // namespace
