// Named mutex as a POSIX named semaphore: created (or opened when it exists), never waited on,
// so a second copy of the program starts normally.
#include "platform/named_mutex.h"

#include <fcntl.h>
#include <semaphore.h>

TNamedMutex::TNamedMutex(const std::string& name) {
  sem_t* s = sem_open(("/" + name).c_str(), O_CREAT, 0600, 1);
  handle_ = (s == SEM_FAILED) ? nullptr : s;  // a failure is not reported
}

TNamedMutex::~TNamedMutex() {
  if (handle_) sem_close(static_cast<sem_t*>(handle_));
}
