// The FTP client against vsftpd, ProFTPD, pyftpdlib and a hostile server on 127.0.0.1: the
// folder walk, passive and active mode, log-in and folder failures, reconnecting, TLS offered
// and required with files of real sizes and session reuse on every data connection, certificate
// checks, cut and refused uploads that leave the old file in place, refused and stalled renames
// that never lose the sent file, cancels that end soon and say what the site holds, and that the
// password appears in no status or error text.
#include <gtest/gtest.h>

#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <thread>

#include "editor/settings/ftp_sites.h"
#include "publish/ftp/ftp_client.h"
#include "publish/ftp/ftp_servers.h"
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

// The temporary name a message says the sent file stands under, or "".
QString temporaryNamedIn(const std::string& message) {
  const QString text = QString::fromStdString(message), lead = "under the name \"";
  const qsizetype at = text.indexOf(lead);
  if (at < 0) return {};
  const qsizetype from = at + lead.size();
  return text.mid(from, text.indexOf('"', from) - from);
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
  else if (!vsftpd.needsRoot())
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
        client.UseTls = false;  // these servers offer no TLS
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
  if (vsftpd.needsRoot()) GTEST_SKIP() << ftptest::kServerNeedsRoot;
}

TEST(FtpUpload, AnEmptyFolderStoresInTheLoginFolderAndAStoreReplaces) {
  ftptest::PyFtpd pyftpd("banner", kPassword);
  ASSERT_TRUE(pyftpd.running()) << pyftpd.why.toStdString();
  TFtpClient client;
  client.UseTls = false;  // these servers offer no TLS
  Recorder rec;
  rec.attach(client);
  const FTPRec s = site(pyftpd, "", true, "banner", kPassword);
  // A folder text refused half-way leaves no queued step behind for the next upload.
  QDir().mkpath(pyftpd.root() + "/x");
  EXPECT_THROW(FtpUploadFile(client, site(pyftpd, "x/a\nb", true, "banner", kPassword),
                             localFile("top.gif", "0")),
               EFtpError);
  EXPECT_FALSE(client.Connected());
  rec.texts.clear();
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
  client.UseTls = false;  // these servers offer no TLS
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
  if (vsftpd.needsRoot()) GTEST_SKIP() << ftptest::kServerNeedsRoot;
  ASSERT_TRUE(vsftpd.running()) << vsftpd.why.toStdString();
  vsftpd.makeFolder("img");
  TFtpClient client;
  client.UseTls = false;  // these servers offer no TLS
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
  client.UseTls = false;  // these servers offer no TLS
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

QByteArray randomBytes(qsizetype size) {
  QByteArray data(size, Qt::Uninitialized);
  QRandomGenerator generator{quint32(size)};
  for (char& c : data) c = char(generator.generate() & 0xff);
  return data;
}

// What a folder holds, temporary files included.
QStringList entries(const QString& folder) {
  return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}
// The same, as one text for a message: "a.gif|b.gif".
std::string listed(const QString& folder) { return entries(folder).join('|').toStdString(); }

// A server that accepts and never greets is given up after the connect time-out, with a clear
// error, not after the reply time-out.
TEST(FtpUpload, ASilentServerTimesOutWhileConnecting) {
  ftptest::SilentServer silent;
  ASSERT_GT(silent.port(), 0);
  TFtpClient client;
  client.UseTls = false;  // these servers offer no TLS
  client.ConnectTimeoutMs = 300;
  FTPRec s;
  s.Host = "127.0.0.1";
  s.Port = QString::number(silent.port());
  const std::string error = what([&] { FtpUploadFile(client, s, localFile("s.gif", "s")); });
  EXPECT_NE(error.find("did not answer in time"), std::string::npos) << error;
  EXPECT_FALSE(client.Connected());
}

// Each server with TLS offered and required, passive and active: files of 0 B to 5 MB land
// whole, over TLS on both connections, and no temporary file is left. vsftpd demands that the
// data connection resume the control connection's TLS session; pyftpdlib drops a data
// connection that starts TLS before the server has answered STOR.
TEST(FtpUpload, TlsUploadsOfRealSizesSucceedOnBothServersInBothModes) {
  using ftptest::Tls;
  struct Server {
    std::unique_ptr<FtpServer> server;
    QString user, cert, name;
  };
  std::vector<Server> servers;
  bool vsftpdNeedsRoot = false;
  for (const Tls tls : {Tls::Offered, Tls::Required}) {
    const QString level = tls == Tls::Offered ? " offering TLS" : " requiring TLS";
    auto vsftpd = std::make_unique<ftptest::Vsftpd>(tls);
    const QString vsCert = vsftpd->certFile;
    vsftpdNeedsRoot = vsftpd->needsRoot();
    if (!vsftpdNeedsRoot)
      servers.push_back({std::move(vsftpd), QString(), vsCert, "vsftpd" + level});
    ftptest::PyFtpdOptions options;
    options.tls = tls;
    auto pyftpd = std::make_unique<ftptest::PyFtpd>("banner", kPassword, options);
    const QString pyCert = pyftpd->certFile;
    servers.push_back({std::move(pyftpd), "banner", pyCert, "pyftpdlib" + level});
  }
  const QByteArray small = randomBytes(300 * 1000), large = randomBytes(3 * 1000 * 1000),
                   largest = randomBytes(5 * 1024 * 1024);
  for (const Server& s : servers) {
    ASSERT_TRUE(s.server->running()) << s.name.toStdString() << ": " << s.server->why.toStdString();
    s.server->makeFolder("pub");
    for (const bool passive : {true, false}) {
      std::vector<QByteArray> files = {QByteArray(), small, small, small, large};
      if (passive) files.push_back(largest);
      int n = 0;
      for (const QByteArray& data : files) {
        const QString where = QStringLiteral("%1, %2, %3 bytes, upload %4")
                                  .arg(s.name, passive ? "passive" : "active")
                                  .arg(data.size())
                                  .arg(++n);
        TFtpClient client;
        client.CaFile = s.cert;
        Recorder rec;
        rec.attach(client);
        qint64 sent = -1, total = -1;
        client.OnProgress = [&](qint64 done, qint64 of) { sent = done, total = of; };
        const QString name = "banner.gif";
        EXPECT_EQ(what([&] {
                    FtpUploadFile(client, site(*s.server, "pub", passive, s.user, kPassword),
                                  localFile(name, data));
                  }),
                  "")
            << where.toStdString();
        EXPECT_EQ(sent, data.size()) << where.toStdString();
        EXPECT_EQ(total, data.size()) << where.toStdString();
        EXPECT_TRUE(client.UsedTls()) << where.toStdString();
        EXPECT_TRUE(client.DataProtected()) << where.toStdString();
        EXPECT_TRUE(ftptest::readFile(s.server->root() + "/pub/" + name) == data)
            << where.toStdString();
        EXPECT_EQ(entries(s.server->root() + "/pub"), QStringList{name}) << where.toStdString();
        EXPECT_FALSE(rec.texts.join('|').contains("unencrypted")) << where.toStdString();
      }
    }
  }
  if (vsftpdNeedsRoot) GTEST_SKIP() << ftptest::kServerNeedsRoot;
}

// A certificate that cannot be verified names the reason; the upload goes in plain FTP only
// when asked for. A server that offers TLS but does not protect the data gets the file only
// when that is allowed, and the status says so.
TEST(FtpUpload, AnUnverifiedCertificateIsNamedAndPlainFtpIsOnlyOnRequest) {
  ftptest::PyFtpdOptions options;
  options.tls = ftptest::Tls::Offered;
  ftptest::PyFtpd pyftpd("banner", kPassword, options);
  ASSERT_TRUE(pyftpd.running()) << pyftpd.why.toStdString();
  const QString file = localFile("tls.gif", randomBytes(300 * 1000));
  for (const bool passive : {true, false}) {
    TFtpClient client;
    std::string message;
    QString reason;
    try {
      FtpUploadFile(client, site(pyftpd, "", passive, "banner", kPassword), file);
    } catch (const EFtpCertificateError& e) {
      message = e.what();
      reason = e.Reason;
    } catch (const EFtpError& e) {
      ADD_FAILURE() << "not a certificate error: " << e.what();
    }
    EXPECT_NE(reason.indexOf("self"), -1) << reason.toStdString();  // self-signed
    EXPECT_NE(message.find(reason.toStdString()), std::string::npos) << message;
    EXPECT_NE(message.find("certificate"), std::string::npos) << message;
    EXPECT_EQ(entries(pyftpd.root()), QStringList());

    Recorder rec;
    rec.attach(client);
    client.UseTls = false;
    EXPECT_EQ(
        what([&] { FtpUploadFile(client, site(pyftpd, "", passive, "banner", kPassword), file); }),
        "");
    EXPECT_FALSE(client.UsedTls());
    EXPECT_TRUE(rec.texts.join('|').contains("the password and the file go unencrypted"))
        << rec.texts.join('|').toStdString();
    EXPECT_EQ(ftptest::readFile(pyftpd.root() + "/tls.gif"), ftptest::readFile(file));
    QFile::remove(pyftpd.root() + "/tls.gif");
  }

  options.refuseProtection = true;
  ftptest::PyFtpd clearData("banner", kPassword, options);
  ASSERT_TRUE(clearData.running()) << clearData.why.toStdString();
  TFtpClient client;
  client.CaFile = clearData.certFile;
  Recorder rec;
  rec.attach(client);
  EXPECT_THROW(FtpUploadFile(client, site(clearData, "", false, "banner", kPassword), file),
               EFtpNotEncrypted);
  EXPECT_EQ(entries(clearData.root()), QStringList());
  client.AllowUnencryptedData = true;
  EXPECT_EQ(
      what([&] { FtpUploadFile(client, site(clearData, "", false, "banner", kPassword), file); }),
      "");
  EXPECT_TRUE(client.UsedTls());
  EXPECT_FALSE(client.DataProtected());
  EXPECT_TRUE(rec.texts.join('|').contains("the file goes unencrypted"))
      << rec.texts.join('|').toStdString();
  EXPECT_EQ(ftptest::readFile(clearData.root() + "/tls.gif"), ftptest::readFile(file));
}

// A data connection cut half-way and a full disk (552), in both modes, plain and over TLS: the
// error says what happened, the old file keeps its place untouched, a file that was not there
// before is still not there, and no temporary file is left behind.
TEST(FtpUpload, ACutOrRefusedUploadLeavesTheOldFileAndNoTemporaryFile) {
  struct Case {
    const char* name;
    ftptest::PyFtpdOptions options;
    const char* says;
  };
  std::vector<Case> cases;
  for (const ftptest::Tls tls : {ftptest::Tls::None, ftptest::Tls::Offered}) {
    ftptest::PyFtpdOptions cut, full;
    cut.tls = full.tls = tls;
    cut.cutAfter = 100 * 1000;
    full.fullAfter = 100 * 1000;
    cases.push_back({"cut", cut, ""});
    cases.push_back({"disk full", full, "Disk quota exceeded"});
  }
  const QString file = localFile("banner.gif", randomBytes(3 * 1000 * 1000));
  const QString fresh = localFile("new.gif", randomBytes(300 * 1000));
  for (const Case& c : cases) {
    ftptest::PyFtpd server("banner", kPassword, c.options);
    ASSERT_TRUE(server.running()) << c.name << ": " << server.why.toStdString();
    ftptest::writeFile(server.root() + "/banner.gif", "the old banner");
    for (const bool passive : {true, false}) {
      const std::string where = std::string(c.name) + (passive ? ", passive" : ", active") +
                                (c.options.tls != ftptest::Tls::None ? ", TLS" : "");
      TFtpClient client;
      client.UseTls = c.options.tls != ftptest::Tls::None;
      client.CaFile = server.certFile;
      const FTPRec s = site(server, "", passive, "banner", kPassword);
      const std::string error = what([&] { FtpUploadFile(client, s, file); });
      EXPECT_NE(error, "") << where;
      EXPECT_NE(error.find(c.says), std::string::npos) << where << ": " << error;
      EXPECT_EQ(error.find(kPassword.toStdString()), std::string::npos);
      EXPECT_FALSE(client.Connected()) << where;
      EXPECT_NE(what([&] { FtpUploadFile(client, s, fresh); }), "") << where;
      // The clean-up may finish on the server just after the client has let go.
      for (QDeadlineTimer deadline(5000);
           entries(server.root()).size() > 1 && !deadline.hasExpired();)
        QThread::msleep(10);
      EXPECT_EQ(entries(server.root()), QStringList{"banner.gif"}) << where;
      EXPECT_EQ(ftptest::readFile(server.root() + "/banner.gif"), "the old banner") << where;
    }
  }
}

// Real servers that refuse renames: a pyftpdlib user without the rename permission, one that
// answers every RNTO with 553, and over TLS vsftpd and ProFTPD with renames denied, which also
// refuse any data connection that does not resume a TLS session of its log-in (ProFTPD over
// TLS 1.3, whose sessions come after the handshake and are taken once each). The file takes a
// second data connection and replaces the old one whole, straight under its name, checked by
// its size, passive and active. Controls: TLS 1.2 only, reuse not demanded; vsftpd, which
// renames, keeps the temporary-name way.
TEST(FtpUpload, RenamesRefusedByRealServersStillReplaceTheFile) {
  using ftptest::Tls;
  ftptest::PyFtpdOptions noPermission, refusing, tls;
  noPermission.perm = "elradmwMT";  // no "f": no rename
  refusing.refuseRename = true;
  tls.tls = Tls::Offered;
  tls.perm = noPermission.perm;
  ftptest::VsftpdOptions vsNoRenames, vsNoReuse;
  vsNoRenames.deniedCommands = vsNoReuse.deniedCommands = "RNFR,RNTO";
  vsNoReuse.requireSslReuse = false;
  ftptest::ProftpdOptions tls12, proNoReuse;
  tls12.protocols = "TLSv1.2";
  proNoReuse.sessionReuseRequired = false;
  struct Server {
    std::unique_ptr<FtpServer> server;
    QString user, cert, name, way;
  };
  std::vector<Server> servers;
  const QString straight = "straight under its name";
  bool leftOut = false;  // a server that needs root, as the test does not run as root
  const auto add = [&](auto server, const QString& user, const QString& name, const QString& way) {
    if (server->needsRoot()) {
      leftOut = true;
      return;
    }
    const QString cert = server->certFile;
    servers.push_back({std::move(server), user, cert, name, way});
  };
  for (const auto& [options, name] : {std::pair{noPermission, "pyftpdlib, no rename permission"},
                                      std::pair{refusing, "pyftpdlib, RNTO refused"},
                                      std::pair{tls, "pyftpdlib over TLS, no rename permission"}})
    add(std::make_unique<ftptest::PyFtpd>("banner", kPassword, options), "banner", name, straight);
  add(std::make_unique<ftptest::Vsftpd>(Tls::Required, vsNoRenames), "", "vsftpd over TLS",
      straight);
  add(std::make_unique<ftptest::Proftpd>("banner", kPassword), "banner", "ProFTPD", straight);
  add(std::make_unique<ftptest::Proftpd>("banner", kPassword, tls12), "banner", "ProFTPD, TLS 1.2",
      straight);
  add(std::make_unique<ftptest::Vsftpd>(Tls::Required, vsNoReuse), "",
      "vsftpd over TLS, no reuse demanded", straight);
  add(std::make_unique<ftptest::Proftpd>("banner", kPassword, proNoReuse), "banner",
      "ProFTPD, no reuse demanded", straight);
  add(std::make_unique<ftptest::Vsftpd>(), "", "vsftpd", "");
  for (const Server& s : servers) {
    ASSERT_TRUE(s.server->running()) << s.name.toStdString() << ": " << s.server->why.toStdString();
    s.server->makeFolder("pub");
    int n = 0;
    // Each second upload replaces the first one's file.
    for (const bool passive : {true, true, false, false}) {
      const std::string where = s.name.toStdString() + (passive ? ", passive" : ", active") +
                                ", upload " + std::to_string(++n);
      const QByteArray data = randomBytes(300 * 1000 + n);
      TFtpClient client;
      client.UseTls = !s.cert.isEmpty();
      client.CaFile = s.cert;
      Recorder rec;
      rec.attach(client);
      EXPECT_EQ(what([&] {
                  FtpUploadFile(client, site(*s.server, "pub", passive, s.user, kPassword),
                                localFile("banner.gif", data));
                }),
                "")
          << where;
      EXPECT_EQ(client.DataProtected(), client.UseTls) << where;
      EXPECT_TRUE(ftptest::readFile(s.server->root() + "/pub/banner.gif") == data) << where;
      EXPECT_EQ(listed(s.server->root() + "/pub"), "banner.gif") << where;
      const QStringList ways = rec.texts.filter("rename");
      if (s.way.isEmpty())
        EXPECT_TRUE(ways.isEmpty()) << where << ": " << ways.join('|').toStdString();
      else
        EXPECT_TRUE(ways.join('|').contains(s.way))
            << where << ": " << rec.texts.join('|').toStdString();
    }
  }
  if (leftOut) GTEST_SKIP() << ftptest::kServerNeedsRoot;
}

// vsftpd set up for anonymous uploads as it is by default (no deletes, renames or overwrites)
// and demanding session reuse: a new name gets the file whole over the second data connection,
// and the notice names the copy under the temporary name, which the server will not delete. An
// existing name is refused by the server, which keeps the old file, and the message says where
// the sent file stands.
TEST(FtpUpload, VsftpdAnonymousUploadsWithoutRenameRightsSayWhatTheSiteHolds) {
  ftptest::VsftpdOptions options;
  options.anonOtherWrite = false;
  ftptest::Vsftpd vsftpd(ftptest::Tls::Required, options);
  if (vsftpd.needsRoot()) GTEST_SKIP() << ftptest::kServerNeedsRoot;
  ASSERT_TRUE(vsftpd.running()) << vsftpd.why.toStdString();
  vsftpd.makeFolder("pub");
  for (const bool passive : {true, false}) {
    const QString name = passive ? "passive.gif" : "active.gif";
    const QString pub = vsftpd.root() + "/pub/";
    const QByteArray first = randomBytes(300 * 1000), second = randomBytes(300 * 1000 + 1);
    TFtpClient client;
    client.CaFile = vsftpd.certFile;
    Recorder rec;
    rec.attach(client);
    EXPECT_EQ(
        what([&] { FtpUploadFile(client, site(vsftpd, "pub", passive), localFile(name, first)); }),
        "");
    EXPECT_TRUE(ftptest::readFile(pub + name) == first) << name.toStdString();
    const QString notices = rec.texts.join('|');
    EXPECT_TRUE(notices.contains("straight under its name")) << notices.toStdString();
    const QString copy = temporaryNamedIn(notices.toStdString());
    EXPECT_TRUE(notices.contains("could not be deleted")) << notices.toStdString();
    EXPECT_TRUE(ftptest::readFile(pub + copy) == first) << copy.toStdString();

    const std::string refused =
        what([&] { FtpUploadFile(client, site(vsftpd, "pub", passive), localFile(name, second)); });
    EXPECT_NE(refused.find("Could not create file"), std::string::npos) << refused;
    EXPECT_TRUE(ftptest::readFile(pub + name) == first) << refused;
    const QString kept = temporaryNamedIn(refused);
    EXPECT_TRUE(kept.startsWith(name.chopped(4) + ".upload-")) << refused;
    EXPECT_TRUE(ftptest::readFile(pub + kept) == second) << refused;
  }
}

// Nothing of the protocol, least of all the "PASS" line, reaches the process's error output.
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
    client.UseTls = false;  // these servers offer no TLS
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

// --- Against the hostile server of tests/support, which logs every command it receives.

namespace {
using ftptest::HostileFtpd;
const QString kHostileUser = QStringLiteral("banner");
const QString kHostilePassword = QStringLiteral("Hostile-Pw,93");

FTPRec hostileSite(const HostileFtpd& server, bool passive) {
  FTPRec r;
  r.Host = "127.0.0.1";
  r.UserName = kHostileUser;
  r.Password = kHostilePassword;
  r.Port = server.portText();
  r.Passive = passive;
  return r;
}

// Runs one upload; the error text, empty when it worked.
struct Outcome {
  std::string error;
  bool notEncrypted = false, passwordToo = false;
  qint64 ms = 0;
  QStringList statuses, notices;
};
Outcome upload(TFtpClient& client, const FTPRec& s, const QString& file) {
  Outcome o;
  client.OnStatus = [&](TFtpStatus status, const QString& text) {
    o.statuses << text;
    if (status == TFtpStatus::ftpNotice) o.notices << text;
  };
  QElapsedTimer clock;
  clock.start();
  try {
    FtpUploadFile(client, s, file);
  } catch (const EFtpNotEncrypted& e) {
    o.error = e.what();
    o.notEncrypted = true;
    o.passwordToo = e.PasswordToo;
  } catch (const EFtpError& e) {
    o.error = e.what();
  }
  o.ms = clock.elapsed();
  client.OnStatus = nullptr;
  return o;
}

bool anyContains(const QStringList& lines, const QString& text) {
  for (const QString& l : lines)
    if (l.contains(text)) return true;
  return false;
}

// Waits until the folder holds just `names`, as a clean-up in the background leaves it.
bool holdsInTime(const QString& folder, const QStringList& names, int ms = 10000) {
  for (QDeadlineTimer deadline(ms); !deadline.hasExpired(); QThread::msleep(20))
    if (entries(folder) == names) return true;
  return entries(folder) == names;
}
}  // namespace

// A refused AUTH TLS ends the connection there: no user name, no password, until the caller
// allows plain FTP for one upload; then the password goes and the status says so.
TEST(FtpHostile, ARefusedAuthTlsSendsNothingMoreUntilPlainFtpIsAllowed) {
  HostileFtpd server({{"tls", true}, {"auth", "refuse"}});
  ASSERT_TRUE(server.running()) << server.why.toStdString();
  const QString file = localFile("plain.gif", randomBytes(20000));
  TFtpClient client;
  client.CaFile = server.certFile();
  const Outcome refused = upload(client, hostileSite(server, true), file);
  EXPECT_TRUE(refused.notEncrypted) << refused.error;
  EXPECT_TRUE(refused.passwordToo);
  EXPECT_NE(refused.error.find("does not offer encryption"), std::string::npos) << refused.error;
  EXPECT_NE(refused.error.find("500 AUTH not understood"), std::string::npos) << refused.error;
  EXPECT_EQ(server.commands().join('|').toStdString(), "AUTH TLS");
  EXPECT_EQ(server.receivedInClear(), "AUTH TLS\r\n");
  EXPECT_FALSE(client.Connected());

  client.UseTls = false;
  const Outcome plain = upload(client, hostileSite(server, true), file);
  EXPECT_EQ(plain.error, "");
  EXPECT_TRUE(server.received("PASS " + kHostilePassword));
  EXPECT_TRUE(server.receivedInClear().contains(("PASS " + kHostilePassword).toUtf8()));
  EXPECT_EQ(ftptest::readFile(server.root() + "/plain.gif"), ftptest::readFile(file));
  ASSERT_EQ(plain.notices.size(), 1) << plain.statuses.join('|').toStdString();
  EXPECT_TRUE(plain.notices[0].contains("password and the file"));
  EXPECT_TRUE(plain.notices[0].contains("unencrypted"));
}

// A server that offers only TLS 1.0, only ciphers without encryption or only ones without a
// certificate is refused in our words, not the TLS library's, and gets nothing after its AUTH
// TLS; no question offers plain FTP instead. A server of TLS 1.2 at most is the control.
TEST(FtpHostile, OldOrUnsafeEncryptionIsRefusedInOurWordsAndGetsNothing) {
  const std::pair<const char*, const char*> cases[] = {
      {"1.0", "offers only an old kind of encryption (older than TLS 1.2)"},
      {"null", "offers only unsafe kinds of encryption"},
      {"anon", "offers only unsafe kinds of encryption"},
  };
  const QString file = localFile("tls.gif", randomBytes(20000));
  for (const auto& [only, says] : cases) {
    HostileFtpd server({{"tls", true}, {"tlsOnly", only}});
    ASSERT_TRUE(server.running()) << server.why.toStdString();
    TFtpClient client;
    client.CaFile = server.certFile();
    const Outcome o = upload(client, hostileSite(server, true), file);
    EXPECT_NE(o.error.find(says), std::string::npos) << only << ": " << o.error;
    EXPECT_NE(o.error.find("Nothing was sent"), std::string::npos) << only << ": " << o.error;
    for (const char* library : {"error:", "SSL routines", "alert", "ssl"})
      EXPECT_EQ(o.error.find(library), std::string::npos) << only << ": " << o.error;
    EXPECT_FALSE(o.notEncrypted) << only;
    EXPECT_EQ(server.commands().join('|').toStdString(), "AUTH TLS") << only;
    EXPECT_EQ(server.receivedInClear(), "AUTH TLS\r\n") << only;
    EXPECT_EQ(listed(server.root()), "") << only;
  }
  HostileFtpd control({{"tls", true}, {"tlsMax", "1.2"}});
  ASSERT_TRUE(control.running()) << control.why.toStdString();
  TFtpClient client;
  client.CaFile = control.certFile();
  EXPECT_EQ(upload(client, hostileSite(control, true), file).error, "");
  EXPECT_TRUE(ftptest::readFile(control.root() + "/tls.gif") == ftptest::readFile(file));
}

// Replies in clear behind the 234 that consents to AUTH TLS are someone else's words (here
// forged ones that would refuse PROT P to get the file unencrypted): the upload stops with an
// error, not a question, and nothing follows the AUTH.
TEST(FtpHostile, RepliesInClearBehindTheConsentToEncryptionAreRefused) {
  HostileFtpd server({{"tls", true}, {"auth", "inject"}});
  ASSERT_TRUE(server.running()) << server.why.toStdString();
  TFtpClient client;
  client.CaFile = server.certFile();
  const Outcome o = upload(client, hostileSite(server, true), localFile("forged.gif", "f"));
  EXPECT_NE(o.error.find("more unencrypted text behind its agreement"), std::string::npos)
      << o.error;
  EXPECT_FALSE(o.notEncrypted) << o.error;
  EXPECT_EQ(server.commands().join('|').toStdString(), "AUTH TLS");
  EXPECT_FALSE(client.Connected());
}

// A refused PBSZ or PROT P: the question comes before any data connection, so the file never
// goes out unencrypted unasked; allowed, the file goes and the status says it went unencrypted.
TEST(FtpHostile, ARefusedDataProtectionStopsBeforeAnyDataConnection) {
  for (const char* refused : {"pbsz", "prot"}) {
    HostileFtpd server({{"tls", true}, {refused, "refuse"}});
    ASSERT_TRUE(server.running()) << server.why.toStdString();
    const QString file = localFile("clear.gif", randomBytes(20000));
    for (const bool passive : {true, false}) {
      const std::string where = std::string(refused) + (passive ? ", passive" : ", active");
      TFtpClient client;
      client.CaFile = server.certFile();
      const qsizetype before = server.commands().size();
      const Outcome stopped = upload(client, hostileSite(server, passive), file);
      EXPECT_TRUE(stopped.notEncrypted) << where << ": " << stopped.error;
      EXPECT_FALSE(stopped.passwordToo) << where;
      EXPECT_NE(stopped.error.find("does not encrypt the data connection"), std::string::npos)
          << stopped.error;
      const QStringList sent = server.commands().mid(before);
      for (const char* data : {"EPSV", "PASV", "EPRT", "PORT", "STOR"})
        EXPECT_FALSE(anyContains(sent, data)) << where << ": " << sent.join('|').toStdString();
      if (std::string(refused) == "pbsz") {
        EXPECT_FALSE(anyContains(sent, "PROT")) << where;
      }
      // The password went, but only after the control connection was encrypted.
      EXPECT_LT(sent.indexOf("# control connection encrypted"),
                sent.indexOf("PASS " + kHostilePassword));
      EXPECT_TRUE(server.receivedInClear().endsWith("AUTH TLS\r\n")) << where;

      client.AllowUnencryptedData = true;
      const Outcome allowed = upload(client, hostileSite(server, passive), file);
      EXPECT_EQ(allowed.error, "") << where;
      EXPECT_TRUE(client.UsedTls()) << where;
      EXPECT_FALSE(client.DataProtected()) << where;
      EXPECT_EQ(ftptest::readFile(server.root() + "/clear.gif"), ftptest::readFile(file));
      EXPECT_TRUE(anyContains(allowed.notices, "the file goes unencrypted"))
          << allowed.statuses.join('|').toStdString();
      // Allowed, the file went in clear; the log-in never did.
      EXPECT_TRUE(server.receivedInClear().contains(ftptest::readFile(file))) << where;
      EXPECT_FALSE(server.receivedInClear().contains(kHostilePassword.toUtf8())) << where;
    }
  }
}

// Transfers that did not deliver the whole file: a server that answers 226 early and closes,
// one that resets the data connection and stays silent, one that keeps only part of the file.
// Each fails within seconds, nothing is renamed, the old file stays and no temporary is left.
TEST(FtpHostile, ACutTransferNeverCountsAsSent) {
  struct Case {
    const char* name;
    QJsonObject options;
    const char* says;
  };
  const qint64 size = 300 * 1024, cut = 100 * 1000;
  // A large receive buffer lets the client's writes finish before the server misbehaves.
  const int buffer = 4 << 20;
  std::vector<Case> cases;
  for (const bool tls : {false, true}) {
    cases.push_back({"early 226",
                     {{"tls", tls}, {"data", "early226"}, {"cut", cut}, {"rcvbuf", buffer}},
                     "did not arrive whole"});
    // Without SIZE only the reset itself tells that the file was cut.
    cases.push_back(
        {"early 226, no SIZE",
         {{"tls", tls}, {"data", "early226"}, {"cut", cut}, {"rcvbuf", buffer}, {"size", "none"}},
         "reset"});
    cases.push_back({"reset, then silence",
                     {{"tls", tls}, {"data", "reset"}, {"cut", cut}, {"rcvbuf", buffer}},
                     "reset"});
    cases.push_back({"part kept",
                     {{"tls", tls}, {"data", "short"}, {"cut", cut}},
                     "holds 100000 of the 307200 bytes"});
  }
  const QString file = localFile("banner.gif", randomBytes(size));
  for (const Case& c : cases) {
    HostileFtpd server(c.options);
    ASSERT_TRUE(server.running()) << server.why.toStdString();
    ftptest::writeFile(server.root() + "/banner.gif", "the old banner");
    for (const bool passive : {true, false}) {
      const std::string where = std::string(c.name) + (passive ? ", passive" : ", active") +
                                (c.options["tls"].toBool() ? ", TLS" : "");
      TFtpClient client;
      client.UseTls = c.options["tls"].toBool();
      client.CaFile = server.certFile();
      client.ResponseTimeoutMs = 20000;
      const qsizetype before = server.commands().size();
      const Outcome o = upload(client, hostileSite(server, passive), file);
      EXPECT_NE(o.error, "") << where;
      EXPECT_NE(o.error.find(c.says), std::string::npos) << where << ": " << o.error;
      EXPECT_LT(o.ms, 8000) << where << ": " << o.error;
      EXPECT_FALSE(anyContains(server.commands().mid(before), "RNFR")) << where;
      for (QDeadlineTimer deadline(5000);
           entries(server.root()).size() > 1 && !deadline.hasExpired();)
        QThread::msleep(10);
      EXPECT_EQ(entries(server.root()), QStringList{"banner.gif"}) << where;
      EXPECT_TRUE(ftptest::readFile(server.root() + "/banner.gif") == "the old banner") << where;
    }
  }
}

// Renames refused onto an existing name, or at all: the file still lands whole under its name,
// and the status says which way it went. A server without SIZE still gets its upload.
TEST(FtpHostile, ServersThatRefuseRenamesStillGetTheFile) {
  struct Case {
    const char* name;
    QJsonObject options;
    // In a notice when an old file is replaced, and when the name is new; empty: the
    // ordinary rename, no notice.
    const char *replacing, *fresh;
  };
  const Case cases[] = {
      {"RNTO onto an existing name refused", {{"rnto", "existing"}}, "deleted first", ""},
      {"RNTO refused", {{"rnto", "refuse"}}, "straight under its name", "straight under its name"},
      {"RNFR refused", {{"rnfr", "refuse"}}, "straight under its name", "straight under its name"},
      {"no SIZE", {{"size", "none"}}, "", ""},
  };
  const QString file = localFile("banner.gif", randomBytes(200 * 1000));
  for (const Case& c : cases) {
    HostileFtpd server(c.options);
    ASSERT_TRUE(server.running());
    for (const bool old : {true, false}) {
      const std::string where = std::string(c.name) + (old ? ", replacing" : ", new");
      QFile::remove(server.root() + "/banner.gif");
      if (old) ftptest::writeFile(server.root() + "/banner.gif", "the old banner");
      TFtpClient client;
      client.UseTls = false;
      const Outcome o = upload(client, hostileSite(server, true), file);
      EXPECT_EQ(o.error, "") << where;
      EXPECT_EQ(entries(server.root()), QStringList{"banner.gif"}) << where;
      EXPECT_TRUE(ftptest::readFile(server.root() + "/banner.gif") == ftptest::readFile(file))
          << where;
      const QString way = old ? c.replacing : c.fresh;
      const QStringList ways = o.notices.filter("rename");
      if (way.isEmpty())
        EXPECT_TRUE(ways.isEmpty()) << where << ": " << ways.join('|').toStdString();
      else
        EXPECT_TRUE(anyContains(ways, way)) << where << ": " << o.statuses.join('|').toStdString();
    }
  }
}

// A server that refuses renames gets the file straight under its name, and that is checked as
// the temporary file is: cut (by its SIZE, or by a reset), it fails the upload and is deleted,
// so no cut file is left under the name; the whole copy sent first stays under its temporary
// name, which the message names, so the site is never left without the file.
TEST(FtpHostile, AFileSentStraightUnderItsNameIsCheckedAndACutOneDeleted) {
  struct Case {
    const char* name;
    QJsonObject options;
    const char* says;
  };
  // Only the STOR under the real name misbehaves: the temporary file goes whole.
  const Case cases[] = {
      {"RNTO refused, part kept",
       {{"rnto", "refuse"}, {"data", "short"}, {"cut", 100000}, {"dataName", "banner.gif"}},
       "holds 100000 of the 200000 bytes"},
      {"RNFR refused, reset",
       {{"rnfr", "refuse"},
        {"data", "reset"},
        {"cut", 100000},
        {"rcvbuf", 4 << 20},
        {"dataName", "banner.gif"}},
       "reset"},
  };
  const QString file = localFile("banner.gif", randomBytes(200 * 1000));
  for (const Case& c : cases) {
    HostileFtpd server(c.options);
    ASSERT_TRUE(server.running());
    for (const bool old : {true, false}) {
      const std::string where = std::string(c.name) + (old ? ", replacing" : ", new");
      if (old) ftptest::writeFile(server.root() + "/banner.gif", "the old banner");
      TFtpClient client;
      client.UseTls = false;
      client.ResponseTimeoutMs = 20000;
      const qsizetype before = server.commands().size();
      const Outcome o = upload(client, hostileSite(server, true), file);
      EXPECT_NE(o.error.find(c.says), std::string::npos) << where << ": " << o.error;
      EXPECT_NE(o.error.find("straight under its name"), std::string::npos) << o.error;
      EXPECT_LT(o.ms, 8000) << where;
      const QStringList sent = server.commands().mid(before);
      ASSERT_TRUE(sent.contains("STOR banner.gif")) << where;
      EXPECT_LT(sent.indexOf("STOR banner.gif"), sent.lastIndexOf("DELE banner.gif"))
          << where << ": " << sent.join('|').toStdString();
      const QString kept = temporaryNamedIn(o.error);
      EXPECT_TRUE(kept.startsWith("banner.upload-")) << o.error;
      EXPECT_EQ(listed(server.root()), kept.toStdString()) << where;
      EXPECT_TRUE(ftptest::readFile(server.root() + "/" + kept) == ftptest::readFile(file))
          << where;
      QFile::remove(server.root() + "/" + kept);
    }
  }
}

// Active mode: a data connection from another address is refused and fails the upload at once;
// so does an accept that fails for lack of file descriptors, instead of spinning to the deadline.
TEST(FtpHostile, ActiveModeFailsAtOnceOnAForeignConnectionOrAFailingAccept) {
  HostileFtpd foreign({{"active", "foreign"}});
  ASSERT_TRUE(foreign.running());
  const QString file = localFile("active.gif", randomBytes(50000));
  TFtpClient client;
  client.UseTls = false;
  client.ResponseTimeoutMs = 20000;
  const Outcome refused = upload(client, hostileSite(foreign, false), file);
  EXPECT_NE(refused.error.find("127.0.0.2"), std::string::npos) << refused.error;
  EXPECT_LT(refused.ms, 5000) << refused.error;
  EXPECT_FALSE(QFile::exists(foreign.root() + "/active.gif"));

  HostileFtpd late({{"activeDelayMs", 1500}});
  ASSERT_TRUE(late.running());
  Outcome failed;
  std::thread worker([&] { failed = upload(client, hostileSite(late, false), file); });
  // Once STOR is in, every free descriptor is taken until the client has given up.
  for (QDeadlineTimer deadline(10000); !late.received("STOR") && !deadline.hasExpired();)
    QThread::msleep(5);
  std::vector<int> taken;
  for (int fd; (fd = ::dup(0)) >= 0;) taken.push_back(fd);
  worker.join();
  for (const int fd : taken) ::close(fd);
  EXPECT_NE(failed.error.find(std::strerror(EMFILE)), std::string::npos) << failed.error;
  EXPECT_LT(failed.ms, 5000) << failed.error;
}

// Masking the password in what a server says masks it wherever it stands, inside a longer word
// too; only a password of one or two characters, whose letters are in every other word, is
// masked only where it stands whole. A reply cut short for the message does not show the start
// of a long password, and neither does an answer that is no FTP reply.
TEST(FtpHostile, ThePasswordIsMaskedWhereverItStands) {
  struct Case {
    const char* pass;
    QString password;
    std::string shown;
  };
  const std::string refused = "Password \"****\" was not accepted for this account.";
  const Case cases[] = {
      {"refuse", "a", refused},
      {"refuse", "secret", refused},
      {"refuse", QString(400, 'k'), refused},
      {"garbage", "secret", "no FTP reply: " + refused},
      {"embedded", "Secret1", "Login incorrect for pw-****x."},
      {"embedded", "ab1", "Login incorrect for pw-****x."},
      {"embedded", "ab", "Login incorrect for pw-abx."},
  };
  for (const Case& c : cases) {
    HostileFtpd server({{"pass", c.pass}});
    ASSERT_TRUE(server.running());
    TFtpClient client;
    client.UseTls = false;
    FTPRec s = hostileSite(server, true);
    s.Password = c.password;
    const Outcome o = upload(client, s, localFile("m.gif", "m"));
    EXPECT_NE(o.error.find(c.shown), std::string::npos) << o.error;
    if (c.password.size() > 2) {
      EXPECT_EQ(o.error.find(c.password.left(8).toStdString()), std::string::npos) << o.error;
    }
  }
}

// A cancel while the server deletes the old file to make way for a rename: the sent file still
// takes its place, so the cancel never leaves neither the old file nor the new one.
TEST(FtpHostile, ACancelWhileTheOldFileMakesWayStillPutsTheFileInPlace) {
  HostileFtpd server({{"rnto", "existing"}, {"deleDelayMs", 1000}});
  ASSERT_TRUE(server.running());
  ftptest::writeFile(server.root() + "/banner.gif", "the old banner");
  const QString file = localFile("banner.gif", randomBytes(50000));
  TFtpClient client;
  client.UseTls = false;
  Outcome o;
  std::thread worker([&] { o = upload(client, hostileSite(server, true), file); });
  for (QDeadlineTimer deadline(10000);
       !server.commands().contains("DELE banner.gif") && !deadline.hasExpired();)
    QThread::msleep(5);
  client.Cancel();
  worker.join();
  for (QDeadlineTimer deadline(5000); entries(server.root()).size() > 1 && !deadline.hasExpired();)
    QThread::msleep(10);
  EXPECT_EQ(listed(server.root()), "banner.gif") << o.error;
  EXPECT_TRUE(ftptest::readFile(server.root() + "/banner.gif") == ftptest::readFile(file))
      << o.error;
}

namespace {
QJsonObject fault(const char* verb, const QJsonValue& nth, const char* action, int ms = 0) {
  QJsonObject f{{"verb", verb}, {"action", action}, {"ms", ms}};
  if (!nth.isNull()) f["nth"] = nth;
  return f;
}

// An upload on a thread of its own, cancelled once the server has logged `line` `times` times.
struct CancelledUpload {
  Outcome outcome;
  qint64 cancelToEndMs = -1;  // from the cancel to the upload's end
};
CancelledUpload cancelWhen(TFtpClient& client, const HostileFtpd& server, const FTPRec& s,
                           const QString& file, const QString& line, int times = 1) {
  CancelledUpload c;
  std::thread worker([&] { c.outcome = upload(client, s, file); });
  for (QDeadlineTimer deadline(20000);
       server.commands().count(line) < times && !deadline.hasExpired();)
    QThread::msleep(5);
  QElapsedTimer clock;
  clock.start();
  client.Cancel();
  worker.join();
  c.cancelToEndMs = clock.elapsed();
  return c;
}
}  // namespace

// Once the old file is deleted to make way, the sent file is never thrown away: a second rename
// that loses the connection or is never answered is tried once more on a new connection, and
// when that fails too the file stays whole under its temporary name, and the message says that
// the old file was deleted and names the temporary one.
TEST(FtpHostile, OnceTheOldFileIsGoneTheSentFileIsNeverThrownAway) {
  struct Case {
    const char* name;
    QJsonObject fault;
    bool retryWorks;
  };
  const Case cases[] = {
      {"second RNFR: connection closed", fault("RNFR", 2, "close"), true},
      {"second RNTO never answered", fault("RNTO", 2, "silent"), true},
      {"second RNFR and the new connection's: closed", fault("RNFR", QJsonArray{2, 3}, "close"),
       false},
      {"second RNTO and the new connection's: never answered",
       fault("RNTO", QJsonArray{2, 3}, "silent"), false},
  };
  const QString file = localFile("banner.gif", randomBytes(300 * 1024));
  for (const Case& c : cases)
    for (const bool tls : {false, true}) {
      const std::string where = std::string(c.name) + (tls ? ", TLS" : "");
      HostileFtpd server({{"tls", tls}, {"rnto", "existing"}, {"faults", QJsonArray{c.fault}}});
      ASSERT_TRUE(server.running()) << server.why.toStdString();
      ftptest::writeFile(server.root() + "/banner.gif", "the old banner");
      TFtpClient client;
      client.UseTls = tls;
      client.CaFile = server.certFile();
      client.ResponseTimeoutMs = 2000;  // the steps that put the file in place get no more
      const Outcome o = upload(client, hostileSite(server, true), file);
      EXPECT_LT(o.ms, 15000) << where;
      if (c.retryWorks) {
        EXPECT_EQ(o.error, "") << where;
        EXPECT_EQ(listed(server.root()), "banner.gif") << where;
        EXPECT_TRUE(ftptest::readFile(server.root() + "/banner.gif") == ftptest::readFile(file))
            << where;
        EXPECT_TRUE(anyContains(o.notices, "deleted first")) << where;
        EXPECT_EQ(server.commands().count("USER " + kHostileUser), 2) << where;
        continue;
      }
      EXPECT_NE(o.error.find("The old \"banner.gif\" on the server was deleted"), std::string::npos)
          << where << ": " << o.error;
      const QString kept = temporaryNamedIn(o.error);
      EXPECT_TRUE(kept.startsWith("banner.upload-")) << where << ": " << o.error;
      EXPECT_TRUE(holdsInTime(server.root(), {kept}, 2000))
          << where << ": " << listed(server.root());
      EXPECT_TRUE(ftptest::readFile(server.root() + "/" + kept) == ftptest::readFile(file))
          << where;
    }
}

// Every data connection resumes a TLS session of its log-in, also where the server takes each
// TLS 1.3 session once only, as vsftpd and ProFTPD do: a server that refuses renames gets the
// file over a second data connection, passive and active. TLS 1.2, where one session serves
// them all, is the control.
TEST(FtpHostile, EveryDataConnectionResumesATlsSessionOfItsLogIn) {
  const std::pair<const char*, QJsonObject> cases[] = {
      {"sessions taken once", {{"tls", true}, {"reuse", "single"}, {"rnfr", "refuse"}}},
      {"TLS 1.2", {{"tls", true}, {"tlsMax", "1.2"}, {"reuse", "required"}, {"rnfr", "refuse"}}},
  };
  const QString file = localFile("banner.gif", randomBytes(200 * 1000));
  for (const auto& [name, options] : cases) {
    HostileFtpd server(options);
    ASSERT_TRUE(server.running()) << server.why.toStdString();
    for (const bool passive : {true, true, false, false}) {
      const std::string where = std::string(name) + (passive ? ", passive" : ", active");
      TFtpClient client;
      client.CaFile = server.certFile();
      const Outcome o = upload(client, hostileSite(server, passive), file);
      EXPECT_EQ(o.error, "") << where;
      EXPECT_TRUE(anyContains(o.notices, "straight under its name")) << where;
      EXPECT_TRUE(ftptest::readFile(server.root() + "/banner.gif") == ftptest::readFile(file))
          << where;
      EXPECT_EQ(listed(server.root()), "banner.gif") << where;
    }
    EXPECT_FALSE(server.received("# data connection refused")) << name;
  }
}

// A data connection that fails before any byte of ours went leaves the real name alone: what
// stands there (here the old banner) is not ours to delete. Over TLS the data connection's
// handshake fails; in plain FTP the server takes the connection, closes it at once and answers
// 425. The whole copy sent first stays under its temporary name, and the message says both.
TEST(FtpHostile, ADataConnectionThatFailsBeforeAnyByteLeavesTheNameAlone) {
  const QString file = localFile("banner.gif", randomBytes(100 * 1000));
  for (const bool tls : {true, false}) {
    HostileFtpd server(
        {{"tls", tls}, {"rnfr", "refuse"}, {"data", "refuse"}, {"dataName", "banner.gif"}});
    ASSERT_TRUE(server.running()) << server.why.toStdString();
    ftptest::writeFile(server.root() + "/banner.gif", "the old banner");
    for (const bool passive : {true, false}) {
      const std::string where =
          std::string(tls ? "TLS" : "plain") + (passive ? ", passive" : ", active");
      TFtpClient client;
      client.UseTls = tls;
      client.CaFile = server.certFile();
      const Outcome o = upload(client, hostileSite(server, passive), file);
      // The server's or the system's words end as a sentence before ours follow.
      EXPECT_NE(o.error.find(". None of it reached the server"), std::string::npos)
          << where << ": " << o.error;
      EXPECT_FALSE(server.received("DELE banner.gif"))
          << where << ": " << server.commands().join('|').toStdString();
      EXPECT_EQ(ftptest::readFile(server.root() + "/banner.gif"), "the old banner") << where;
      const QString kept = temporaryNamedIn(o.error);
      EXPECT_EQ(listed(server.root()), ("banner.gif|" + kept).toStdString()) << o.error;
      EXPECT_TRUE(ftptest::readFile(server.root() + "/" + kept) == ftptest::readFile(file))
          << where;
      QFile::remove(server.root() + "/" + kept);
    }
  }
}

// A rename lost before the old file was touched (the connection closed at the first RNFR, or
// the first RNTO never answered): the old file stays, and the whole copy is not cleaned up as a
// failed one would be, but stays under its temporary name, which the message names.
TEST(FtpHostile, ARenameLostBeforeTheOldFileWasTouchedKeepsTheWholeCopy) {
  const std::pair<const char*, QJsonObject> cases[] = {
      {"first RNFR: connection closed", fault("RNFR", 1, "close")},
      {"first RNTO never answered", fault("RNTO", 1, "silent")},
  };
  const QString file = localFile("banner.gif", randomBytes(300 * 1024));
  for (const auto& [name, f] : cases) {
    HostileFtpd server({{"faults", QJsonArray{f}}});
    ASSERT_TRUE(server.running());
    ftptest::writeFile(server.root() + "/banner.gif", "the old banner");
    TFtpClient client;
    client.UseTls = false;
    client.ResponseTimeoutMs = 2000;
    const Outcome o = upload(client, hostileSite(server, true), file);
    EXPECT_NE(o.error.find(". The sent file may still stand whole on the server under the name"),
              std::string::npos)
        << name << ": " << o.error;
    const QString kept = temporaryNamedIn(o.error);
    ASSERT_TRUE(kept.startsWith("banner.upload-")) << name << ": " << o.error;
    QThread::msleep(500);  // no clean-up in the background either
    EXPECT_EQ(listed(server.root()), ("banner.gif|" + kept).toStdString()) << name;
    EXPECT_EQ(ftptest::readFile(server.root() + "/banner.gif"), "the old banner") << name;
    EXPECT_TRUE(ftptest::readFile(server.root() + "/" + kept) == ftptest::readFile(file)) << name;
  }
}

// A cancel during the straight STOR to a server without renames: the message says what the
// site holds. What arrived in place of the old file is deleted through a log-in of its own, and
// the whole copy sent first stays under its temporary name.
TEST(FtpHostile, ACancelDuringTheStraightStoreSaysWhatTheSiteHolds) {
  HostileFtpd server({{"rnfr", "refuse"},
                      {"data", "slow"},
                      {"cut", 100000},
                      {"dataName", "banner.gif"},
                      {"rcvbuf", 65536}});
  ASSERT_TRUE(server.running());
  ftptest::writeFile(server.root() + "/banner.gif", "the old banner");
  const QString file = localFile("banner.gif", randomBytes(3 * 1000 * 1000));
  TFtpClient client;
  client.UseTls = false;
  const CancelledUpload c =
      cancelWhen(client, server, hostileSite(server, true), file, "# data: slowing down");
  const std::string& error = c.outcome.error;
  EXPECT_LT(c.cancelToEndMs, 1000);
  EXPECT_NE(error.find("cancelled while \"banner.gif\" was being sent straight"), std::string::npos)
      << error;
  EXPECT_NE(error.find("What arrived of it in place of the old file is being deleted"),
            std::string::npos)
      << error;
  const QString kept = temporaryNamedIn(error);
  ASSERT_TRUE(kept.startsWith("banner.upload-")) << error;
  EXPECT_TRUE(holdsInTime(server.root(), {kept})) << listed(server.root());
  EXPECT_TRUE(ftptest::readFile(server.root() + "/" + kept) == ftptest::readFile(file));
}

// A server that answers 250 to RNTO without renaming: the real name's SIZE shows the old file,
// and the upload fails saying so; the old file and the sent one under its temporary name stay.
TEST(FtpHostile, ARenameAnsweredButNotDoneFailsTheUpload) {
  HostileFtpd server({{"rnto", "fake"}});
  ASSERT_TRUE(server.running());
  ftptest::writeFile(server.root() + "/banner.gif", "the old banner.");
  const QString file = localFile("banner.gif", randomBytes(300 * 1024));
  TFtpClient client;
  client.UseTls = false;
  const Outcome o = upload(client, hostileSite(server, true), file);
  EXPECT_NE(o.error.find("\"banner.gif\" holds 15 bytes, not the 307200 that were sent"),
            std::string::npos)
      << o.error;
  const QString kept = temporaryNamedIn(o.error);
  EXPECT_EQ(listed(server.root()), ("banner.gif|" + kept).toStdString()) << o.error;
  EXPECT_EQ(ftptest::readFile(server.root() + "/banner.gif"), "the old banner.");
  EXPECT_TRUE(ftptest::readFile(server.root() + "/" + kept) == ftptest::readFile(file));
}

// A reply whose code does not start with 1 to 5, or that has no code, says neither that a step
// was done nor that it was refused. Whatever step gets one (the servers here carry the step out
// and then answer so), the upload fails there, deletes nothing more, and says what the site
// holds by SIZE; a temporary name it gives is there. RNTO answered 200 is the control.
TEST(FtpHostile, AReplyOfNoKnownKindStopsTheUploadAndSaysWhatTheSiteHolds) {
  struct Case {
    const char* name;
    QJsonObject options;
    const char* says;
    const char* real;  // "new", "old" or "" (nothing) under the file's name afterwards
    bool copyStays;    // the whole copy stands under its temporary name
    int deletes;       // DELE commands the server got
  };
  const auto answer = [](const char* verb, const char* text, const char* action = "answer") {
    return QJsonArray{QJsonObject{{"verb", verb}, {"action", action}, {"text", text}}};
  };
  const Case cases[] = {
      {"RNTO 600 after renaming",
       {{"faults", answer("RNTO", "600 renamed")}},
       "No copy stands under a temporary name",
       "new",
       false,
       0},
      {"RNTO answered without a code",
       {{"faults", answer("RNTO", "renamed, thanks")}},
       "as many as the file has",
       "new",
       false,
       0},
      {"RNFR 750", {{"faults", answer("RNFR", "750 ready")}}, "\"750 ready\"", "old", true, 0},
      {"STOR 999 after the data",
       {{"faults", answer("STOR", "999 done", "answerAfterData")}},
       "\"999 done\"",
       "old",
       true,
       0},
      {"DELE 650 while making way",
       {{"rnto", "existing"}, {"faults", answer("DELE", "650 deleted")}},
       "Nothing stands under the file's name on the server",
       "",
       true,
       1},
      {"RNTO 600 without SIZE",
       {{"size", "none"}, {"faults", answer("RNTO", "600 renamed")}},
       "could not be checked (its name begins \"banner.upload-\")",
       "new",
       false,
       0},
  };
  const QString file = localFile("banner.gif", randomBytes(300 * 1024));
  for (const Case& c : cases) {
    HostileFtpd server(c.options);
    ASSERT_TRUE(server.running()) << c.name;
    ftptest::writeFile(server.root() + "/banner.gif", "the old banner.");
    TFtpClient client;
    client.UseTls = false;
    const Outcome o = upload(client, hostileSite(server, true), file);
    EXPECT_NE(o.error.find(c.says), std::string::npos) << c.name << ": " << o.error;
    EXPECT_NE(o.error.find("nothing more was deleted or renamed"), std::string::npos)
        << c.name << ": " << o.error;
    EXPECT_EQ(server.commands().filter(QRegularExpression("^DELE ")).size(), c.deletes)
        << c.name << ": " << server.commands().join('|').toStdString();
    const QByteArray real = ftptest::readFile(server.root() + "/banner.gif");
    if (QByteArray(c.real) == "new") {
      EXPECT_TRUE(real == ftptest::readFile(file)) << c.name;
    } else if (QByteArray(c.real) == "old") {
      EXPECT_EQ(real, "the old banner.") << c.name;
    } else {
      EXPECT_FALSE(QFile::exists(server.root() + "/banner.gif")) << c.name;
    }
    const QStringList copies = entries(server.root()).filter("banner.upload-");
    EXPECT_EQ(copies.size(), c.copyStays ? 1 : 0) << c.name << ": " << listed(server.root());
    if (c.copyStays && !copies.isEmpty()) {
      EXPECT_EQ(temporaryNamedIn(o.error), copies[0]) << c.name << ": " << o.error;
      EXPECT_TRUE(ftptest::readFile(server.root() + "/" + copies[0]) == ftptest::readFile(file));
    }
    // Every temporary name the message gives stands on the server.
    const QRegularExpression named("banner\\.upload-[0-9a-f]+\\.gif");
    for (auto m = named.globalMatch(QString::fromStdString(o.error)); m.hasNext();) {
      const QString name = m.next().captured();
      EXPECT_TRUE(QFile::exists(server.root() + "/" + name)) << c.name << ": " << o.error;
    }
  }

  HostileFtpd control({{"faults", answer("RNTO", "200 renamed")}});
  ASSERT_TRUE(control.running());
  ftptest::writeFile(control.root() + "/banner.gif", "the old banner.");
  TFtpClient client;
  client.UseTls = false;
  EXPECT_EQ(upload(client, hostileSite(control, true), file).error, "");
  EXPECT_EQ(listed(control.root()), "banner.gif");
  EXPECT_TRUE(ftptest::readFile(control.root() + "/banner.gif") == ftptest::readFile(file));

  // Once the file stands whole under its name (sent straight, as the server does not rename),
  // a deletion of the copy answered so is not sent again: the copy's SIZE shows it gone, and
  // no notice names it.
  QJsonObject second = answer("DELE", "650 deleted")[0].toObject();
  second["nth"] = 2;
  HostileFtpd straight({{"rnto", "refuse"}, {"faults", QJsonArray{second}}});
  ASSERT_TRUE(straight.running());
  ftptest::writeFile(straight.root() + "/banner.gif", "the old banner.");
  TFtpClient plain;
  plain.UseTls = false;
  const Outcome o = upload(plain, hostileSite(straight, true), file);
  EXPECT_EQ(o.error, "");
  EXPECT_EQ(listed(straight.root()), "banner.gif");
  EXPECT_TRUE(ftptest::readFile(straight.root() + "/banner.gif") == ftptest::readFile(file));
  EXPECT_EQ(straight.commands().filter(QRegularExpression("^DELE ")).size(), 2)
      << straight.commands().join('|').toStdString();
  EXPECT_FALSE(o.notices.join('|').contains("banner.upload-")) << o.notices.join('|').toStdString();
}

// Replies stay in step: a 1xx to a command that has none in RFC 959 ("150 renaming", then
// "250 renamed") is read as preliminary and the final reply awaited, so no later command reads
// an earlier one's reply (a DELE would then delete the new file).
TEST(FtpHostile, PreliminaryRepliesToOtherCommandsKeepTheRepliesInStep) {
  const std::pair<const char*, QJsonArray> cases[] = {
      {"RNTO", {"RNTO"}},
      {"every command but STOR",
       {"AUTH", "USER", "PASS", "PBSZ", "PROT", "TYPE", "CWD", "EPSV", "EPRT", "SIZE", "RNFR",
        "RNTO", "DELE", "QUIT"}},
  };
  const QString file = localFile("banner.gif", randomBytes(100 * 1000));
  for (const auto& [name, verbs] : cases) {
    HostileFtpd server({{"tls", true}, {"preliminary", verbs}});
    ASSERT_TRUE(server.running()) << server.why.toStdString();
    ftptest::writeFile(server.root() + "/banner.gif", "the old banner");
    for (const bool passive : {true, false}) {
      const std::string where = std::string(name) + (passive ? ", passive" : ", active");
      TFtpClient client;
      client.CaFile = server.certFile();
      FTPRec s = hostileSite(server, passive);
      s.Directory = "www";
      const Outcome o = upload(client, s, file);
      EXPECT_EQ(o.error, "") << where;
      EXPECT_TRUE(o.notices.isEmpty()) << where << ": " << o.notices.join('|').toStdString();
      EXPECT_EQ(listed(server.root()), "banner.gif") << where;
      EXPECT_TRUE(ftptest::readFile(server.root() + "/banner.gif") == ftptest::readFile(file))
          << where;
      EXPECT_FALSE(server.received("DELE")) << where;
    }
  }
}

// Once the old file is deleted, the steps that put the sent file in place get seconds of their
// own, not the reply time-out, and a cancel meanwhile ends the upload within a second of their
// end (or time-out), saying what the site holds.
TEST(FtpHostile, ACancelWhileTheFileIsPutInPlaceEndsSoonSayingWhatTheSiteHolds) {
  struct Case {
    const char* name;
    QJsonArray faults;
    const char *cancelAt, *says;
    int times;
    bool oldStays, temporaryStays;
    qint64 maxMs;  // from the cancel
  };
  const Case cases[] = {
      {"each step answered after 2 s",
       {fault("DELE", {}, "delay", 2000), fault("RNTO", 2, "delay", 2000)},
       "DELE banner.gif",
       "the sent file was renamed into its place",
       1,
       false,
       false,
       5500},
      {"the DELE never answered",
       {fault("DELE", {}, "silent")},
       "DELE banner.gif",
       "may have been deleted",
       1,
       true,
       true,
       6500},
      {"the second RNTO never answered",
       {fault("RNTO", 2, "silent")},
       "RNTO banner.gif",
       "was deleted",
       2,
       false,
       true,
       6500},
      // The second RNFR loses the connection, and the cancel comes while logging in again.
      {"logging in again",
       {fault("RNFR", 2, "close"), fault("PASS", 2, "delay", 3000)},
       "PASS Hostile-Pw,93",
       "was deleted",
       2,
       false,
       true,
       1000},
  };
  const QString file = localFile("banner.gif", randomBytes(300 * 1024));
  for (const Case& c : cases) {
    HostileFtpd server({{"rnto", "existing"}, {"faults", c.faults}});
    ASSERT_TRUE(server.running());
    ftptest::writeFile(server.root() + "/banner.gif", "the old banner");
    TFtpClient client;
    client.UseTls = false;
    client.ResponseTimeoutMs = 20000;
    const CancelledUpload u =
        cancelWhen(client, server, hostileSite(server, true), file, c.cancelAt, c.times);
    const std::string& error = u.outcome.error;
    EXPECT_LT(u.cancelToEndMs, c.maxMs) << c.name << ": " << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.name << ": " << error;
    EXPECT_EQ(error.find("cancelled."), error.rfind("cancelled.")) << c.name << ": " << error;
    QStringList holds;
    if (c.oldStays) holds << "banner.gif";
    if (c.temporaryStays) {
      const QString kept = temporaryNamedIn(error);
      EXPECT_TRUE(kept.startsWith("banner.upload-")) << c.name << ": " << error;
      holds << kept;
    } else {
      holds << "banner.gif";
    }
    EXPECT_TRUE(holdsInTime(server.root(), holds, 2000)) << c.name << ": " << listed(server.root());
    if (!c.oldStays) {
      const QString name = c.temporaryStays ? holds.last() : "banner.gif";
      EXPECT_TRUE(ftptest::readFile(server.root() + "/" + name) == ftptest::readFile(file))
          << c.name;
    }
  }
}

// A cancel during the first rename, before the old file was touched: the server's reply
// decides. A rename carried out (its answer slow) leaves the sent file in place, and the message
// says it was sent; one refused (slowly) calls the upload off, the old file left as it was and
// the copy deleted.
TEST(FtpHostile, ACancelDuringTheFirstRenameIsDecidedByItsReply) {
  struct Case {
    const char *name, *rnto, *says;
    bool replaced;
  };
  const Case cases[] = {
      {"carried out, answered after 1.5 s", "ok",
       "the server had already renamed the sent file to \"banner.gif\", so the file was sent",
       true},
      {"refused after 1.5 s", "existing", "The upload was cancelled.", false},
  };
  const QString file = localFile("banner.gif", randomBytes(100 * 1000));
  for (const Case& c : cases) {
    HostileFtpd server(
        {{"rnto", c.rnto}, {"faults", QJsonArray{fault("RNTO", 1, "slowReply", 1500)}}});
    ASSERT_TRUE(server.running());
    ftptest::writeFile(server.root() + "/banner.gif", "the old banner");
    TFtpClient client;
    client.UseTls = false;
    const CancelledUpload u =
        cancelWhen(client, server, hostileSite(server, true), file, "RNTO banner.gif");
    const std::string& error = u.outcome.error;
    EXPECT_LT(u.cancelToEndMs, 3000) << c.name;
    if (c.replaced) {
      EXPECT_NE(error.find(c.says), std::string::npos) << c.name << ": " << error;
    } else {
      EXPECT_EQ(error, c.says) << c.name;
    }
    EXPECT_TRUE(holdsInTime(server.root(), {"banner.gif"}, 5000))
        << c.name << ": " << listed(server.root());
    EXPECT_EQ(ftptest::readFile(server.root() + "/banner.gif") == ftptest::readFile(file),
              c.replaced)
        << c.name;
    EXPECT_FALSE(server.received("DELE banner.gif")) << c.name;
  }
}

// A cancel while a stalled server holds back its answer to the STOR: the upload ends at once,
// and the temporary file is deleted in the background through a log-in of its own (here a slow
// one). The next upload with the same client waits for that clean-up before it sends a file.
TEST(FtpHostile, ACancelOnAStalledServerDeletesTheTemporaryFileThroughANewLogIn) {
  HostileFtpd server({{"faults", QJsonArray{fault("STOR", 1, "silentAfterData"),
                                            fault("PASS", 2, "delay", 3000)}}});
  ASSERT_TRUE(server.running());
  ftptest::writeFile(server.root() + "/banner.gif", "the old banner");
  const QString file = localFile("banner.gif", randomBytes(300 * 1024));
  TFtpClient client;
  client.UseTls = false;
  const CancelledUpload c =
      cancelWhen(client, server, hostileSite(server, true), file, "# data: 307200 bytes");
  EXPECT_LT(c.cancelToEndMs, 1000);
  EXPECT_EQ(c.outcome.error, "The upload was cancelled.");

  client.ResetCancel();
  EXPECT_EQ(upload(client, hostileSite(server, true), file).error, "");
  const QStringList sent = server.commands();
  const qsizetype cleanedUp = sent.indexOf(QRegularExpression("DELE banner\\.upload-.*"));
  ASSERT_GE(cleanedUp, 0) << sent.join('|').toStdString();
  EXPECT_LT(cleanedUp, sent.lastIndexOf(QRegularExpression("STOR .*")))
      << sent.join('|').toStdString();
  EXPECT_EQ(sent.count("USER " + kHostileUser), 3);
  EXPECT_EQ(listed(server.root()), "banner.gif");
  EXPECT_TRUE(ftptest::readFile(server.root() + "/banner.gif") == ftptest::readFile(file));
}

// Active mode: a server that answers STOR with 150 and then closes the control connection, or
// refuses the data connection after all, ends the wait for it at once.
TEST(FtpHostile, ActiveModeStopsWaitingOnTheServersWordOrItsClose) {
  const std::pair<const char*, const char*> cases[] = {
      {"closeAfter150", "the server closed it"},
      {"refuseAfter150", "did not open the data connection: 425"},
  };
  const QString file = localFile("active.gif", randomBytes(50000));
  for (const auto& [action, says] : cases)
    for (const bool tls : {false, true}) {
      const std::string where = std::string(action) + (tls ? ", TLS" : "");
      HostileFtpd server({{"tls", tls}, {"faults", QJsonArray{fault("STOR", {}, action)}}});
      ASSERT_TRUE(server.running()) << server.why.toStdString();
      TFtpClient client;
      client.UseTls = tls;
      client.CaFile = server.certFile();
      client.ResponseTimeoutMs = 20000;
      const Outcome o = upload(client, hostileSite(server, false), file);
      EXPECT_NE(o.error.find(says), std::string::npos) << where << ": " << o.error;
      EXPECT_LT(o.ms, 3000) << where;
    }
}

// The caller's port stays as set; a CA file that cannot be loaded is named.
TEST(FtpHostile, PortIsLeftAsSetAndAnUnreadableCaFileIsNamed) {
  TFtpClient client;
  client.Host = "127.0.0.1";
  client.Port = 70000;
  EXPECT_THROW(client.Connect(), EFtpError);
  EXPECT_EQ(client.Port, 70000);

  HostileFtpd server({{"tls", true}});
  ASSERT_TRUE(server.running()) << server.why.toStdString();
  client.CaFile = testsupport::scratchDir() + "/missing-ca.pem";
  const Outcome o = upload(client, hostileSite(server, true), localFile("ca.gif", "ca"));
  EXPECT_NE(o.error.find(client.CaFile.toStdString()), std::string::npos) << o.error;
  EXPECT_FALSE(server.received("PASS"));
}

// Resets that leave the client writing into a dead connection: the control connection reset
// at STOR (the clean-up's DELE then goes into it) and the data connection reset mid-file, over
// TLS and plain. In a child process where SIGPIPE has its default action, none of them kills it.
TEST(FtpHostileDeathTest, AResetDuringAWriteNeverRaisesSigpipe) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  std::vector<std::unique_ptr<HostileFtpd>> servers;
  for (const bool tls : {true, false}) {
    servers.push_back(std::make_unique<HostileFtpd>(QJsonObject{{"tls", tls}, {"stor", "reset"}}));
    servers.push_back(std::make_unique<HostileFtpd>(
        QJsonObject{{"tls", tls}, {"data", "reset"}, {"cut", 100 * 1000}}));
  }
  for (const auto& server : servers) ASSERT_TRUE(server->running()) << server->why.toStdString();
  const QString file = localFile("reset.gif", randomBytes(3 * 1000 * 1000));
  EXPECT_EXIT(
      {
        std::signal(SIGPIPE, SIG_DFL);
        int failed = 0;
        for (const auto& server : servers)
          for (const bool passive : {true, false}) {
            TFtpClient client;
            client.UseTls = !server->certFile().isEmpty();
            client.CaFile = server->certFile();
            failed += !upload(client, hostileSite(*server, passive), file).error.empty();
          }
        std::_Exit(failed == 8 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}
