// Child processes for tests, tools and the benchmark (Linux, POSIX spawn):
// started with a changed copy of this process's environment, killed and
// reaped when their object goes.
#pragma once
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace xtest {

// This process's environment changed by `changes`: "NAME=value" sets NAME,
// a bare "NAME" removes it.
std::vector<std::string> Environment(const std::vector<std::string>& changes);

class Process {
 public:
  Process() = default;
  // Starts argv[0] (searched in PATH) in Environment(env); standard error
  // goes to `stderrPath` if one is given. With `endWithParent` the child is
  // killed when the thread that started it ends, even by a crash: for
  // servers, which would otherwise outlive a failed run (SIGTERM).
  // `stdioFd`, if one is given, becomes its standard input and output.
  Process(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
          const std::string& stderrPath = {}, bool endWithParent = false, int stdioFd = -1);
  Process(Process&& o) noexcept : pid_(o.pid_) { o.pid_ = -1; }
  Process& operator=(Process&& o) noexcept;
  ~Process();  // SIGKILL, if still running
  pid_t pid() const { return pid_; }
  // The exit code, or nullopt if still running after `timeout`; -signal if killed by one.
  std::optional<int> Wait(std::chrono::milliseconds timeout);
  void Kill(int signal);

 private:
  pid_t pid_ = -1;
};

// Runs a command to its end, started as a Process is: its standard output,
// and in `code` its exit code (-1 if a signal ended it).
std::string Output(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
                   int* code = nullptr);

}  // namespace xtest
