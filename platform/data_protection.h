// Per-user protection of stored secrets (passwords): libsodium secretbox under a random key
// kept in the user's config folder. Stored form: Base64 of a marker + nonce + ciphertext (no
// commas); the text of every protected value begins with "QvxProt1".
#pragma once

#include <QByteArray>
#include <QString>

namespace dataprotection {

// The user's key file, made on first use with mode 0600.
QString KeyFile();

enum class TUnprotectKind {
  Opened,        // a protected value that opened: `text` holds the secret
  NotProtected,  // not in the protected form at all (a value of an older version)
  Refused,       // protected, but not under this user's key or damaged: no secret
};

struct TUnprotected {
  TUnprotectKind kind = TUnprotectKind::Refused;
  QString text;
};

// Protects `plain` under the key in `keyFile`; raises std::runtime_error when the key file
// cannot be read or made.
QString Protect(const QString& plain, const QString& keyFile = KeyFile());
TUnprotected Unprotect(const QString& stored, const QString& keyFile = KeyFile());

// The secret of a stored value: the opened text, the value itself when it was never protected
// (older files kept it in the clear), and empty when it is protected but does not open.
QString UnprotectOrLegacy(const QString& stored, const QString& keyFile = KeyFile());

// What the user is told when a stored password of `service` ("FTP") is Refused: that it is left
// empty, and `whereToEnter` ("in the FTP site's properties") where to type it again.
QString RefusedPasswordNotice(const QString& service, const QString& whereToEnter);

}  // namespace dataprotection
