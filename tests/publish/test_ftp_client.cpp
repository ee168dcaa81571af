// The FTP client against vsftpd and pyftpdlib on 127.0.0.1: the folder walk, passive and active
// mode, log-in and folder failures, reconnecting, TLS offered and required with files of real
// sizes, certificate checks, cut and refused uploads that leave the old file in place, and that
// the password appears in no status or error text.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QRandomGenerator>
#include <cstdio>

#include "editor/settings/ftp_sites.h"
#include "ftp_servers.h"
#include "publish/ftp_client.h"
#include "support/test_support.h"

using ftptest::FtpServer;

namespace {
// Unusual enough that finding it in a status or error text can only mean the password got out.
const QString kPassword = QStringLiteral("pw-Zq81x,secret");

// The callback keeps a pointer to this object, so the recorder must not be moved or destroyed
// while the client can still report.
struct Recorder {
  QStringList texts;
  void attach(TFtpClient& client) {
    client.OnStatus = [this](TFtpStatus, const QString& text) { texts << text; };
  }
};

// Creates the file to send. Its name is also the name under which the upload stores it on the
// server.
QString localFile(const QString& name, const QByteArray& data) {
  const QString path = testsupport::scratchDir() + "/" + name;
  ftptest::writeFile(path, data);
  return path;
}

// Without a user the record has an empty name, which is how the tests log in to vsftpd.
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

// Returns the error text, or an empty string if the call succeeded, so tests can compare with ""
// for success. Only EFtpError is caught; another exception leaves the helper and fails the test.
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
  // A separator only at the very end leaves the text whole, so "a\" stays one step. One further
  // forward starts a walk, and backslashes then count as slashes: "a/b\" gives "a" and "b/". A
  // leading separator is a step of its own, and a doubled one adds no empty step.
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
  // The whole text has to be a usable port number, with spaces around it allowed: " 990 " gives
  // 990. Text such as "12a" is not cut down to 12, and 0, 70000 and -5 lie outside the range of
  // ports, so all of these fall back to 21.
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
  // If vsftpd does not run, the test is marked as failed but still goes through the cases with
  // pyftpdlib.
  if (vsftpd.running())
    servers.push_back({&vsftpd, QString()});
  else
    ADD_FAILURE() << vsftpd.why.toStdString();

  // Counts on through both servers, two modes and four spellings, 16 uploads in all. Each has its
  // own name and content, so none can pass because of a file left by an earlier one.
  int n = 0;
  for (const auto& [server, user] : servers) {
    server->makeFolder("a/b");
    for (const bool passive : {true, false})
      for (const QString& dir :
           {QString("a/b"), QString("a\\b"), QString("a/b/"), QString("/a/b")}) {
        // A space and "#" in the name have to be encoded if the name becomes part of a URL; a bare
        // "#" would cut the rest off.
        const QString name = QStringLiteral("banner %1#.gif").arg(++n);
        const QByteArray data = "GIF89a" + QByteArray::number(n);
        TFtpClient client;
        Recorder rec;
        rec.attach(client);
        EXPECT_NO_THROW(FtpUploadFile(client, site(*server, dir, passive, user, kPassword),
                                      localFile(name, data)))
            << dir.toStdString() << (passive ? " passive" : " active");
        EXPECT_EQ(ftptest::readFile(server->root() + "/a/b/" + name), data) << dir.toStdString();
        // The connection is closed after each upload, and the last status text has to say so.
        EXPECT_FALSE(client.Connected());
        for (const QString& t : rec.texts) EXPECT_FALSE(t.contains(kPassword)) << t.toStdString();
        EXPECT_TRUE(rec.texts.contains("Changing to folder \"a\""))
            << rec.texts.join('|').toStdString();
        // value() gives an empty string for an index outside the list, so a client that reported
        // nothing fails the comparison instead of crashing the test.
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
  // An empty folder text means no change of folder at all, so the file belongs in the folder where
  // the log-in lands.
  const FTPRec s = site(pyftpd, "", true, "banner", kPassword);
  // A folder text refused half-way leaves no queued step behind for the next upload.
  QDir().mkpath(pyftpd.root() + "/x");
  // The first step, "x", exists and is accepted; the line break in the second is refused. The
  // client is then used again on purpose: a change to "x" left over from here would send the next
  // file to x/top.gif.
  EXPECT_THROW(FtpUploadFile(client, site(pyftpd, "x/a\nb", true, "banner", kPassword),
                             localFile("top.gif", "0")),
               EFtpError);
  EXPECT_FALSE(client.Connected());
  rec.texts.clear();
  ASSERT_NO_THROW(FtpUploadFile(client, s, localFile("top.gif", "first")));
  EXPECT_FALSE(QFile::exists(pyftpd.root() + "/x/top.gif"));
  // The second store to the same name must replace the content, not add to it or fail.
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
  // The error has to name the refused log-in without quoting the password, and the status texts
  // must not show it either.
  const std::string error =
      what([&] { FtpUploadFile(client, site(pyftpd, "", true, "banner", wrong), file); });
  EXPECT_NE(error.find("refused the log-in"), std::string::npos) << error;
  EXPECT_EQ(error.find(wrong.toStdString()), std::string::npos);
  EXPECT_FALSE(client.Connected());
  for (const QString& t : rec.texts) EXPECT_FALSE(t.contains(wrong));

  // The same client is used with the right password, so nothing of the refused log-in may be
  // carried over.
  EXPECT_NO_THROW(FtpUploadFile(client, site(pyftpd, "", true, "banner", kPassword), file));
  EXPECT_TRUE(QFile::exists(pyftpd.root() + "/x.gif"));
}

TEST(FtpUpload, AMissingFolderFailsAndTheNextUploadStartsFromTheLoginFolder) {
  ftptest::Vsftpd vsftpd;
  ASSERT_TRUE(vsftpd.running()) << vsftpd.why.toStdString();
  vsftpd.makeFolder("img");
  TFtpClient client;
  const QString file = localFile("y.gif", "y");
  // "img" exists and "nothere" does not, so the walk fails at its second step, after the first has
  // already changed the folder. The error names the step that failed, not the whole text.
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
  // Nothing listens on a port that was just found free, so the connection is refused.
  s.Port = QString::number(ftptest::freePort());
  EXPECT_NE(what([&] { FtpUploadFile(client, s, file); }).find("Could not connect"),
            std::string::npos);
  s.Host = "";
  EXPECT_NE(what([&] { FtpUploadFile(client, s, file); }).find("not a valid host"),
            std::string::npos);
  // With a slash the rest of the text would become a path in an address, so the host is rejected
  // instead of being cut at the slash.
  s.Host = "127.0.0.1/evil";
  EXPECT_NE(what([&] { FtpUploadFile(client, s, file); }).find("not a valid host"),
            std::string::npos);
  s.Host = "127.0.0.1";
  // FTP commands end at a line break, so this password would otherwise send a second command,
  // DELE, after PASS. The folder text below tries the same by way of the change of folder.
  s.Password = "a\r\nDELE x";
  EXPECT_NE(what([&] { FtpUploadFile(client, s, file); }).find("line break"), std::string::npos);
  s.Password.clear();
  s.Directory = "a\r\nDELE x";
  // Only some error is required here, whatever its wording.
  EXPECT_FALSE(what([&] { FtpUploadFile(client, s, file); }).empty());
}

// The size is the seed, so equal sizes give equal bytes on every run and a failure can be
// repeated.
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

// A server that accepts and never greets is given up after the connect time-out, with a clear
// error, not after the reply time-out.
TEST(FtpUpload, ASilentServerTimesOutWhileConnecting) {
  ftptest::SilentServer silent;
  ASSERT_GT(silent.port(), 0);
  TFtpClient client;
  // The server accepts the connection, so connecting as such succeeds. The wait for its greeting
  // has to fall under this limit as well, otherwise the test would run until the longer reply
  // time-out.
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
  // Keeps each server with what is needed to use it. The certificate path is read from the
  // concrete type before the pointer is moved into this struct.
  struct Server {
    std::unique_ptr<FtpServer> server;
    QString user, cert, name;
  };
  std::vector<Server> servers;
  // Two servers at two levels give four entries, all started before the first upload.
  for (const Tls tls : {Tls::Offered, Tls::Required}) {
    const QString level = tls == Tls::Offered ? " offering TLS" : " requiring TLS";
    auto vsftpd = std::make_unique<ftptest::Vsftpd>(tls);
    const QString vsCert = vsftpd->certFile;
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
      // The empty file checks that a store without data still works. The same 300,000 bytes are
      // sent three times under one name, so the later uploads replace a file that is already
      // there. Passive mode adds a sixth file of 5,242,880 bytes.
      std::vector<QByteArray> files = {QByteArray(), small, small, small, large};
      if (passive) files.push_back(largest);
      int n = 0;
      for (const QByteArray& data : files) {
        const QString where = QStringLiteral("%1, %2, %3 bytes, upload %4")
                                  .arg(s.name, passive ? "passive" : "active")
                                  .arg(data.size())
                                  .arg(++n);
        TFtpClient client;
        // The server's own certificate is given as the authority to check against, so verification
        // stays on and succeeds.
        client.CaFile = s.cert;
        Recorder rec;
        rec.attach(client);
        // Starts at -1 because an empty file must report 0 of 0; with 0 as the start, a callback
        // that never came would go unnoticed.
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
        // UsedTls() and DataProtected() are separate answers: a session may use TLS for its
        // commands while the file itself travels in the clear.
        EXPECT_TRUE(client.UsedTls()) << where.toStdString();
        EXPECT_TRUE(client.DataProtected()) << where.toStdString();
        // Compared inside EXPECT_TRUE so that a failure does not print megabytes of data.
        EXPECT_TRUE(ftptest::readFile(s.server->root() + "/pub/" + name) == data)
            << where.toStdString();
        // Exactly one name may be left, so a temporary file that was not renamed or removed shows
        // up here.
        EXPECT_EQ(entries(s.server->root() + "/pub"), QStringList{name}) << where.toStdString();
        EXPECT_FALSE(rec.texts.join('|').contains("unencrypted")) << where.toStdString();
      }
    }
  }
}

// A certificate that cannot be verified names the reason; the upload goes in plain FTP only
// when asked for, and a server that offers TLS but does not protect the data says so.
TEST(FtpUpload, AnUnverifiedCertificateIsNamedAndPlainFtpIsOnlyOnRequest) {
  ftptest::PyFtpdOptions options;
  options.tls = ftptest::Tls::Offered;
  ftptest::PyFtpd pyftpd("banner", kPassword, options);
  ASSERT_TRUE(pyftpd.running()) << pyftpd.why.toStdString();
  // No CaFile is set for the first upload below, so the server's certificate has nothing to be
  // verified against.
  const QString file = localFile("tls.gif", randomBytes(300 * 1000));
  for (const bool passive : {true, false}) {
    TFtpClient client;
    std::string message;
    QString reason;
    // Caught here and not through what(), because the reason is a field of the certificate error.
    // Its handler stands first so that the general one does not take the exception.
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
    // The failure comes before anything is stored, not even a temporary file.
    EXPECT_EQ(entries(pyftpd.root()), QStringList());

    Recorder rec;
    rec.attach(client);
    // The same client goes on without TLS only after this switch, and a status text says that the
    // upload is not encrypted.
    client.UseTls = false;
    EXPECT_EQ(
        what([&] { FtpUploadFile(client, site(pyftpd, "", passive, "banner", kPassword), file); }),
        "");
    EXPECT_FALSE(client.UsedTls());
    EXPECT_TRUE(rec.texts.contains("Uploading without encryption."))
        << rec.texts.join('|').toStdString();
    EXPECT_EQ(ftptest::readFile(pyftpd.root() + "/tls.gif"), ftptest::readFile(file));
    // Removed so that the second mode also starts with an empty folder, which the check after the
    // certificate error relies on.
    QFile::remove(pyftpd.root() + "/tls.gif");
  }

  // This server takes TLS for the commands but refuses it for the data. The upload still succeeds,
  // and the status texts must warn that the file goes unencrypted.
  options.refuseProtection = true;
  ftptest::PyFtpd clearData("banner", kPassword, options);
  ASSERT_TRUE(clearData.running()) << clearData.why.toStdString();
  TFtpClient client;
  client.CaFile = clearData.certFile;
  Recorder rec;
  rec.attach(client);
  EXPECT_EQ(
      what([&] { FtpUploadFile(client, site(clearData, "", false, "banner", kPassword), file); }),
      "");
  EXPECT_TRUE(client.UsedTls());
  EXPECT_FALSE(client.DataProtected());
  EXPECT_TRUE(rec.texts.join('|').contains("the file goes unencrypted"))
      << rec.texts.join('|').toStdString();
  EXPECT_EQ(ftptest::readFile(clearData.root() + "/tls.gif"), ftptest::readFile(file));
}

// A data connection cut half-way, a full disk (552) and a refused rename, in both modes, plain
// and over TLS: the error says what happened, the old file keeps its place untouched, a file
// that was not there before is still not there, and no temporary file is left behind.
TEST(FtpUpload, ACutOrRefusedUploadLeavesTheOldFileAndNoTemporaryFile) {
  struct Case {
    const char* name;
    ftptest::PyFtpdOptions options;
    const char* says;
  };
  std::vector<Case> cases;
  // Three faults, each plain and with TLS, make six cases. Each runs in both modes with two
  // uploads, one over an existing file and one under a new name.
  for (const ftptest::Tls tls : {ftptest::Tls::None, ftptest::Tls::Offered}) {
    ftptest::PyFtpdOptions cut, full, rename;
    cut.tls = full.tls = rename.tls = tls;
    // Both limits are 100,000 bytes, below the 3,000,000 and 300,000 bytes of the two files, so
    // each upload meets the fault part-way through.
    cut.cutAfter = 100 * 1000;
    full.fullAfter = 100 * 1000;
    rename.refuseRename = true;
    // No text is expected for the cut. An empty string is found in any text, so for this case only
    // the check that there is an error counts.
    cases.push_back({"cut", cut, ""});
    cases.push_back({"disk full", full, "Disk quota exceeded"});
    cases.push_back({"rename refused", rename, "left as it was"});
  }
  const QString file = localFile("banner.gif", randomBytes(3 * 1000 * 1000));
  const QString fresh = localFile("new.gif", randomBytes(300 * 1000));
  for (const Case& c : cases) {
    ftptest::PyFtpd server("banner", kPassword, c.options);
    ASSERT_TRUE(server.running()) << c.name << ": " << server.why.toStdString();
    // Short and unlike the uploaded data, so even a partly replaced file is noticed.
    ftptest::writeFile(server.root() + "/banner.gif", "the old banner");
    for (const bool passive : {true, false}) {
      const std::string where = std::string(c.name) + (passive ? ", passive" : ", active") +
                                (c.options.tls != ftptest::Tls::None ? ", TLS" : "");
      TFtpClient client;
      client.CaFile = server.certFile;
      const FTPRec s = site(server, "", passive, "banner", kPassword);
      const std::string error = what([&] { FtpUploadFile(client, s, file); });
      EXPECT_NE(error, "") << where;
      EXPECT_NE(error.find(c.says), std::string::npos) << where << ": " << error;
      EXPECT_EQ(error.find(kPassword.toStdString()), std::string::npos);
      EXPECT_FALSE(client.Connected()) << where;
      // The second file has no older version on the server, so after the failure its name must not
      // exist there at all.
      EXPECT_NE(what([&] { FtpUploadFile(client, s, fresh); }), "") << where;
      // The clean-up may finish on the server just after the client has let go.
      for (QDeadlineTimer deadline(5000);
           entries(server.root()).size() > 1 && !deadline.hasExpired();)
        QThread::msleep(10);
      // One name left covers both uploads: the old file is still there, and neither new.gif nor a
      // temporary file was added.
      EXPECT_EQ(entries(server.root()), QStringList{"banner.gif"}) << where;
      EXPECT_EQ(ftptest::readFile(server.root() + "/banner.gif"), "the old banner") << where;
    }
  }
}

// Nothing of the protocol, least of all the "PASS" line, reaches the process's error output.
TEST(FtpUpload, TheProtocolTraceNeverReachesTheErrorOutput) {
  ftptest::PyFtpd pyftpd("banner", kPassword);
  ASSERT_TRUE(pyftpd.running()) << pyftpd.why.toStdString();
  const QString capture = testsupport::scratchDir() + "/stderr.txt";
  // The descriptor itself is redirected, not just a C++ stream, so output written by C libraries
  // is caught too. The saved copy is needed to put the real error output back.
  const int saved = ::dup(2);
  FILE* out = std::fopen(capture.toLocal8Bit().constData(), "w");
  ASSERT_NE(out, nullptr);
  ::dup2(::fileno(out), 2);
  {
    // The inner block destroys the client while the output is still redirected, so whatever it
    // prints on closing is captured as well.
    TFtpClient client;
    FtpUploadFile(client, site(pyftpd, "", true, "banner", kPassword), localFile("t.gif", "t"));
    // A refused log-in sends the password too, so its trace is tested along with that of the good
    // one.
    try {
      FtpUploadFile(client, site(pyftpd, "", true, "banner", "Other,Pw1"), localFile("u.gif", "u"));
    } catch (const EFtpError&) {
    }
  }
  // Text still in the buffer would otherwise go to the real error output after the switch back and
  // be missing from the capture.
  std::fflush(stderr);
  ::dup2(saved, 2);
  ::close(saved);
  std::fclose(out);
  const QByteArray text = ftptest::readFile(capture);
  EXPECT_FALSE(text.contains("PASS")) << text.toStdString();
  EXPECT_FALSE(text.contains(kPassword.toUtf8()));
  EXPECT_FALSE(text.contains("Other,Pw1"));
  // Proves that the first upload really took place, so the lack of "PASS" does not come from a
  // client that did nothing.
  EXPECT_TRUE(QFile::exists(pyftpd.root() + "/t.gif"));
}
