// What /proc tells about a measured program, and starting and ending it.
#pragma once
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

struct Memory {
  long rss_kib = 0, hwm_kib = 0;
};

Memory memory_of(pid_t pid);
long cpu_ticks(pid_t pid);          // utime + stime, all threads
long context_switches(pid_t pid);   // voluntary + nonvoluntary, summed over threads
int shared_libraries(pid_t pid);    // distinct shared objects mapped

// The current environment with DISPLAY pointing at `display`.
class ChildEnv {
 public:
  explicit ChildEnv(const std::string& display);
  char* const* envp() const { return ptrs_.data(); }

 private:
  std::vector<std::string> vars_;
  std::vector<char*> ptrs_;
};

pid_t spawn(const std::string& path, const ChildEnv& env);
// The wait status once the child has ended, or nothing if it outlived `deadline`.
std::optional<int> wait_exit(pid_t pid, std::chrono::steady_clock::time_point deadline);
