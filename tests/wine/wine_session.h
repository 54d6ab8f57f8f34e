// The Windows program under Wine, on the test's own Xvfb without a window
// manager. The Wine prefix is made once in the build tree and shared; tests
// that use it run one at a time (ctest's RESOURCE_LOCK), since each ends the
// prefix's wineserver when it is done.
#pragma once
// The harness first: it brings GoogleTest in before Xlib's macros.
#include "xharness.h"

#include <string>
#include <vector>

namespace wine {

// The prefix, made by `wineboot -i` on first use; the seconds that took, or
// 0 if it was already there.
const std::string& Prefix(double* setupSeconds = nullptr);
// The environment Wine runs in: a 32-bit prefix, quiet, without Mono or Gecko.
std::vector<std::string> Environment(const e2e::XServer& x);

// Sets the prefix's screen density (LogPixels); 96 is the prefix's default.
// At any other, the system's stretching is turned off for the game, so that
// it sees that density and lays itself out by it, as on Windows 7.
void SetLogPixels(const e2e::XServer& x, int ppi);

// The program started with `wine`, its window found and focused as the
// Linux game's is.
class Session : public e2e::Game {
 public:
  // Its standard error goes to `stderrPath` if one is given.
  explicit Session(e2e::XServer& x, const std::string& stderrPath = {});
  ~Session();  // wineserver -k: nothing of this test lives on

  // Presses and releases each keysym in turn, with the modifiers held.
  void Keys(const std::vector<std::string>& keysyms, const std::vector<std::string>& modifiers = {});
  // The face, at x, y, on the white client area (empty if so, else how not).
  std::string FaceAt(int x, int y, int controlSize = 57);
  std::string Utf8Property(const char* name) const { return Property(name, "UTF8_STRING"); }
};

}  // namespace wine
