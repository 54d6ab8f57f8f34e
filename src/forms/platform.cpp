// What the backend interface does the same for every backend: the windows
// each platform has open, the paint once a loop's events are drained, the
// default text height, the resource lookup that fails loudly.
#include "forms/platform.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "forms/errors.h"
#include "forms/fontmetrics.h"
#include "forms/input.h"
#include "forms/messages.h"

namespace forms {

int TPlatform::FontTextHeight(const TFontSpec& font) {
  // Said once a run: a second form with the same font would only repeat it.
  if (!missingFontNamed_ && font.pixelHeight > 0 && !CarriesFont(font.name)) {
    missingFontNamed_ = true;
    std::fputs(
        ProgramLine("no metrics for the font " + Quoted(font.name) + "; the layout is not scaled").c_str(),
        stderr);
  }
  return CarriedTextHeight(font);
}

void TPlatform::Register(TPlatformWindow& window, TForm& form) { windows_.push_back({&window, &form}); }

void TPlatform::Unregister(const TPlatformWindow& window) {
  std::erase_if(windows_, [&](const TOpenWindow& o) { return o.window == &window; });
}

void TPlatform::PaintRequested() {
  // By index: the list may change while a form paints.
  for (std::size_t i = 0; i < windows_.size(); ++i) {
    const TOpenWindow o = windows_[i];
    if (!o.window->PaintDue()) continue;
    o.window->paintRequested_ = false;
    InputPaint(*o.form);
  }
}

std::span<const std::uint8_t> LoadResourceBytes(std::string_view name) {
  if (auto bytes = FindResourceBytes(name); !bytes.empty()) return bytes;
  throw EResNotFound("the program carries no resource named " + std::string(name));
}

}  // namespace forms
