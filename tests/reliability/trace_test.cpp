// Nothing but the display: traced from its start to its close, the game
// writes no file, reads none but its libraries, makes no connection but the
// one to its X server, and starts no process. SMAYLOKHOD_BINARY here is a script that runs the game
// under strace, writing the trace where SMAYLOKHOD_TRACE says.
#include "e2e/xharness.h"
#include "reliability/trace_check.h"

using namespace e2e;

namespace {

using namespace trace;

TEST(Trace, TheGameTouchesNothingButItsDisplay) {
  const std::string trace = TracePath("x11");
  XServer x;
  {
    // LeakSanitizer, in the sanitizer build, stops the program's threads
    // with ptrace, which strace already holds.
    Game g(x, {"SMAYLOKHOD_TRACE=" + trace, "ASAN_OPTIONS=detect_leaks=0"});
    EXPECT_FACE(g, 232, 120);
    g.Key("Right", {}, 3);
    g.Key("Down");
    EXPECT_FACE(g, 244, 124);
    g.Key("F4", {"Alt_L"});
    ASSERT_EQ(g.WaitExit(10s), 0);
  }
  const std::vector<Call> calls = ReadTrace(trace);
  std::remove(trace.c_str());
  ASSERT_FALSE(calls.empty()) << "no trace in " << trace;
  ASSERT_EQ(calls.front().name, "execve") << calls.front().line;

  // Read, besides the connection: the dynamic linker's cache and the shared
  // libraries. No font, no configuration, no locale database, no cache.
  const std::string others =
      CheckRun(Summarize(calls), calls.size(), "/tmp/.X11-unix/X" + x.name().substr(1), Allowed{});
  EXPECT_TRUE(others.empty()) << "opened besides its libraries:" << others;
}

}  // namespace
