// Secretbox protection with a per-user key file.
#include "platform/data_protection.h"

#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <stdexcept>
#include <vector>

#include "platform/folders.h"

namespace dataprotection {
namespace {
constexpr int kKeySize = crypto_secretbox_KEYBYTES;
constexpr int kNonceSize = crypto_secretbox_NONCEBYTES;
constexpr int kMacSize = crypto_secretbox_MACBYTES;

void initSodium() {
  static const bool ready = sodium_init() >= 0;
  if (!ready) throw std::runtime_error("The protection library could not be started");
}

QByteArray readKey(const QString& keyFile) {
  QFile f(keyFile);
  if (!f.open(QIODevice::ReadOnly)) return {};
  QByteArray key = f.read(kKeySize + 1);
  return key.size() == kKeySize ? key : QByteArray();
}

// Makes the key file exclusively, so two processes never overwrite each other's key.
QByteArray loadOrMakeKey(const QString& keyFile) {
  initSodium();
  if (QFileInfo::exists(keyFile)) {
    QByteArray key = readKey(keyFile);
    if (key.isEmpty())
      throw std::runtime_error("The key file " + keyFile.toStdString() + " is damaged");
    return key;
  }
  QByteArray key(kKeySize, '\0');
  randombytes_buf(key.data(), size_t(key.size()));
  const QByteArray name = QFile::encodeName(keyFile);
  const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    // Another process may have made it meanwhile.
    QByteArray theirs = readKey(keyFile);
    if (!theirs.isEmpty()) return theirs;
    throw std::runtime_error("The key file " + keyFile.toStdString() + " could not be made");
  }
  const bool written = ::write(fd, key.constData(), size_t(key.size())) == kKeySize;
  const bool closed = ::close(fd) == 0;
  if (!written || !closed) {
    QFile::remove(keyFile);
    throw std::runtime_error("The key file " + keyFile.toStdString() + " could not be written");
  }
  return key;
}

// Every protected value begins with this text, the Base64 of the marker bytes that lead the
// raw value. A clear-text password of an older file never begins so, so a marked value that is
// damaged or cut short is refused rather than taken as a password.
const QString kMarkerText = QStringLiteral("QvxProt1");
const QByteArray& markerBytes() {
  static const QByteArray bytes = QByteArray::fromBase64(kMarkerText.toLatin1());
  return bytes;
}

int editDistance(const QString& a, const QString& b) {
  std::vector<int> row(size_t(b.size()) + 1);
  for (size_t j = 0; j < row.size(); ++j) row[j] = int(j);
  for (qsizetype i = 1; i <= a.size(); ++i) {
    int diagonal = row[0];
    row[0] = int(i);
    for (qsizetype j = 1; j <= b.size(); ++j) {
      const int above = row[size_t(j)];
      const bool same = a[i - 1].toCaseFolded() == b[j - 1].toCaseFolded();
      row[size_t(j)] = std::min({above + 1, row[size_t(j - 1)] + 1, diagonal + (same ? 0 : 1)});
      diagonal = above;
    }
  }
  return row.back();
}

// Whether a value still shows the marker: whole anywhere, or at its start with a character or
// two changed, lost or added, or cut short after a few of its letters. Only a value without any
// such trace is an older file's clear text; the others are damaged protected values.
bool bearsMarker(const QString& stored) {
  qsizetype start = 0;
  while (start < stored.size() &&
         (stored[start].isSpace() || stored[start].category() == QChar::Other_Control))
    ++start;
  const QString t = stored.mid(start);
  if (t.contains(kMarkerText, Qt::CaseInsensitive)) return true;
  const qsizetype m = kMarkerText.size();
  if (t.size() >= m) {
    int best = m;
    for (qsizetype n = m - 2; n <= m + 2; ++n)
      best = std::min(best, editDistance(t.left(n), kMarkerText));
    return best <= 2;
  }
  if (t.size() < 3) return false;
  return editDistance(t, kMarkerText.left(t.size())) <= (t.size() >= 5 ? 1 : 0);
}

// A value in the protected form: Base64 of at least a nonce and a MAC.
bool decodeProtected(const QString& stored, QByteArray& raw) {
  auto result =
      QByteArray::fromBase64Encoding(stored.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  if (!result || stored.isEmpty()) return false;
  raw = *result;
  return raw.size() >= kNonceSize + kMacSize && stored.size() % 4 == 0;
}
}  // namespace

QString KeyFile() { return ConfigDirectory() + QStringLiteral("protection.key"); }

QString Protect(const QString& plain, const QString& keyFile) {
  const QByteArray key = loadOrMakeKey(keyFile);
  const QByteArray message = plain.toUtf8();
  const qsizetype head = markerBytes().size();
  QByteArray out(head + kNonceSize + kMacSize + message.size(), '\0');
  std::copy(markerBytes().begin(), markerBytes().end(), out.begin());
  auto* nonce = reinterpret_cast<unsigned char*>(out.data() + head);
  randombytes_buf(nonce, kNonceSize);
  crypto_secretbox_easy(
      nonce + kNonceSize, reinterpret_cast<const unsigned char*>(message.constData()),
      size_t(message.size()), nonce, reinterpret_cast<const unsigned char*>(key.constData()));
  return QString::fromLatin1(out.toBase64());
}

TUnprotected Unprotect(const QString& stored, const QString& keyFile) {
  QByteArray raw;
  const bool marked = stored.startsWith(kMarkerText);
  if (!decodeProtected(stored, raw))
    return {bearsMarker(stored) ? TUnprotectKind::Refused : TUnprotectKind::NotProtected, {}};
  // Unmarked values that decode are those of earlier builds, protected without the marker.
  if (marked) {
    raw.remove(0, markerBytes().size());
    if (raw.size() < kNonceSize + kMacSize) return {TUnprotectKind::Refused, {}};
  }
  QByteArray key;
  try {
    key = loadOrMakeKey(keyFile);
  } catch (const std::runtime_error&) {
    return {TUnprotectKind::Refused, {}};
  }
  const auto* nonce = reinterpret_cast<const unsigned char*>(raw.constData());
  QByteArray message(raw.size() - kNonceSize - kMacSize, '\0');
  if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(message.data()),
                                 nonce + kNonceSize, size_t(raw.size() - kNonceSize), nonce,
                                 reinterpret_cast<const unsigned char*>(key.constData())) != 0)
    return {TUnprotectKind::Refused, {}};
  return {TUnprotectKind::Opened, QString::fromUtf8(message)};
}

QString UnprotectOrLegacy(const QString& stored, const QString& keyFile) {
  const TUnprotected u = Unprotect(stored, keyFile);
  switch (u.kind) {
    case TUnprotectKind::Opened:
      return u.text;
    case TUnprotectKind::NotProtected:
      return stored;
    case TUnprotectKind::Refused:
      break;
  }
  return {};
}

QString RefusedPasswordNotice(const QString& service, const QString& whereToEnter) {
  return QStringLiteral(
             "A stored %1 password could not be read (it is damaged or was saved by another "
             "user) and is left empty. Enter it again %2.")
      .arg(service, whereToEnter);
}

}  // namespace dataprotection
