// /proc/PID: memory, CPU ticks, wake-ups and the libraries mapped.
#include "procinfo.h"

#include <dirent.h>

#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace {

std::string proc(pid_t pid, const std::string& leaf) {
  return "/proc/" + std::to_string(pid) + "/" + leaf;
}

// Adds up the "Name:  value" lines of a status file whose names are in `keys`.
long status_sum(const std::string& path, std::initializer_list<const char*> keys) {
  // A file that cannot be opened yields no lines, so the sum stays 0 rather than raising an error.
  std::ifstream in(path);
  std::string line;
  long sum = 0;
  // A key must match from the start of the line, colon included: "voluntary_ctxt_switches:" passes
  // over the nonvoluntary line. stol skips the blanks and stops at the unit, so "VmRSS:    1234
  // kB" adds 1234.
  while (std::getline(in, line))
    for (const char* k : keys)
      if (line.compare(0, std::strlen(k), k) == 0) sum += std::stol(line.substr(std::strlen(k)));
  return sum;
}

}  // namespace

Memory memory_of(pid_t pid) {
  std::string status = proc(pid, "status"), rollup = proc(pid, "smaps_rollup");
  return {status_sum(status, {"VmRSS:"}), status_sum(status, {"VmHWM:"}), status_sum(rollup, {"Pss:"}),
          status_sum(rollup, {"Private_Dirty:"})};
}

long cpu_ticks(pid_t pid) {
  std::ifstream in(proc(pid, "stat"));
  std::string all((std::istreambuf_iterator<char>(in)), {});
  std::istringstream rest(all.substr(all.rfind(')') + 2));  // the name may hold spaces
  std::string field;
  long utime = 0, stime = 0;
  // The text after the last ')' begins with the state, which is field 3, so i starts there; the
  // loop ends once field 15 is read.
  for (int i = 3; rest >> field && i <= 15; ++i) {  // fields are numbered from 1
    if (i == 14) utime = std::stol(field);
    if (i == 15) stime = std::stol(field);
  }
  return utime + stime;
}

long wakeups(pid_t pid) {
  long sum = 0;
  DIR* dir = opendir(proc(pid, "task").c_str());
  if (!dir) return 0;
  // Each entry under task is one thread, named by its id; the dot test drops "." and "..".
  while (dirent* d = readdir(dir))
    if (d->d_name[0] != '.')
      sum += status_sum(proc(pid, "task/") + d->d_name + "/status", {"voluntary_ctxt_switches:"});
  closedir(dir);
  return sum;
}

int shared_libraries(pid_t pid) {
  std::ifstream in(proc(pid, "maps"));
  std::string line;
  std::set<std::string> libs;
  while (std::getline(in, line)) {
    auto slash = line.find('/');
    if (slash == std::string::npos) continue;
    std::string path = line.substr(slash);
    auto base = path.rfind('/');
    // Searching from the last slash keeps a directory with ".so" in its name from counting, while
    // "libc.so.6" still matches. A library is mapped in several segments, one line each, and the
    // set counts its path once.
    if (path.find(".so", base) != std::string::npos) libs.insert(path);
  }
  return int(libs.size());
}
