#pragma once

#include <sys/resource.h>

#include <cstdio>

// Limits the process's address space to what it uses now plus 1 MiB, so that no further
// thread stack can be mapped. For death-test children only.
inline bool LimitAddressSpace() {
  FILE* f = std::fopen("/proc/self/statm", "r");
  unsigned long pages = 0;
  bool read = f && std::fscanf(f, "%lu", &pages) == 1;
  if (f) std::fclose(f);
  if (!read) return false;
  rlimit r;
  r.rlim_cur = r.rlim_max = pages * 4096 + (1 << 20);
  return setrlimit(RLIMIT_AS, &r) == 0;
}
