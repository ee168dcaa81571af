// The FTP client against vsftpd and pyftpdlib on 127.0.0.1: the folder walk, passive and active
// mode, log-in and folder failures, reconnecting, TLS with certificate checks, and that the
// password appears in no status or error text.
#include <gtest/gtest.h>

#include <cstdio>

#include "editor/ftp_sites.h"
#include "ftp_servers.h"
#include "publish/ftp_client.h"
#include "support/test_support.h"

using ftptest::FtpServer;

namespace {
const QString kPassword = QStringLiteral("pw-Zq81x,secret");

struct Recorder {
  QStringList texts;
  void attach(TFtpClient& client) {
    client.OnStatus = [this](TFtpStatus, const QString& text) { texts << text; };
  }
};

QString localFile(const QString& name, const QByteArray& data) {
  const QString path = testsupport::scratchDir() + "/" + name;
  ftptest::writeFile(path, data);
  return path;
}

FTPRec site(const FtpServer& server, const QString& dir, bool passive,
            const QString& user = QString(), const QString& password = QString()) {
  FTPRec r;
  r.Host = "127.0.0.1";
  r.UserName = user;
  r.Password = password;
  r.Port = server.portText();
  r.Directory = dir;
  r.Passive = passive;
  return r;
}

std::string what(const std::function<void()>& f) {
  try {
    f();
  } catch (const EFtpError& e) {
    return e.what();
  }
  return {};
}
}  // namespace

TEST(FtpDirectorySteps, WalksTheFolderTextAsTheSiteEditorStoresIt) {
  const std::pair<QString, QStringList> cases[] = {
      {"", {}},
      {"www", {"www"}},
      {"a/b", {"a", "b"}},
      {"a\\b", {"a", "b"}},
      {"a\\", {"a\\"}},  // only a final backslash: one change, backslash kept
      {"a/", {"a/"}},
      {"/", {"/"}},
      {"/a/b", {"/", "a", "b"}},
      {"\\a\\b", {"/", "a", "b"}},
      {"a/b/", {"a", "b/"}},
      {"a/b\\", {"a", "b/"}},  // a slash before the end walks; the backslash becomes one
      {"a//b", {"a", "b"}},
      {"public html/img", {"public html", "img"}},
  };
  for (const auto& [text, steps] : cases)
    EXPECT_EQ(FtpDirectorySteps(text), steps) << text.toStdString();
}

TEST(FtpDirectorySteps, PortTextOtherThanAPortNumberIsTwentyOne) {
  const std::pair<QString, int> cases[] = {{"21", 21},    {"2121", 2121}, {" 990 ", 990},
                                           {"x", 21},     {"", 21},       {"0", 21},
                                           {"70000", 21}, {"-5", 21},     {"12a", 21}};
  for (const auto& [text, port] : cases)
    EXPECT_EQ(FtpPortFromText(text), port) << text.toStdString();
}

// Each server, passive and active, each way of writing "a/b": the file lands in a/b.
TEST(FtpUpload, FilesLandInTheWalkedFolderOnBothServersInBothModes) {
  ftptest::Vsftpd vsftpd;
  ftptest::PyFtpd pyftpd("banner", kPassword);
  ASSERT_TRUE(pyftpd.running()) << pyftpd.why.toStdString();
  std::vector<std::pair<const FtpServer*, QString>> servers = {{&pyftpd, "banner"}};
  if (vsftpd.running())
    servers.push_back({&vsftpd, QString()});
  else
    ADD_FAILURE() << vsftpd.why.toStdString();

  int n = 0;
  for (const auto& [server, user] : servers) {
    server->makeFolder("a/b");
    for (const bool passive : {true, false})
      for (const QString& dir :
           {QString("a/b"), QString("a\\b"), QString("a/b/"), QString("/a/b")}) {
        const QString name = QStringLiteral("banner %1#.gif").arg(++n);
        const QByteArray data = "GIF89a" + QByteArray::number(n);
        TFtpClient client;
        Recorder rec;
        rec.attach(client);
        EXPECT_NO_THROW(FtpUploadFile(client, site(*server, dir, passive, user, kPassword),
                                      localFile(name, data)))
            << dir.toStdString() << (passive ? " passive" : " active");
        EXPECT_EQ(ftptest::readFile(server->root() + "/a/b/" + name), data) << dir.toStdString();
        EXPECT_FALSE(client.Connected());
        for (const QString& t : rec.texts) EXPECT_FALSE(t.contains(kPassword)) << t.toStdString();
        EXPECT_TRUE(rec.texts.contains("Changing to folder \"a\""))
            << rec.texts.join('|').toStdString();
        EXPECT_EQ(rec.texts.value(rec.texts.size() - 1), "Disconnected.");
      }
  }
}

TEST(FtpUpload, AnEmptyFolderStoresInTheLoginFolderAndAStoreReplaces) {
  ftptest::PyFtpd pyftpd("banner", kPassword);
  ASSERT_TRUE(pyftpd.running()) << pyftpd.why.toStdString();
  TFtpClient client;
  Recorder rec;
  rec.attach(client);
  const FTPRec s = site(pyftpd, "", true, "banner", kPassword);
  // A folder text refused half-way leaves no queued step behind for the next upload.
  QDir().mkpath(pyftpd.root() + "/x");
  EXPECT_THROW(FtpUploadFile(client, site(pyftpd, "x/a\nb", true, "banner", kPassword),
                             localFile("top.gif", "0")),
               EFtpError);
  EXPECT_FALSE(client.Connected());
  ASSERT_NO_THROW(FtpUploadFile(client, s, localFile("top.gif", "first")));
  EXPECT_FALSE(QFile::exists(pyftpd.root() + "/x/top.gif"));
  ASSERT_NO_THROW(FtpUploadFile(client, s, localFile("top.gif", "second, longer")));
  EXPECT_EQ(ftptest::readFile(pyftpd.root() + "/top.gif"), "second, longer");
  for (const QString& t : rec.texts) EXPECT_FALSE(t.startsWith("Changing")) << t.toStdString();
}

TEST(FtpUpload, AWrongPasswordFailsClearlyAndTheNextUploadLogsInAfresh) {
  ftptest::PyFtpd pyftpd("banner", kPassword);
  ASSERT_TRUE(pyftpd.running()) << pyftpd.why.toStdString();
  const QString wrong = "wrong-Pass,77";
  TFtpClient client;
  Recorder rec;
  rec.attach(client);
  const QString file = localFile("x.gif", "x");
  const std::string error =
      what([&] { FtpUploadFile(client, site(pyftpd, "", true, "banner", wrong), file); });
  EXPECT_NE(error.find("refused the log-in"), std::string::npos) << error;
  EXPECT_EQ(error.find(wrong.toStdString()), std::string::npos);
  EXPECT_FALSE(client.Connected());
  for (const QString& t : rec.texts) EXPECT_FALSE(t.contains(wrong));

  EXPECT_NO_THROW(FtpUploadFile(client, site(pyftpd, "", true, "banner", kPassword), file));
  EXPECT_TRUE(QFile::exists(pyftpd.root() + "/x.gif"));
}

TEST(FtpUpload, AMissingFolderFailsAndTheNextUploadStartsFromTheLoginFolder) {
  ftptest::Vsftpd vsftpd;
  if (!vsftpd.running()) GTEST_SKIP() << vsftpd.why.toStdString();
  vsftpd.makeFolder("img");
  TFtpClient client;
  const QString file = localFile("y.gif", "y");
  const std::string error =
      what([&] { FtpUploadFile(client, site(vsftpd, "img/nothere", true), file); });
  EXPECT_NE(error.find("refused to change to the folder \"nothere\""), std::string::npos) << error;
  EXPECT_FALSE(QFile::exists(vsftpd.root() + "/img/y.gif"));
  EXPECT_FALSE(client.Connected());
  // Not left in "img": the walk starts again where the log-in lands.
  EXPECT_NO_THROW(FtpUploadFile(client, site(vsftpd, "img", true), file));
  EXPECT_TRUE(QFile::exists(vsftpd.root() + "/img/y.gif"));
}

TEST(FtpUpload, NoServerAndBadInputGiveClearErrors) {
  TFtpClient client;
  const QString file = localFile("z.gif", "z");
  FTPRec s;
  s.Host = "127.0.0.1";
  s.Port = QString::number(ftptest::freePort());
  EXPECT_NE(what([&] { FtpUploadFile(client, s, file); }).find("Could not connect"),
            std::string::npos);
  s.Host = "";
  EXPECT_NE(what([&] { FtpUploadFile(client, s, file); }).find("not a valid host"),
            std::string::npos);
  s.Host = "127.0.0.1/evil";
  EXPECT_NE(what([&] { FtpUploadFile(client, s, file); }).find("not a valid host"),
            std::string::npos);
  s.Host = "127.0.0.1";
  s.Password = "a\r\nDELE x";
  EXPECT_NE(what([&] { FtpUploadFile(client, s, file); }).find("line break"), std::string::npos);
  s.Password.clear();
  s.Directory = "a\r\nDELE x";
  EXPECT_FALSE(what([&] { FtpUploadFile(client, s, file); }).empty());
}

// A server offering TLS: its certificate is checked, and with a trusted one the log-in and the
// file go over TLS.
TEST(FtpUpload, TlsIsUsedWhenOfferedAndTheCertificateIsChecked) {
  ftptest::Vsftpd vsftpd(true);
  if (!vsftpd.running()) GTEST_SKIP() << vsftpd.why.toStdString();
  const QString file = localFile("tls.gif", "tls");
  TFtpClient client;
  const std::string error = what([&] { FtpUploadFile(client, site(vsftpd, "", true), file); });
  EXPECT_NE(error.find("certificate"), std::string::npos) << error;
  EXPECT_FALSE(QFile::exists(vsftpd.root() + "/tls.gif"));

  client.CaFile = vsftpd.certFile;
  vsftpd.makeFolder("pub");
  for (const bool passive : {true, false}) {
    QFile::remove(vsftpd.root() + "/pub/tls.gif");
    EXPECT_NO_THROW(FtpUploadFile(client, site(vsftpd, "/pub", passive), file));
    EXPECT_TRUE(client.UsedTls());
    EXPECT_EQ(ftptest::readFile(vsftpd.root() + "/pub/tls.gif"), "tls");
  }
}

// libcurl's protocol trace holds the "PASS" line: it is read for replies only and never
// reaches the process's error output.
TEST(FtpUpload, TheProtocolTraceNeverReachesTheErrorOutput) {
  ftptest::PyFtpd pyftpd("banner", kPassword);
  ASSERT_TRUE(pyftpd.running()) << pyftpd.why.toStdString();
  const QString capture = testsupport::scratchDir() + "/stderr.txt";
  const int saved = ::dup(2);
  FILE* out = std::fopen(capture.toLocal8Bit().constData(), "w");
  ASSERT_NE(out, nullptr);
  ::dup2(::fileno(out), 2);
  {
    TFtpClient client;
    FtpUploadFile(client, site(pyftpd, "", true, "banner", kPassword), localFile("t.gif", "t"));
    try {
      FtpUploadFile(client, site(pyftpd, "", true, "banner", "Other,Pw1"), localFile("u.gif", "u"));
    } catch (const EFtpError&) {
    }
  }
  std::fflush(stderr);
  ::dup2(saved, 2);
  ::close(saved);
  std::fclose(out);
  const QByteArray text = ftptest::readFile(capture);
  EXPECT_FALSE(text.contains("PASS")) << text.toStdString();
  EXPECT_FALSE(text.contains(kPassword.toUtf8()));
  EXPECT_FALSE(text.contains("Other,Pw1"));
  EXPECT_TRUE(QFile::exists(pyftpd.root() + "/t.gif"));
}
