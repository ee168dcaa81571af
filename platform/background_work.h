// TBackgroundWork: threads that outlive the window that started them (an upload and its
// clean-ups), let end before the program does: bounded, never detached.
#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class TBackgroundWork {
 public:
  using Clock = std::chrono::steady_clock;
  // Makes every wait of one piece of work end by the given time at the latest.
  using TGiveUp = std::function<void(Clock::time_point)>;
  // The longest the program lets work end at its exit: a clean-up's own bound.
  static constexpr std::chrono::milliseconds kExitBound{20000};

  TBackgroundWork() = default;
  TBackgroundWork(const TBackgroundWork&) = delete;
  TBackgroundWork& operator=(const TBackgroundWork&) = delete;
  // Finish(kExitBound).
  ~TBackgroundWork();

  // Takes over `thread` (ended or not, or none) and `giveUp`, which goes with all it holds
  // only after the thread ended, on the thread that finishes the work. Never blocks.
  void Adopt(std::thread thread, TGiveUp giveUp);
  // Tells all work taken over so far to give up `bound` from now, and waits for its end.
  void Finish(std::chrono::milliseconds bound = kExitBound);

 private:
  struct Job {
    std::thread thread;
    TGiveUp giveUp;
  };
  std::mutex mutex_;
  std::vector<Job> jobs_;
};
