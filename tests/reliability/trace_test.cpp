// Nothing but the display: traced from its start to its close, the game
// writes no file, reads none but its libraries, makes no connection but the
// one to its X server, and starts no process. SMAYLOKHOD_BINARY here is a script that runs the game
// under strace, writing the trace where SMAYLOKHOD_TRACE says.
#include "reliability/trace.h"
#include "e2e/xharness.h"

#include <unistd.h>

#include <cstdio>

using namespace e2e;

namespace {

using namespace trace;

TEST(Trace, TheGameTouchesNothingButItsDisplay) {
  // Named after this process: test runs may share the temporary directory.
  const std::string trace = testing::TempDir() + "smaylokhod-trace-" + std::to_string(getpid()) + ".txt";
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

  const Summary s = Summarize(calls);
  EXPECT_TRUE(s.writes.empty()) << "opened for writing or changed:" << Lines(s.writes);
  EXPECT_TRUE(s.memfds.empty()) << Lines(s.memfds);
  EXPECT_TRUE(s.serving.empty()) << Lines(s.serving);
  EXPECT_TRUE(s.starts.empty()) << "started:" << Lines(s.starts);
  EXPECT_TRUE(s.threads.empty()) << "started:" << Lines(s.threads);
  ASSERT_EQ(s.sockets.size(), 1u) << Lines(s.sockets);
  EXPECT_EQ(s.sockets[0]->args.rfind("AF_UNIX, ", 0), 0u) << s.sockets[0]->line;
  ASSERT_EQ(s.connects.size(), 1u) << Lines(s.connects);
  const std::string xSocket = "/tmp/.X11-unix/X" + x.name().substr(1);
  const std::string path = FirstQuoted(s.connects[0]->args);
  EXPECT_TRUE(path == xSocket && s.connects[0]->args.find("AF_UNIX") != std::string::npos)
      << s.connects[0]->line;
  EXPECT_TRUE(Succeeded(*s.connects[0])) << s.connects[0]->line;

  // Read, besides the connection: the dynamic linker's cache and the shared
  // libraries. No font, no configuration, no locale database, no cache.
  std::string list, others;
  for (const std::string& p : s.read) {
    list += "\n  " + p;
    if (!IsLibrary(p) && !IsRuntimeRead(s, p)) others += "\n  " + p;
  }
  EXPECT_TRUE(others.empty()) << "opened besides its libraries:" << others;
  std::printf("trace: %zu calls; opened for reading:%s\n", calls.size(), list.c_str());
  RecordProperty("opened_for_reading", std::to_string(s.read.size()));
}

}  // namespace
