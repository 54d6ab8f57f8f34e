// Wayland end-to-end harness: a headless sway of the test's own (its own
// runtime folder, run unprivileged since sway refuses root), the real game
// binary as its client, keys through wtype (virtual keyboard), the output's
// pixels through grim (screencopy), the window tree through swaymsg and jq.
#pragma once
#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "support/frames.h"
#include "support/image.h"
#include "support/process.h"
#include "support/wait.h"

namespace wl {

using namespace std::chrono_literals;

using xtest::Compare;
using xtest::ExpectedFrame;
using xtest::Image;  // 0x00RRGGBB; 0xAARRGGBB from Weston::Grab
using xtest::Output;
using xtest::Process;
using xtest::ReadFile;
using xtest::TempFile;
using xtest::WaitFor;

// A window as sway's tree shows it; sizes in logical pixels.
struct View {
  std::string shell, appId, title;
  int pid = 0;
  int x = 0, y = 0, width = 0, height = 0;  // the client area on the output
};

class Sway {
 public:
  // One headless output of `width` x `height` pixels at `scale` (1.25 too),
  // where new windows open; with `secondScale`, another as large to its right
  // at that scale.
  explicit Sway(double scale = 1, int width = 1280, int height = 1024, double secondScale = 0);
  ~Sway();
  // Whether this sway tells a window a fractional scale (1.8 and later); an
  // older one tells the next whole scale and shrinks the window's pixels itself.
  static bool TellsFractionalScales();
  // The output a window at logical x is on (0 or 1), its left edge and its scale.
  int OutputAt(int x) const { return twoOutputs_ && x >= OutputLeft(1) ? 1 : 0; }
  int OutputLeft(int output) const { return output ? int(width_ / scale_) : 0; }
  double ScaleOf(int output) const { return output ? secondScale_ : scale_; }
  // What a client needs to connect; DISPLAY empty, so no X11 fallback hides a failure.
  std::vector<std::string> ClientEnv() const;
  std::string Msg(const std::vector<std::string>& args) const;
  std::optional<View> FindView(pid_t pid) const;
  // Output 0 or 1 as shown, at its own scale.
  Image Grab(int output = 0) const;
  // wtype with these arguments, after a pause: a virtual keyboard's first
  // keymap upload can swallow keys sent at once.
  void Type(const std::vector<std::string>& args) const;
  void Kill();

 private:
  double scale_;
  int width_;
  double secondScale_;
  bool twoOutputs_;
  std::string dir_, display_, ipc_;
  Process sway_;
};

// A headless weston of the test's own, with its desktop shell. It has no
// seat (no keys) and draws no decorations for xdg-shell clients.
class Weston {
 public:
  Weston();
  ~Weston();
  std::vector<std::string> ClientEnv() const;
  // The output through weston-screenshooter.
  Image Grab() const;
  // Where a white client area of `width` x `height` is in a Grab, if it is
  // there. Weston 10's PNG takes the X byte of XRGB8888 surfaces for alpha,
  // so the whole area comes out with alpha 0 (and, premultiplied, black);
  // weston 14's is opaque, and the area white around the face. Either way
  // its top row and left column are whole runs of that, which no title bar
  // or panel has.
  struct Area {
    int left = 0, top = 0;
  };
  static std::optional<Area> ClientArea(const Image& shot, int width, int height);

 private:
  std::string dir_;
  Process weston_;
};

// The game on a Sway, as a player sees it.
class Game {
 public:
  explicit Game(Sway& sway, std::vector<std::string> env = {}, const std::string& stderrPath = {});
  Process& process() { return process_; }
  const View& view() const { return view_; }
  // The client area where it is now, in buffer pixels.
  Image Grab();
  // Waits until the client area shows the face at x, y on white.
  testing::AssertionResult FaceAt(int x, int y, int controlSize = 57, std::chrono::milliseconds timeout = 5s);
  // The view again, for a size that changes.
  void Refresh();

 private:
  Sway& sway_;
  Process process_;
  View view_;
};

}  // namespace wl
