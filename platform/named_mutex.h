// A named system object held for the life of the process; nothing waits on it.
#pragma once

#include <string>

class TNamedMutex {
 public:
  explicit TNamedMutex(const std::string& name);
  ~TNamedMutex();
  TNamedMutex(const TNamedMutex&) = delete;
  TNamedMutex& operator=(const TNamedMutex&) = delete;
  bool valid() const { return handle_ != nullptr; }

 private:
  void* handle_ = nullptr;
};
