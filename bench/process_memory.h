// The benchmarks' memory readings of this process: resident and peak resident size from
// /proc/self/status, the peak's reset, and the closing peak-memory line.
#pragma once

#include <malloc.h>
#include <sys/resource.h>

#include <fstream>
#include <iostream>
#include <string>

namespace benchmemory {
// A value of /proc/self/status ("VmRSS:", "VmHWM:") in MB; 0 when it is not there.
inline double StatusMB(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    double kb = 0;
    if (key == field && status >> kb) return kb / 1024.0;
    status.ignore(1 << 20, '\n');
  }
  return 0;
}
inline double CurrentMB() { return StatusMB("VmRSS:"); }
inline double PeakMB() { return StatusMB("VmHWM:"); }

// Resets the peak. Freed memory goes back to the system first, so that a case does not reuse
// what the one before it left.
inline void ResetPeak() {
  malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";
}

// The whole run's peak resident memory, printed after the benchmarks' table.
inline void PrintPeakMemory() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::cout << "peak resident memory: " << usage.ru_maxrss / 1024 << " MiB\n";
}
}  // namespace benchmemory
