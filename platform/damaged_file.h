// Files the program cannot read (settings, the site list): telling one from a text it wrote, and
// keeping it out of the way under a name that says so before anything writes over it.
#pragma once

#include <QByteArrayView>
#include <QString>

namespace damagedfile {

// True when `bytes` hold no control character but tab, CR and LF, as every text file of the
// program does; random bytes and binary files hold some.
bool IsPlainText(QByteArrayView bytes);

// Moves `path` aside to "<path>.damaged", or "<path>.damaged-2", "-3", … when that name is
// taken, so an earlier kept copy stays. Returns the new path, or empty when it could not be
// moved (the file then stays where it is).
QString KeepAside(const QString& path);

}  // namespace damagedfile
