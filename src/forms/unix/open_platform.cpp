// The Linux program's backend: the first in the table (backends.cpp) that
// the session names and that the program can use. Unsetting WAYLAND_DISPLAY
// (or setting it empty) forces X11; the Wayland libraries are then not even
// loaded.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

#include "forms/errors.h"
#include "forms/unix/backends.h"

namespace forms {
namespace {

// Started with descriptor 0, 1 or 2 closed, the connection to the display
// would take it, and a library's warning to stderr would land in the X or
// Wayland stream. Each closed one is taken by /dev/null first.
void FillClosedStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd)
    if (fcntl(fd, F_GETFD) < 0 && errno == EBADF && open("/dev/null", O_RDWR) < 0) return;
}

}  // namespace

std::unique_ptr<TPlatform> OpenPlatform() {
  FillClosedStandardDescriptors();
  // A write to a pipe or connection whose other end is gone must fail with
  // EPIPE: the X connection's reaches Xlib's I/O error handler, and a line
  // on a closed stderr leaves the exit code 1 a failure has.
  std::signal(SIGPIPE, SIG_IGN);
  // A session that cannot be used is passed over for the next in silence;
  // if none can be, the one message says what each was.
  std::vector<TRefusal> refusals;
  for (const TBackend& backend : Backends()) {
    if (!backend.available()) continue;
    TRefusal refusal;
    if (auto platform = backend.open(refusal)) return platform;
    if (refusal.what.empty()) refusal.what = std::string("use ") + backend.name + " (" + refusal.why + ")";
    if (refusal.message.empty()) refusal.message = "cannot " + refusal.what;
    refusals.push_back(std::move(refusal));
  }
  if (refusals.size() == 1) throw EPlatformError(refusals.front().message);
  std::string message = "cannot";
  for (std::size_t i = 0; i < refusals.size(); ++i) message += (i ? " nor " : " ") + refusals[i].what;
  throw EPlatformError(message);
}

}  // namespace forms
