// The FTP site list file: limits, odd lines, protected and legacy passwords, reloading.
#include <gtest/gtest.h>
#include <QFile>
#include <QFileInfo>

#include "editor/settings/ftp_sites.h"
#include "platform/data_protection.h"
#include "support/test_support.h"

namespace {
QString writeFile(const QByteArray& bytes) {
  const QString path = testsupport::scratchDir() + "/ftpsites.txt";
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  f.write(bytes);
  return path;
}
QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
FTPRec site(const QString& host, const QString& user, const QString& pass, const QString& dir,
            bool passive) {
  return FTPRec{host, user, pass, "21", dir, passive};
}
}  // namespace

TEST(FtpSites, SixtyLinesFillFiftyEntries) {
  QByteArray bytes;
  for (int i = 0; i < 60; ++i) bytes += "h" + QByteArray::number(i) + ",u,plain,21,/,TRUE\r\n";
  TFTPSites sites;
  LoadFtpSites(sites, writeFile(bytes));
  EXPECT_EQ(sites[0].Host, "h0");
  EXPECT_EQ(sites[49].Host, "h49");
  EXPECT_TRUE(sites[49].Passive);
  EXPECT_EQ(sites[49].Password, "plain");
}

TEST(FtpSites, LinesAreSplitAtCommasAsOlderFilesExpect) {
  const QString path = writeFile(
      "ftp.a.com,,pw,2121,public_html,FALSE\r\n"
      "no commas at all\r\n"
      "ftp.b.com,user\n"
      "ftp.c.com,u,p,21,/www,true\r\n");
  TFTPSites sites;
  LoadFtpSites(sites, path);
  EXPECT_EQ(sites[0], (FTPRec{"ftp.a.com", "", "pw", "2121", "public_html", false}));
  EXPECT_EQ(sites[1], FTPRec{}) << "a line without commas is a free entry";
  EXPECT_EQ(sites[2], (FTPRec{"ftp.b.com", "", "", "", "", false}))
      << "fields without commas are empty";
  EXPECT_FALSE(sites[3].Passive) << "only TRUE sets passive";
}

TEST(FtpSites, SaveAndLoadRoundTripWithProtectedPasswords) {
  TFTPSites sites;
  sites[0] = site("ftp.example.com", "", "se cr\xC3\xA9t", "C:\\inetpub\\wwwroot\\", true);
  sites[3] = site("ftp.other.net", "bob", "", "/", false);
  const QString path = testsupport::scratchDir() + "/ftpsites.txt";
  SaveFtpSites(sites, path);
  const QByteArray bytes = readFile(path);
  EXPECT_FALSE(bytes.contains("se cr"));
  EXPECT_TRUE(bytes.startsWith("ftp.example.com,,"));
  EXPECT_TRUE(bytes.endsWith(",21,/,FALSE\r\n"));
  EXPECT_EQ(bytes.count("\r\n"), 2);
  EXPECT_EQ(QFileInfo(path).permissions() & (QFile::ReadOther | QFile::ReadGroup),
            QFileDevice::Permissions());

  TFTPSites back;
  back[40] = site("stale", "x", "y", "/", false);
  LoadFtpSites(back, path);
  EXPECT_EQ(back[0], sites[0]);
  EXPECT_EQ(back[1], sites[3]) << "used entries are written in table order, one line each";
  EXPECT_EQ(back[40], FTPRec{}) << "loading clears what was in memory";
}

TEST(FtpSites, DeletingAndReloadingGivesNoDuplicate) {
  const QString path = testsupport::scratchDir() + "/ftpsites.txt";
  TFTPSites sites;
  sites[0] = site("one", "", "", "/", false);
  sites[1] = site("two", "", "", "/", false);
  SaveFtpSites(sites, path);
  sites[0] = FTPRec{};
  SaveFtpSites(sites, path);
  LoadFtpSites(sites, path);
  EXPECT_EQ(sites[0].Host, "two");
  EXPECT_EQ(sites[1].Host, "");
}

TEST(FtpSites, PlainPasswordsOfOlderFilesAreProtectedOnTheNextSave) {
  const QString path = writeFile("ftp.old.com,me,hunter2,21,/,FALSE\r\n");
  TFTPSites sites;
  LoadFtpSites(sites, path);
  EXPECT_EQ(sites[0].Password, "hunter2");
  SaveFtpSites(sites, path);
  EXPECT_FALSE(readFile(path).contains("hunter2"));
  LoadFtpSites(sites, path);
  EXPECT_EQ(sites[0].Password, "hunter2");
}

TEST(FtpSites, AnotherUsersPasswordIsNoPassword) {
  const QString foreign =
      dataprotection::Protect("theirs", testsupport::scratchDir() + "/other.key");
  const QString path = writeFile(("ftp.x.com,u," + foreign + ",21,/,FALSE\r\n").toLatin1());
  TFTPSites sites;
  LoadFtpSites(sites, path);
  EXPECT_EQ(sites[0].Host, "ftp.x.com");
  EXPECT_EQ(sites[0].Password, "") << "the stored text is never taken as the password";
}

TEST(FtpSites, DamagedProtectedPasswordsAreNoPasswordAndSaidOnce) {
  const QString stored = dataprotection::Protect("secret");
  QString notBase64 = stored;
  notBase64[12] = QLatin1Char('!');
  const QString path = writeFile(("a.com,u," + stored.left(20) + ",21,/,FALSE\r\n" + "b.com,u," +
                                  notBase64 + ",21,/,FALSE\r\n" + "c.com,u," + stored +
                                  ",21,/,FALSE\r\n" + "d.com,u,plain old,21,/,FALSE\r\n")
                                     .toLatin1());
  testsupport::clearPrompts();
  TFTPSites sites;
  LoadFtpSites(sites, path);
  EXPECT_EQ(sites[0].Password, "") << "cut short";
  EXPECT_EQ(sites[1].Password, "") << "no longer Base64";
  EXPECT_EQ(sites[2].Password, "secret");
  EXPECT_EQ(sites[3].Password, "plain old") << "clear text of older files still migrates";
  ASSERT_EQ(testsupport::prompts().size(), 1u);
  EXPECT_TRUE(testsupport::prompts()[0].text.contains("FTP password"));
}

TEST(FtpSites, MissingFileChangesNothingAndBadFieldsAreRefused) {
  TFTPSites sites;
  sites[5] = site("kept", "", "", "/", false);
  LoadFtpSites(sites, testsupport::scratchDir() + "/none.txt");
  EXPECT_EQ(sites[5].Host, "kept");

  EXPECT_FALSE(FtpFieldError("user name", "a,b").isEmpty());
  EXPECT_FALSE(FtpFieldError("directory", "a\r\nb").isEmpty());
  EXPECT_TRUE(FtpFieldError("password is protected anyway", "p").isEmpty());
  const QString path = writeFile("good,,,21,/,FALSE\r\n");
  sites[5].Directory = "/a,b";
  EXPECT_THROW(SaveFtpSites(sites, path), std::runtime_error);
  EXPECT_EQ(readFile(path), "good,,,21,/,FALSE\r\n") << "the old file stays";
  sites[5].Directory = "/";
  sites[5].Password = "a,b";
  EXPECT_NO_THROW(SaveFtpSites(sites, path)) << "passwords are stored protected, commas and all";
}
