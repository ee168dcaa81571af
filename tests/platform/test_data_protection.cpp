// Protected secrets: round trip, no plain text on disk, another user's key refused.
#include <gtest/gtest.h>
#include <QFile>
#include <QFileInfo>

#include "platform/data_protection.h"
#include "support/test_support.h"

using namespace dataprotection;

TEST(DataProtection, RoundTripWithoutThePlainTextAndWithAPrivateKeyFile) {
  const QString key = testsupport::scratchDir() + "/k";
  const QString secret = "s3cr\xC3\xA9t, with comma";
  const QString stored = Protect(secret, key);
  EXPECT_FALSE(stored.contains("s3cr"));
  EXPECT_FALSE(stored.contains(','));
  EXPECT_NE(stored, Protect(secret, key)) << "each value gets its own nonce";
  const TUnprotected u = Unprotect(stored, key);
  EXPECT_EQ(u.kind, TUnprotectKind::Opened);
  EXPECT_EQ(u.text, secret);
  EXPECT_EQ(Unprotect(Protect("", key), key).kind, TUnprotectKind::Opened);
  EXPECT_EQ(QFileInfo(key).size(), 32);
  const auto others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                      QFile::WriteOther | QFile::ExeOther;
  EXPECT_EQ(QFileInfo(key).permissions() & others, QFileDevice::Permissions());
}

TEST(DataProtection, AnotherKeyOrDamageRefusesAndOldPlainValuesPassThrough) {
  const QString mine = testsupport::scratchDir() + "/k";
  const QString theirs = testsupport::scratchDir() + "/k";
  const QString stored = Protect("password", theirs);
  EXPECT_EQ(Unprotect(stored, mine).kind, TUnprotectKind::Refused);
  EXPECT_EQ(UnprotectOrLegacy(stored, mine), "") << "never the stored text as a password";
  QString damaged = stored;
  damaged[10] = damaged[10] == 'A' ? 'B' : 'A';
  EXPECT_EQ(Unprotect(damaged, theirs).kind, TUnprotectKind::Refused);

  // Protected values carry a marker: damaged or cut short, they stay protected and refused.
  EXPECT_TRUE(stored.startsWith("QvxProt1"));
  for (const QString& broken : {stored.left(stored.size() - 8), stored.left(12),
                                QString(stored).replace(9, 1, "*"), stored + "!"}) {
    EXPECT_EQ(Unprotect(broken, theirs).kind, TUnprotectKind::Refused) << broken.toStdString();
    EXPECT_EQ(UnprotectOrLegacy(broken, theirs), "");
  }

  // A marker with a character changed, lost or added, or a value cut to its first letters,
  // is a damaged protected value, not a clear-text password.
  QString changed = stored, lost = stored, added = stored;
  changed[5] = '!';
  lost.remove(3, 1);
  added.insert(4, 'x');
  for (const QString& broken :
       {changed, lost, added, stored.left(8), stored.left(5), stored.left(3), " " + stored,
        QString("\t") + stored.left(20), stored.left(8).toLower()}) {
    EXPECT_EQ(Unprotect(broken, theirs).kind, TUnprotectKind::Refused) << broken.toStdString();
    EXPECT_EQ(UnprotectOrLegacy(broken, theirs), "") << broken.toStdString();
  }

  for (const QString& plain : {QString("hunter2"), QString("pass word"), QString(), QString("Qv"),
                               QString("Quorvex!"), QString("QvxAb"), QString("Protect1")}) {
    EXPECT_EQ(Unprotect(plain, mine).kind, TUnprotectKind::NotProtected) << plain.toStdString();
    EXPECT_EQ(UnprotectOrLegacy(plain, mine), plain);
  }
}

TEST(DataProtection, TheDefaultKeyLivesInTheConfigFolder) {
  const QString stored = Protect("x");
  EXPECT_EQ(UnprotectOrLegacy(stored), "x");
  EXPECT_TRUE(KeyFile().startsWith(qEnvironmentVariable("XDG_CONFIG_HOME")));
  EXPECT_TRUE(QFileInfo::exists(KeyFile()));
}
