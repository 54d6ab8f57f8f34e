// The start's one deadline: from the program's start until its first frame
// is shown, nothing it waits for (a display that stops answering, a library
// or plugin that never finishes loading) may take longer than 10 s. Then the
// program ends with one line saying what it waited for, and exit code 1.
//
// The kernel's alarm ends it, since the wait may be inside a library
// (Xlib's reads, dlopen); only the kernel's own SIGALRM counts, one that
// another process sends is ignored, and SIGALRM is unblocked meanwhile.
#pragma once
#include <chrono>
#include <string_view>

#include "forms/platform.h"

namespace forms {

constexpr std::chrono::seconds kStartTime{kAnswerSeconds};

// What the program waits for from now on ("the X display ":0" does not
// answer"), as its line says it; the first call starts the deadline.
// `whileGrowing`, if given, is what the line says instead where the
// program's resident memory has grown by more than 8 MB meanwhile: a reply
// that large still arriving (an X server's resource database), not silence.
void StartWaitsFor(std::string_view what, std::string_view whileGrowing = {});
// When the deadline ends, for waits that time out on their own (poll).
std::chrono::steady_clock::time_point StartDeadline();
// The first frame is shown: the deadline is over.
void StartDone();

}  // namespace forms
