// The strace log's calls, parsed and sorted.
#include "reliability/trace.h"

#include <fstream>
#include <regex>
#include <sstream>

namespace trace {

// Lines that are not a finished call, such as strace's "+++ exited with 0 +++", do not match and
// are dropped. A file that cannot be opened gives an empty vector, so callers check for that
// before they use the first call.
std::vector<Call> ReadTrace(const std::string& path) {
  // The process id is optional. The arguments match greedily, so they run to the last ")" that is
  // followed by " = ", and brackets inside them do no harm.
  static const std::regex kCall(R"(^(?:\d+ +)?(\w+)\((.*)\) += (.*)$)");
  std::vector<Call> calls;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (std::regex_match(line, m, kCall)) calls.push_back({m[1], m[2], m[3], line});
  }
  return calls;
}

// In AT_FDCWD, "/etc/x", O_RDONLY the quotes stand at 10 and 17, which gives the 6 characters
// between them. Without a pair of quotes the result is empty.
std::string FirstQuoted(const std::string& s) {
  const auto open = s.find('"'), close = s.find('"', open + 1);
  return open == std::string::npos || close == std::string::npos ? "" : s.substr(open + 1, close - open - 1);
}

// "3" passes; "-1 ENOENT ..." does not, nor does the "?" strace prints for a call that never
// returned.
bool Succeeded(const Call& c) { return !c.result.empty() && c.result[0] != '-' && c.result[0] != '?'; }

std::string Lines(const std::vector<const Call*>& calls) {
  std::string s;
  for (const Call* c : calls) s += "\n  " + c->line;
  return s;
}

// The summary points into `calls`, so that vector must outlive it and stay unchanged.
Summary Summarize(const std::vector<Call>& calls) {
  static const std::regex kWriteFlags(R"(\bO_(WRONLY|RDWR|CREAT|TRUNC|APPEND)\b)");
  static const std::set<std::string> kOpens = {"open", "openat", "openat2", "open_by_handle_at"};
  static const std::set<std::string> kChanges = {
      "creat",   "unlink",    "unlinkat", "rename",   "renameat",  "renameat2",   "mkdir",
      "mkdirat", "rmdir",     "link",     "linkat",   "symlink",   "symlinkat",   "truncate",
      "chmod",   "fchmodat",  "chown",    "lchown",   "fchownat",  "mknod",       "mknodat",
      "utime",   "utimensat", "utimes",   "setxattr", "lsetxattr", "removexattr", "lremovexattr"};
  static const std::set<std::string> kServing = {"bind", "listen", "accept", "accept4", "socketpair"};
  static const std::set<std::string> kStarting = {"execve", "execveat", "fork", "vfork", "clone", "clone3"};
  Summary s;
  for (const Call& c : calls) {
    if (kOpens.count(c.name)) {
      // An attempt to open for writing counts even if it failed, while a read counts only if it
      // succeeded.
      if (std::regex_search(c.args, kWriteFlags))
        s.writes.push_back(&c);
      else if (Succeeded(c))
        s.read.insert(FirstQuoted(c.args));
    }
    if (kChanges.count(c.name)) s.writes.push_back(&c);
    if (c.name == "memfd_create") s.memfds.push_back(&c);
    if (c.name == "socket") s.sockets.push_back(&c);
    if (c.name == "connect") s.connects.push_back(&c);
    if (kServing.count(c.name)) s.serving.push_back(&c);
    // The first call is the execve of the traced program itself, not a process it started.
    if (kStarting.count(c.name) && &c != &calls.front())
      (c.args.find("CLONE_THREAD") != std::string::npos ? s.threads : s.starts).push_back(&c);
    if (c.name != "memfd_create" && !FirstQuoted(c.args).empty()) s.files.push_back(&c);
  }
  // Done after the loop, when the set of read paths is complete.
  for (const std::string& p : s.read)
    if (p.find("/libasan.so") != std::string::npos) s.sanitized = true;
  return s;
}

// /usr/lib/libc.so.6 matches; /usr/lib/locale/locale-archive does not.
bool IsLibrary(const std::string& path) {
  static const std::regex kLibraries(R"(^(/etc/ld\.so\.cache|/.*/lib[^/]*\.so(\.[0-9]+)*)$)");
  return std::regex_match(path, kLibraries);
}

// One name below /proc/self is accepted, as in /proc/self/maps, but no deeper path, and none at
// all in a run without libasan.
bool IsRuntimeRead(const Summary& s, const std::string& path) {
  static const std::regex kOwnProcess(R"(^/proc/self/\w+$)");
  return s.sanitized && std::regex_match(path, kOwnProcess);
}

}  // namespace trace
