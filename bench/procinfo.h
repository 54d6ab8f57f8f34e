// What /proc tells about a measured program.
#pragma once
#include <sys/types.h>

struct Memory {
  long rss_kib = 0, hwm_kib = 0;
  long pss_kib = 0, private_dirty_kib = 0;  // from smaps_rollup
};

Memory memory_of(pid_t pid);
long cpu_ticks(pid_t pid);          // utime + stime, all threads
long wakeups(pid_t pid);            // voluntary context switches, summed over threads
int shared_libraries(pid_t pid);    // distinct shared objects mapped
