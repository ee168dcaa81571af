// Side-by-side timing for the benchmarks: runs two sides in turn over several repetitions in one
// process and prints the median ratio of their times with its spread.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace bench {

struct TSide {
  std::string name;
  std::function<void()> run;   // one unit of work
  long long outputBytes = -1;  // encoder output size, printed when known
  // The work runs in a child process, whose time this process's CPU clock never sees.
  bool childProcess = false;
  // Runs untimed before each unit of work (to release the heap, say).
  std::function<void()> before = {};
};

// Alternates A and B `repetitions` times, each turn timing `batch` runs, and prints
// "their time / our time" (B over A): above 1 means A is faster.
// Times are CPU time: this process's, all its threads (a save reduces colours on workers), or for
// a side that runs child processes theirs (user and system, waited for). On a machine shared with
// other work, time spent waiting for a core would otherwise land on whichever side happened to be
// running. When a side runs a child process the wall-clock figure comes first, as that is what a
// user waits; it is only as good as the machine is idle, so the load is printed beside it, followed
// by the CPU figure.
inline double CompareAlternating(const char* figure, const TSide& a, const TSide& b,
                                 int repetitions = 9, int batch = 5) {
  const bool wall = a.childProcess || b.childProcess;
  struct TTimes {
    double wall = 0, cpu = 0;
  };
  auto seconds = [](const timespec& t) { return double(t.tv_sec) + double(t.tv_nsec) * 1e-9; };
  auto now = [&seconds](const TSide& s) {
    TTimes t;
    timespec w{};
    clock_gettime(CLOCK_MONOTONIC, &w);
    t.wall = seconds(w);
    if (s.childProcess) {
      rusage u{};
      getrusage(RUSAGE_CHILDREN, &u);
      t.cpu = double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
              double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
    } else {
      timespec c{};
      clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &c);
      t.cpu = seconds(c);
    }
    return t;
  };
  auto time = [batch, &now](const TSide& s) {
    TTimes sum;
    if (!s.before) {
      const TTimes t0 = now(s);
      for (int i = 0; i < batch; ++i) s.run();
      const TTimes t1 = now(s);
      sum = {t1.wall - t0.wall, t1.cpu - t0.cpu};
    } else {
      for (int i = 0; i < batch; ++i) {
        s.before();
        const TTimes t0 = now(s);
        s.run();
        const TTimes t1 = now(s);
        sum.wall += t1.wall - t0.wall;
        sum.cpu += t1.cpu - t0.cpu;
      }
    }
    return TTimes{sum.wall / batch, sum.cpu / batch};
  };
  // Warm both sides; a child process has nothing to warm, and its first run costs as long as
  // any other.
  if (!a.childProcess) a.run();
  if (!b.childProcess) b.run();
  std::vector<double> wallRatios, cpuRatios, wa, wb, ca, cb;
  for (int r = 0; r < repetitions; ++r) {
    // Swap the order each turn so neither side always runs on a warm cache.
    TTimes x, y;
    if (r % 2 == 0) {
      x = time(a);
      y = time(b);
    } else {
      y = time(b);
      x = time(a);
    }
    wa.push_back(x.wall);
    wb.push_back(y.wall);
    ca.push_back(x.cpu);
    cb.push_back(y.cpu);
    wallRatios.push_back(y.wall / x.wall);
    cpuRatios.push_back(y.cpu / x.cpu);
  }
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
  };
  auto print = [&](const char* clock, const std::vector<double>& ta, const std::vector<double>& tb,
                   const std::vector<double>& ratios) {
    const auto [lo, hi] = std::minmax_element(ratios.begin(), ratios.end());
    std::printf("%s: %s %.3f ms %s", figure, a.name.c_str(), median(ta) * 1e3, clock);
    if (a.outputBytes >= 0) std::printf(" (%lld bytes)", a.outputBytes);
    std::printf(", %s %.3f ms %s", b.name.c_str(), median(tb) * 1e3, clock);
    if (b.outputBytes >= 0) std::printf(" (%lld bytes)", b.outputBytes);
    std::printf("; ratio %s/%s median %.3f, spread %.3f..%.3f over %d", b.name.c_str(),
                a.name.c_str(), median(ratios), *lo, *hi, repetitions);
  };
  if (!wall) {
    print("CPU", ca, cb, cpuRatios);
    std::printf("\n");
    return median(cpuRatios);
  }
  print("wall", wa, wb, wallRatios);
  double load[1] = {0};
  if (getloadavg(load, 1) == 1) std::printf("; load %.1f", load[0]);
  std::printf("\n");
  print("CPU", ca, cb, cpuRatios);
  std::printf("\n");
  return median(wallRatios);
}

}  // namespace bench
