// Checked replacement of files through POSIX calls: QSaveFile drops errors that surface only
// at its final flush and ignores a failed sync, which let a full disk rename an empty file over
// a good one.
#include "platform/checked_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cerrno>
#include <cstring>
#include <random>
#include <utility>

#include "platform/scope_guard.h"

namespace {
QString errnoText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

QByteArray nativePath(const QString& path) { return QFile::encodeName(path); }

// A symbolic link is replaced at its target, so the link itself stays.
QString resolvedTarget(const QString& path) {
  const QFileInfo info(path);
  if (info.isSymLink()) {
    const QString target = info.symLinkTarget();
    if (!target.isEmpty()) return target;
  }
  return info.absoluteFilePath();
}

// ".NAME." + six lower-case hexadecimal digits + ".tmp": the temporary beside `name`.
QString tempName(const QString& name, unsigned suffix) {
  return QStringLiteral(".") + name +
         QStringLiteral(".%1.tmp").arg(suffix & 0xFFFFFF, 6, 16, QLatin1Char('0'));
}

// Temporaries of `target` that an earlier save left when it was killed mid-write. A file is
// taken only when it has exactly the writer's name, is a plain file of this user and nobody
// holds its lock: a save still being written keeps its temporary locked.
void removeLeftoverTemporaries(const QString& target) {
  const QFileInfo info(target);
  const QRegularExpression own(QStringLiteral("^\\.") +
                               QRegularExpression::escape(info.fileName()) +
                               QStringLiteral("\\.[0-9a-f]{6}\\.tmp$"));
  const QByteArray folder = nativePath(info.absolutePath());
  DIR* dir = ::opendir(folder.constData());
  if (!dir) return;
  const int dirFd = ::dirfd(dir);
  while (const dirent* entry = ::readdir(dir)) {
    if (!own.match(QFile::decodeName(entry->d_name)).hasMatch()) continue;
    struct stat st {};
    if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
        st.st_uid != ::geteuid())
      continue;
    const int fd = ::openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) continue;
    struct stat opened {};
    // The name still leads to the file looked at, and no writer has it.
    if (::fstat(fd, &opened) == 0 && opened.st_ino == st.st_ino && opened.st_dev == st.st_dev &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0)
      ::unlinkat(dirFd, entry->d_name, 0);
    ::close(fd);
  }
  ::closedir(dir);
}

void syncFolder(const QString& folder) {
  const int dir = ::open(nativePath(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}
}  // namespace

TCheckedFile::TCheckedFile(const QString& path, int mode) : path_(path) {
  const QString target = resolvedTarget(path);
  const QFileInfo info(target);
  struct stat old {};
  const bool exists = ::stat(nativePath(target).constData(), &old) == 0;
  if (exists && !S_ISREG(old.st_mode)) fail(QStringLiteral("it is not a regular file"));
  const mode_t createMode = mode >= 0 ? mode_t(mode) : mode_t(0666);
  std::random_device seed;
  std::mt19937 random(seed());
  for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
    temp_ = info.absolutePath() + QStringLiteral("/") + tempName(info.fileName(), random());
    fd_ =
        ::open(nativePath(temp_).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, createMode);
    if (fd_ < 0 && errno != EEXIST) break;
  }
  // Held until the rename, so that another save of the same file leaves this one alone.
  if (fd_ >= 0) ::flock(fd_, LOCK_EX | LOCK_NB);
  if (fd_ < 0) {
    const int error = errno;
    temp_.clear();
    fail(errnoText(error));
  }
  // The replacement keeps the permissions of the file it replaces; an explicit mode is exact.
  const mode_t wanted = mode >= 0 ? mode_t(mode) : exists ? (old.st_mode & 07777) : mode_t(-1);
  if (wanted != mode_t(-1) && ::fchmod(fd_, wanted) != 0) fail(errnoText(errno));
  target_ = target;
}

TCheckedFile::~TCheckedFile() { Cancel(); }

void TCheckedFile::Cancel() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_.isEmpty()) ::unlink(nativePath(temp_).constData());
  temp_.clear();
}

void TCheckedFile::fail(const QString& cause) {
  Cancel();
  throw EFileWriteError(QStringLiteral("Cannot write file \"%1\": %2. The file was left as it was.")
                            .arg(path_, cause),
                        cause);
}

bool TCheckedFile::Write(const char* data, qint64 size) {
  if (fd_ < 0 || !error_.isEmpty()) return false;
  while (size > 0) {
    const ssize_t n = ::write(fd_, data, size_t(size));
    if (n < 0) {
      if (errno == EINTR) continue;
      error_ = errnoText(errno);
      return false;
    }
    if (n == 0) {
      error_ = errnoText(ENOSPC);
      return false;
    }
    data += n;
    size -= n;
    written_ += n;
  }
  return true;
}

void TCheckedFile::Commit(TFolderSyncs* later) {
  if (fd_ < 0) fail(QStringLiteral("the file is not open"));
  if (!error_.isEmpty()) fail(error_);
  // Delayed allocation reports a full disk only here.
  if (::fsync(fd_) != 0) fail(errnoText(errno));
  struct stat st {};
  if (::fstat(fd_, &st) != 0) fail(errnoText(errno));
  if (qint64(st.st_size) != written_)
    fail(QStringLiteral("only %1 of %2 bytes reached the disk").arg(st.st_size).arg(written_));
  const int fd = fd_;
  fd_ = -1;
  // A duplicate keeps the lock over the rename; closing the file still reports its errors.
  const int lock = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  const TScopeExit unlock([lock] {
    if (lock >= 0) ::close(lock);
  });
  if (::close(fd) != 0) fail(errnoText(errno));
  if (::rename(nativePath(temp_).constData(), nativePath(target_).constData()) != 0)
    fail(errnoText(errno));
  temp_.clear();
  // The rename itself is made durable too; the new file is in place either way.
  const QString folder = QFileInfo(target_).absolutePath();
  if (later)
    later->Add(folder);
  else
    syncFolder(folder);
  removeLeftoverTemporaries(target_);
}

void TFolderSyncs::Add(const QString& folder) {
  if (!folders_.contains(folder)) folders_.append(folder);
}

void TFolderSyncs::Sync() {
  for (const QString& folder : std::exchange(folders_, {})) syncFolder(folder);
}

namespace checkedfile {
void Replace(const QString& path, const QByteArray& data, int mode, TFolderSyncs* later) {
  TCheckedFile file(path, mode);
  file.Write(data);
  file.Commit(later);
}

void Replace(const QString& path, const std::function<void(QIODevice&)>& produce, int mode) {
  QByteArray data;
  {
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    produce(buffer);
  }
  Replace(path, data, mode);
}
}  // namespace checkedfile
