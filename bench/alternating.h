// Side-by-side timing for the benchmarks: runs two sides in turn over several repetitions in one
// process and prints the median ratio of their times with its spread.
#pragma once

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace bench {

struct TSide {
  std::string name;
  std::function<void()> run;   // one unit of work
  long long outputBytes = -1;  // encoder output size, printed when known
};

// Alternates A and B `repetitions` times, each turn timing `batch` runs, and prints
// "their time / our time" (B over A): above 1 means A is faster.
// Times are this thread's CPU time: on a machine shared with other work, time spent waiting
// for a core would otherwise land on whichever side happened to be running.
inline double CompareAlternating(const char* figure, const TSide& a, const TSide& b,
                                 int repetitions = 9, int batch = 5) {
  auto now = [] {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
  };
  auto time = [batch, &now](const TSide& s) {
    const double t0 = now();
    for (int i = 0; i < batch; ++i) s.run();
    return (now() - t0) / batch;
  };
  a.run();  // warm both sides
  b.run();
  std::vector<double> ratios, ta, tb;
  for (int r = 0; r < repetitions; ++r) {
    // Swap the order each turn so neither side always runs on a warm cache.
    double x, y;
    if (r % 2 == 0) {
      x = time(a);
      y = time(b);
    } else {
      y = time(b);
      x = time(a);
    }
    ta.push_back(x);
    tb.push_back(y);
    ratios.push_back(y / x);
  }
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
  };
  const double m = median(ratios);
  const auto [lo, hi] = std::minmax_element(ratios.begin(), ratios.end());
  std::printf("%s: %s %.3f ms CPU", figure, a.name.c_str(), median(ta) * 1e3);
  if (a.outputBytes >= 0) std::printf(" (%lld bytes)", a.outputBytes);
  std::printf(", %s %.3f ms CPU", b.name.c_str(), median(tb) * 1e3);
  if (b.outputBytes >= 0) std::printf(" (%lld bytes)", b.outputBytes);
  std::printf("; ratio %s/%s median %.3f, spread %.3f..%.3f over %d\n", b.name.c_str(),
              a.name.c_str(), m, *lo, *hi, repetitions);
  return m;
}

}  // namespace bench
