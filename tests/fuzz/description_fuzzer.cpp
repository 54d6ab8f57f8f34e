// Any bytes as a window description: read into the game's window class as
// the game reads its own, then shown, moved with the arrow keys and painted
// on the headless backend. A description may be refused with
// EDescriptionError, and a picture in it may fail to decode at the first
// paint with EInvalidGraphic; a crash, a sanitizer's report or any other
// exception is a finding.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "forms/description.h"
#include "forms/errors.h"
#include "forms/forms.h"
#include "forms/headless/headless.h"
#include "window/form5.h"

using namespace forms;

namespace {

// Windows larger than this are not painted: their framebuffer alone would
// be the fuzzer's whole memory limit, and tells nothing about the reader.
constexpr std::int64_t kMaxPaintedPixels = 1 << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TApplication app;
  THeadlessPlatform& headless = THeadlessPlatform::Of(app);
  // Not the designed 13: the layout is scaled, by 16/13, with every read.
  headless.SetTextHeight([](const TFontSpec&) { return 16; });
  auto* form = new TForm5(&app);  // the application frees it
  try {
    ReadComponent(*form, std::string_view(reinterpret_cast<const char*>(data), size), "fuzz input");
  } catch (const EDescriptionError&) {
    return 0;
  }
  if (std::int64_t(form->ClientWidth) * form->ClientHeight > kMaxPaintedPixels) return 0;
  form->Show();
  // The handler needs its sprite, which the game's own description always creates.
  if (form->Image1)
    for (Word key : {VK_RIGHT, VK_DOWN, VK_LEFT, VK_UP, VK_RIGHT}) headless.KeyDown(*headless.LastWindow(), key);
  try {
    app.ProcessMessages();
  } catch (const EInvalidGraphic&) {
  }
  return 0;
}
