// What every traced run of the game must hold, on X11 and on Wayland alike:
// the checks both trace tests make, as GoogleTest expectations.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "reliability/trace.h"

namespace trace {

// A trace file named after this process: test runs may share the temporary directory.
inline std::string TracePath(const std::string& what) {
  return testing::TempDir() + "smaylokhod-" + what + "-trace-" + std::to_string(getpid()) + ".txt";
}

// What a run may do beyond its libraries and its one connection.
struct Allowed {
  bool memfds = false;     // true: the buffers are memfds, and there must be some
  bool threads = false;    // threads of its own
  std::regex reads{"$^"};  // further paths opened for reading
};

// Nothing written, served or started, no thread and no memfd unless allowed,
// one AF_UNIX socket, connected to `socket`. Returns what was opened for
// reading beyond the libraries and `allowed.reads`, one an indented line.
inline std::string CheckRun(const Summary& s, std::size_t callCount, const std::string& socket,
                            const Allowed& allowed) {
  EXPECT_TRUE(s.writes.empty()) << "opened for writing or changed:" << Lines(s.writes);
  if (allowed.memfds) {
    EXPECT_FALSE(s.memfds.empty()) << "no memfd for the buffers";
  } else {
    EXPECT_TRUE(s.memfds.empty()) << Lines(s.memfds);
  }
  EXPECT_TRUE(s.serving.empty()) << Lines(s.serving);
  EXPECT_TRUE(s.starts.empty()) << "started:" << Lines(s.starts);
  if (!allowed.threads) {
    EXPECT_TRUE(s.threads.empty()) << "started:" << Lines(s.threads);
  }
  EXPECT_EQ(s.sockets.size(), 1u) << Lines(s.sockets);
  for (const Call* c : s.sockets) EXPECT_EQ(c->args.rfind("AF_UNIX, ", 0), 0u) << c->line;
  EXPECT_EQ(s.connects.size(), 1u) << Lines(s.connects);
  for (const Call* c : s.connects)
    EXPECT_TRUE(FirstQuoted(c->args) == socket && c->args.find("AF_UNIX") != std::string::npos &&
                Succeeded(*c))
        << c->line << "\n  not " << socket;

  std::string list, others;
  for (const std::string& p : s.read) {
    list += "\n  " + p;
    if (!IsLibrary(p) && !IsRuntimeRead(s, p) && !std::regex_match(p, allowed.reads)) others += "\n  " + p;
  }
  std::printf("trace: %zu calls, %zu threads; opened for reading:%s\n", callCount, s.threads.size(),
              list.c_str());
  testing::Test::RecordProperty("opened_for_reading", std::to_string(s.read.size()));
  return others;
}

}  // namespace trace
