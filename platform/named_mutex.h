// A named system object held for the life of the process; nothing waits on it. The name is
// removed when the last process holding it lets go.
#pragma once

#include <string>

class TNamedMutex {
 public:
  explicit TNamedMutex(const std::string& name);
  ~TNamedMutex();
  TNamedMutex(const TNamedMutex&) = delete;
  TNamedMutex& operator=(const TNamedMutex&) = delete;
  bool valid() const { return fd_ >= 0; }

 private:
  std::string name_;
  int fd_ = -1;
};
