// Opening a file the user named for reading: only a regular file is read. A pipe, a device or a
// socket (and a file of the kernel's own folders) can keep a read waiting for ever.
#pragma once

#include <QFile>
#include <QString>

namespace regularfile {
// Opens `path` read-only into `file` when it is a regular file (a link to one included); a pipe
// is never waited on. False otherwise, with the reason in `why`: the system's words, or a
// sentence saying that it is no regular file.
bool OpenForReading(QFile& file, const QString& path, QString* why = nullptr);

// The reason given when `path` is something other than a regular file, or an empty text when it
// is one (or does not exist). Asks the file system only; nothing is opened.
QString NotRegularReason(const QString& path);
}  // namespace regularfile
