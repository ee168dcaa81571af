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

  for (const QString& plain : {QString("hunter2"), QString("pass word"), QString()}) {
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
