// What /proc tells about a measured program.
#pragma once
#include <sys/types.h>

struct Memory {
  long rss_kib = 0, hwm_kib = 0;
};

Memory memory_of(pid_t pid);
long cpu_ticks(pid_t pid);          // utime + stime, all threads
long context_switches(pid_t pid);   // voluntary + nonvoluntary, summed over threads
int shared_libraries(pid_t pid);    // distinct shared objects mapped
