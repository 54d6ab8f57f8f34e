// The start's deadline (start_deadline.h): the kernel's alarm, and the line
// its handler writes, made beforehand since a handler may not allocate.
#include "forms/unix/start_deadline.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <string>

#include "forms/platform.h"

namespace forms {
namespace {

// A wait's line, and the one for a reply still arriving; twice, so that the
// handler never reads a wait being written: `current` names the one that is
// whole.
struct Wait {
  char line[1024];
  std::size_t length;
  char growingLine[1024];
  std::size_t growingLength;  // 0: none
  long rssAtStart;            // the peak resident memory (kB) as the wait began
};
Wait waits[2];
volatile sig_atomic_t current = 0;
// A wait whose resident memory grows by this much meanwhile (kB) is
// receiving a reply that large, not waiting on silence.
constexpr long kGrowingKb = 8 << 10;
// stderr as it was at the start: a library's output may be sent elsewhere
// meanwhile (wayland_platform.cpp's CaptureStderr).
int stderrCopy = STDERR_FILENO;
bool armed = false, done = false;
std::chrono::steady_clock::time_point endsAt;
struct sigaction oldAction = {};
sigset_t oldMask;

// The peak resident memory in kB, -1 if unknown: a system call, which a
// signal handler may make, and no file opened.
long PeakRssKb() {
  rusage usage{};
  return getrusage(RUSAGE_SELF, &usage) == 0 ? usage.ru_maxrss : -1;
}

extern "C" void OnStartTimeOut(int, siginfo_t* info, void*) {
  // No other process can send a signal that says SI_KERNEL.
  if (info->si_code != SI_KERNEL) return;
  const Wait& w = waits[current];
  const long now = w.growingLength ? PeakRssKb() : -1;
  const bool growing = now >= 0 && w.rssAtStart >= 0 && now - w.rssAtStart > kGrowingKb;
  [[maybe_unused]] const auto written =
      growing ? write(stderrCopy, w.growingLine, w.growingLength) : write(stderrCopy, w.line, w.length);
  _exit(1);
}

// `text` as the line of a wait, into `to`; its length.
std::size_t MakeLine(std::string_view text, char (&to)[1024]) {
  const std::string line = ProgramLine(std::string(text) + " (" + std::to_string(kStartTime.count()) + " s)");
  const std::size_t length = std::min(line.size(), sizeof to);
  std::memcpy(to, line.data(), length);
  to[length - 1] = '\n';  // a line cut short still ends
  return length;
}

void Arm() {
  armed = true;
  if (const int fd = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3); fd >= 0) stderrCopy = fd;
  endsAt = std::chrono::steady_clock::now() + kStartTime;
  struct sigaction sa = {};
  sa.sa_sigaction = OnStartTimeOut;
  // Xlib waits in poll, which fails with EINTR and is retried; a stray
  // signal in the middle of connect or write is restarted.
  sa.sa_flags = SA_SIGINFO | SA_RESTART;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGALRM, &sa, &oldAction);
  // A parent may start us with SIGALRM blocked, and the mask survives exec:
  // the alarm would then never arrive.
  sigset_t alarmOnly;
  sigemptyset(&alarmOnly);
  sigaddset(&alarmOnly, SIGALRM);
  pthread_sigmask(SIG_UNBLOCK, &alarmOnly, &oldMask);
  alarm(unsigned(kStartTime.count()));
}

}  // namespace

void StartWaitsFor(std::string_view what, std::string_view whileGrowing) {
  if (done) return;
  Wait& w = waits[1 - current];
  w.length = MakeLine(what, w.line);
  w.growingLength = whileGrowing.empty() ? 0 : MakeLine(whileGrowing, w.growingLine);
  w.rssAtStart = whileGrowing.empty() ? -1 : PeakRssKb();
  current = 1 - current;
  if (!armed) Arm();
}

std::chrono::steady_clock::time_point StartDeadline() {
  if (!armed) StartWaitsFor("the start does not finish");
  return endsAt;
}

void StartDone() {
  if (done || !armed) return;
  done = true;
  alarm(0);
  if (stderrCopy != STDERR_FILENO) close(stderrCopy);
  stderrCopy = STDERR_FILENO;
  // The mask first: a SIGALRM the parent meant to hold back stays held.
  pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);
  sigaction(SIGALRM, &oldAction, nullptr);
}

}  // namespace forms
