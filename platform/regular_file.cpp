// Opening user files for reading, regular files only.
#include "platform/regular_file.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace regularfile {
namespace {
// Opens a path for reading only after the open descriptor has proved to be a regular file outside
// the kernel's own file systems. OpenForReading opens without blocking, checks, restores blocking
// mode and passes the descriptor to the QFile. NotRegularReason applies the same refusal() to a
// path without opening it.
constexpr char kNotRegular[] =
    "It is not a regular file (it may be a pipe or a device), so it is not read.";
constexpr char kSystemFile[] =
    "It is one of the system's own files (in /proc or /sys), which are not read.";

// The kernel's files claim a size they do not hold, and one of them (/proc/kmsg) waits for ever.
bool onKernelFileSystem(const struct statfs& fs) {
  return fs.f_type == PROC_SUPER_MAGIC || fs.f_type == SYSFS_MAGIC || fs.f_type == DEBUGFS_MAGIC ||
         fs.f_type == TRACEFS_MAGIC;
}

QString refusal(const struct stat& st, const struct statfs& fs) {
  // An empty text means accepted; both callers rely on that.
  if (!S_ISREG(st.st_mode)) return QString::fromLatin1(kNotRegular);
  if (onKernelFileSystem(fs)) return QString::fromLatin1(kSystemFile);
  return {};
}
}  // namespace

bool OpenForReading(QFile& file, const QString& path, QString* why) {
  // Without O_NONBLOCK, opening a pipe waits until something writes into it.
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    if (why) *why = QString::fromLocal8Bit(std::strerror(errno));
    return false;
  }
  struct stat st {};
  struct statfs fs {};
  QString refused;
  // Asking the descriptor, not the path, checks the very file that will be read, even if the name
  // is replaced meanwhile.
  if (::fstat(fd, &st) != 0 || ::fstatfs(fd, &fs) != 0)
    refused = QString::fromLocal8Bit(std::strerror(errno));
  else
    refused = refusal(st, fs);
  // The flag was needed only for opening; the reader gets a descriptor in ordinary blocking mode.
  if (refused.isEmpty() && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
    refused = QString::fromLocal8Bit(std::strerror(errno));
  if (!refused.isEmpty()) {
    ::close(fd);
    if (why) *why = refused;
    return false;
  }
  // On success the QFile owns the descriptor and closes it; until then each failure path must
  // close it here.
  if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    if (why) *why = file.errorString();
    return false;
  }
  return true;
}

QString NotRegularReason(const QString& path) {
  const QByteArray name = QFile::encodeName(path);
  struct stat st {};
  struct statfs fs {};
  // Links are followed, as in opening. A failed query also gives an empty text, so empty does not
  // promise that the file can be opened.
  if (::stat(name.constData(), &st) != 0 || ::statfs(name.constData(), &fs) != 0) return {};
  return refusal(st, fs);
}
}  // namespace regularfile
