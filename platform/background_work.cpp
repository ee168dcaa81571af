// Work left to end in the background, finished before the program ends.
#include "platform/background_work.h"

TBackgroundWork::~TBackgroundWork() { Finish(); }

void TBackgroundWork::Adopt(std::thread thread, TGiveUp giveUp) {
  std::lock_guard lock(mutex_);
  jobs_.push_back({std::move(thread), std::move(giveUp)});
}

void TBackgroundWork::Finish(std::chrono::milliseconds bound) {
  std::vector<Job> jobs;
  {
    std::lock_guard lock(mutex_);
    jobs.swap(jobs_);
  }
  const Clock::time_point by = Clock::now() + bound;
  for (Job& j : jobs)
    if (j.giveUp) j.giveUp(by);
  for (Job& j : jobs)
    if (j.thread.joinable()) j.thread.join();
  // What the work held goes now, its own clean-ups bounded by the same time.
  jobs.clear();
}
