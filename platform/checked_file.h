// The one way the program replaces a file: the data goes to a temporary file beside the target,
// every step (write, flush, sync, size, close, rename) is checked, and only then is it renamed.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <stdexcept>

class QIODevice;

// A file that could not be written; the message names the file and the cause. The old file
// is untouched and no temporary file is left behind.
class EFileWriteError : public std::runtime_error {
 public:
  EFileWriteError(const QString& message, const QString& cause)
      : std::runtime_error(message.toStdString()), cause_(cause) {}
  // The system's reason alone ("No space left on device"), for callers that word their own.
  const QString& Cause() const { return cause_; }

 private:
  QString cause_;
};

// The folders of files already replaced whose renames are still to be made durable: a save that
// replaces several files syncs each of their folders once, after the last file is in place.
// Destroyed, it syncs what is left, also when the save ends early.
class TFolderSyncs {
 public:
  TFolderSyncs() = default;
  ~TFolderSyncs() { Sync(); }
  TFolderSyncs(const TFolderSyncs&) = delete;
  TFolderSyncs& operator=(const TFolderSyncs&) = delete;

  void Add(const QString& folder);
  // Syncs every folder added since the last Sync, each once.
  void Sync();

 private:
  QStringList folders_;
};

// A file being written: Write appends, Commit checks everything and renames the temporary over
// the target. Destroyed without a Commit, the temporary is removed and the target stays.
class TCheckedFile {
 public:
  // `mode` gives the permission bits of the new file; -1 keeps those of the file replaced
  // (a new file gets 0666 less the umask). Raises EFileWriteError when no temporary can be made.
  explicit TCheckedFile(const QString& path, int mode = -1);
  ~TCheckedFile();
  TCheckedFile(const TCheckedFile&) = delete;
  TCheckedFile& operator=(const TCheckedFile&) = delete;

  // False (and the cause kept) once any write failed; later writes do nothing.
  bool Write(const char* data, qint64 size);
  bool Write(const QByteArray& data) { return Write(data.constData(), data.size()); }
  // Raises EFileWriteError on any failure (including an earlier failed Write). Once the file is
  // in place, removes the temporaries of the same target that killed saves left behind. The
  // rename is made durable at once, or with `later` when that syncs the folder.
  void Commit(TFolderSyncs* later = nullptr);
  void Cancel();
  const QString& Path() const { return path_; }

 private:
  [[noreturn]] void fail(const QString& cause);
  QString path_;    // as the caller named it, for messages
  QString target_;  // the file replaced: a link's target
  QString temp_;
  int fd_ = -1;
  qint64 written_ = 0;
  QString error_;
};

namespace checkedfile {
// Replaces `path` with `data`; raises EFileWriteError naming the file on any failure. With
// `later`, the folder is synced through it.
void Replace(const QString& path, const QByteArray& data, int mode = -1,
             TFolderSyncs* later = nullptr);
// Lets `produce` write into memory, then replaces `path` with the result as above.
void Replace(const QString& path, const std::function<void(QIODevice&)>& produce, int mode = -1);
}  // namespace checkedfile
