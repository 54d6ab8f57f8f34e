// Nothing but the display: traced from its start to its close, the game
// writes no file, reads none but its libraries, makes no connection but the
// one to its X server, and starts no process. SMAYLOKHOD_BINARY here is a script that runs the game
// under strace, writing the trace where SMAYLOKHOD_TRACE says.
#include "e2e/xharness.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <regex>
#include <set>
#include <sstream>

using namespace e2e;

namespace {

struct Call {
  std::string name, args, result;
  std::string line;
};

// "1234 openat(AT_FDCWD, "/etc/x", O_RDONLY) = 3" -> openat, its arguments, "3".
std::vector<Call> ReadTrace(const std::string& path) {
  static const std::regex kCall(R"(^(?:\d+ +)?(\w+)\((.*)\) += (.*)$)");
  std::vector<Call> calls;
  std::istringstream in(ReadFile(path));
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (std::regex_match(line, m, kCall)) calls.push_back({m[1], m[2], m[3], line});
  }
  return calls;
}

std::string FirstQuoted(const std::string& s) {
  const auto open = s.find('"'), close = s.find('"', open + 1);
  return open == std::string::npos || close == std::string::npos ? "" : s.substr(open + 1, close - open - 1);
}

bool Succeeded(const Call& c) { return !c.result.empty() && c.result[0] != '-' && c.result[0] != '?'; }

std::string Lines(const std::vector<const Call*>& calls) {
  std::string s;
  for (const Call* c : calls) s += "\n  " + c->line;
  return s;
}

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

  const std::regex kWriteFlags(R"(\bO_(WRONLY|RDWR|CREAT|TRUNC|APPEND)\b)");
  const std::set<std::string> kOpens = {"open", "openat", "openat2", "open_by_handle_at"};
  const std::set<std::string> kChanges = {
      "creat",   "unlink",  "unlinkat", "rename",   "renameat", "renameat2", "mkdir",     "mkdirat",
      "rmdir",   "link",    "linkat",   "symlink",  "symlinkat", "truncate", "chmod",     "fchmodat",
      "chown",   "lchown",  "fchownat", "mknod",    "mknodat",  "utime",     "utimensat", "utimes",
      "setxattr", "lsetxattr", "removexattr", "lremovexattr", "memfd_create"};
  const std::set<std::string> kServing = {"bind", "listen", "accept", "accept4", "socketpair"};
  const std::set<std::string> kStarting = {"execve", "execveat", "fork", "vfork", "clone", "clone3"};
  std::vector<const Call*> writes, sockets, connects, serving, starts;
  std::set<std::string> read;
  for (const Call& c : calls) {
    if (kOpens.count(c.name)) {
      if (std::regex_search(c.args, kWriteFlags)) writes.push_back(&c);
      else if (Succeeded(c)) read.insert(FirstQuoted(c.args));
    }
    if (kChanges.count(c.name)) writes.push_back(&c);
    if (c.name == "socket") sockets.push_back(&c);
    if (c.name == "connect") connects.push_back(&c);
    if (kServing.count(c.name)) serving.push_back(&c);
    if (kStarting.count(c.name) && &c != &calls.front()) starts.push_back(&c);
  }
  EXPECT_TRUE(writes.empty()) << "opened for writing or changed:" << Lines(writes);
  EXPECT_TRUE(serving.empty()) << Lines(serving);
  EXPECT_TRUE(starts.empty()) << "started:" << Lines(starts);
  ASSERT_EQ(sockets.size(), 1u) << Lines(sockets);
  EXPECT_EQ(sockets[0]->args.rfind("AF_UNIX, ", 0), 0u) << sockets[0]->line;
  ASSERT_EQ(connects.size(), 1u) << Lines(connects);
  const std::string xSocket = "/tmp/.X11-unix/X" + x.name().substr(1);
  const std::string path = FirstQuoted(connects[0]->args);
  EXPECT_TRUE(path == xSocket && connects[0]->args.find("AF_UNIX") != std::string::npos)
      << connects[0]->line;
  EXPECT_TRUE(Succeeded(*connects[0])) << connects[0]->line;

  // Read, besides the connection: the dynamic linker's cache and the shared
  // libraries. No font, no configuration, no locale database, no cache.
  const std::regex kLibraries(R"(^(/etc/ld\.so\.cache|/.*/lib[^/]*\.so(\.[0-9]+)*)$)");
  // In the sanitizer build the sanitizers' runtime reads the process's own
  // /proc/self entries as well.
  const bool sanitized = std::any_of(read.begin(), read.end(),
                                     [](const std::string& p) { return p.find("/libasan.so") != std::string::npos; });
  const std::regex kOwnProcess(R"(^/proc/self/\w+$)");
  std::string list, others;
  for (const std::string& p : read) {
    list += "\n  " + p;
    if (!std::regex_match(p, kLibraries) && !(sanitized && std::regex_match(p, kOwnProcess))) others += "\n  " + p;
  }
  EXPECT_TRUE(others.empty()) << "opened besides its libraries:" << others;
  std::printf("trace: %zu calls; opened for reading:%s\n", calls.size(), list.c_str());
  RecordProperty("opened_for_reading", std::to_string(read.size()));
}

}  // namespace
