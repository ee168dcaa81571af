// Guards that undo a step however a scope is left (a return, an exception): a flag set for the
// scope's length, or any action run at its end.
#pragma once

#include <functional>
#include <utility>

// Sets `flag` for as long as it lives.
class TFlagGuard {
 public:
  explicit TFlagGuard(bool& flag) : flag_(flag) { flag_ = true; }
  ~TFlagGuard() { flag_ = false; }
  TFlagGuard(const TFlagGuard&) = delete;
  TFlagGuard& operator=(const TFlagGuard&) = delete;

 private:
  bool& flag_;
};

// Runs `atExit` when it goes.
class TScopeExit {
 public:
  explicit TScopeExit(std::function<void()> atExit) : atExit_(std::move(atExit)) {}
  ~TScopeExit() {
    if (atExit_) atExit_();
  }
  TScopeExit(const TScopeExit&) = delete;
  TScopeExit& operator=(const TScopeExit&) = delete;

 private:
  std::function<void()> atExit_;
};
