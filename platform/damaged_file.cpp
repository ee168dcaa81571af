// Recognising and keeping aside damaged files.
#include "platform/damaged_file.h"

#include <QFile>

namespace damagedfile {
namespace {
// Enough for a user who keeps every damaged copy; past it the file stays in place.
constexpr int kMaxKeptCopies = 999;
}  // namespace

bool IsPlainText(QByteArrayView bytes) {
  for (const char c : bytes) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 && u != '\t' && u != '\r' && u != '\n') return false;
  }
  return true;
}

QString KeepAside(const QString& path) {
  for (int n = 1; n <= kMaxKeptCopies; ++n) {
    const QString kept =
        path + QStringLiteral(".damaged") + (n == 1 ? QString() : QStringLiteral("-%1").arg(n));
    // QFile::rename never replaces an existing file, so a copy kept earlier stays.
    if (QFile::exists(kept)) continue;
    if (QFile::rename(path, kept)) return kept;
    if (!QFile::exists(kept)) return {};  // the move itself failed, not the name
  }
  return {};
}

}  // namespace damagedfile
