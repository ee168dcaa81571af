// Named mutex as a POSIX shared-memory object: created (or opened when it exists), never waited
// on, so a second copy of the program starts normally. Each holder keeps a shared lock on it;
// the last one to leave removes the name, and a crashed holder's lock goes with its process.
#include "platform/named_mutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <unistd.h>

TNamedMutex::TNamedMutex(const std::string& name) : name_("/" + name) {
  fd_ = shm_open(name_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd_ >= 0 && flock(fd_, LOCK_SH) != 0) {
    close(fd_);
    fd_ = -1;  // a failure is not reported: nothing relies on the object
  }
}

TNamedMutex::~TNamedMutex() {
  if (fd_ < 0) return;
  // Only a holder that can take the lock alone is the last one.
  if (flock(fd_, LOCK_EX | LOCK_NB) == 0) shm_unlink(name_.c_str());
  close(fd_);
}
