// Reading an strace log of the game (file, network and process calls) and
// sorting its calls into what the trace tests check: no display header, so
// the X and the Wayland tests share it.
#pragma once
#include <set>
#include <string>
#include <vector>

namespace trace {

struct Call {
  std::string name, args, result;
  std::string line;
};

// "1234 openat(AT_FDCWD, "/etc/x", O_RDONLY) = 3" -> openat, its arguments, "3".
std::vector<Call> ReadTrace(const std::string& path);

// The first string argument of a call: its path, for most file calls.
std::string FirstQuoted(const std::string& s);
bool Succeeded(const Call& c);
// The calls' lines, one an indented line, for a failure's message.
std::string Lines(const std::vector<const Call*>& calls);

// The calls of a trace by what they do.
struct Summary {
  std::vector<const Call*> writes;  // opened for writing, or a file changed
  std::vector<const Call*> memfds;  // memfd_create: memory, not a file
  std::vector<const Call*> sockets, connects;
  std::vector<const Call*> serving;  // bind, listen, accept
  std::vector<const Call*> starts;   // processes started, after the first exec
  std::vector<const Call*> threads;  // clone of a thread of this process
  std::vector<const Call*> files;    // every call that names a path, the failed ones too
  std::set<std::string> read;        // the paths opened for reading
  bool sanitized = false;            // the sanitizers' runtime is among them
};
Summary Summarize(const std::vector<Call>& calls);

// What the dynamic linker reads: its cache and shared libraries.
bool IsLibrary(const std::string& path);
// Besides that, the sanitizers' runtime reads the process's own /proc/self entries.
bool IsRuntimeRead(const Summary& s, const std::string& path);

}  // namespace trace
