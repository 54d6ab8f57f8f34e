// The frame settings a window cannot make, named on stderr: a backend says
// what its frame can do (TFrameAbilities), the form compares its settings.
#include <cstdio>
#include <string>

#include "forms/forms.h"
#include "forms/input.h"

namespace forms {
namespace {

// Each setting a frame may be unable to make: the ability it needs, the
// frame it applies to, the icon and whether the form has it, and what the
// window does instead.
struct TFrameRefusal {
  MemberOf<TFrameAbilities, bool> ability;
  bool sizeable, fixed;  // the frames it applies to
  TBorderIcon icon;
  bool iconSet;
  const char* instead;
};
const TFrameRefusal kRefusals[] = {
    {&TFrameAbilities::noClose, true, true, biSystemMenu, false, "the close button stays (no biSystemMenu)"},
    {&TFrameAbilities::noMinimize, true, true, biMinimize, false, "it can be minimized (no biMinimize)"},
    {&TFrameAbilities::noMaximize, true, false, biMaximize, false, "it can be maximized (no biMaximize)"},
    {&TFrameAbilities::maximizeFixed, false, true, biMaximize, true, "a bsSingle window cannot be maximized"},
};

}  // namespace

void InputFrameMade(TForm& form, const TFrameAbilities& can) {
  const bool sizeable = form.BorderStyle == bsSizeable;
  unsigned refused = 0;
  std::string line;
  for (unsigned i = 0; i < std::size(kRefusals); ++i) {
    const TFrameRefusal& r = kRefusals[i];
    if (can.*r.ability || !(sizeable ? r.sizeable : r.fixed) ||
        ((form.BorderIcons & r.icon) != 0) != r.iconSet)
      continue;
    refused |= 1u << i;
    line += (line.empty() ? "" : "; ") + std::string(r.instead);
  }
  if (refused == form.frameRefused_) return;
  form.frameRefused_ = refused;
  if (refused)
    std::fputs(
        ProgramLine("the window system cannot make the frame of " + form.Name() + " as described: " + line)
            .c_str(),
        stderr);
}

}  // namespace forms
