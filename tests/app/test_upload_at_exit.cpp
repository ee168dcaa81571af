// The program quit right after its upload window was closed midway: the upload and its
// clean-up end before the program does, with no window shown and bounded, and no thread of
// theirs runs on into the process's end.
#include <gtest/gtest.h>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QProcess>

#include "publish/ftp/ftp_servers.h"
#include "support/test_support.h"

namespace {
const QString kProbe = QStringLiteral(QUORVEX_BINARY_DIR "/quorvex_quit_probe");
}

// The server refuses the rename onto the existing name and, after 2 s, the deletion of the old
// file. The window closes during that step, which a cancel does not cut short; the upload, then
// called off, deletes its copy through a log-in of its own while the program ends.
TEST(FtpProgramExit, QuittingRightAfterClosingTheUploadWindowLetsTheCleanUpFinish) {
  ftptest::HostileFtpd server(
      {{"tls", true},
       {"rnto", "existing"},
       {"faults", QJsonArray{QJsonObject{
                      {"verb", "DELE"}, {"nth", 1}, {"action", "refuse"}, {"ms", 2000}}}}});
  ASSERT_TRUE(server.running()) << server.why.toStdString();
  ftptest::writeFile(server.root() + "/quit.gif", "the old banner");
  const QString file = testsupport::scratchDir() + "/quit.gif";
  ftptest::writeFile(file, QByteArray(200 * 1000, 'q'));
  ASSERT_TRUE(QFile::exists(kProbe));

  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QUORVEX_PROMPTS_ON_STDERR", "1");
  QProcess program;
  program.setProcessEnvironment(env);
  QElapsedTimer clock;
  clock.start();
  program.start(kProbe,
                {server.portText(), server.certFile(), file, server.logFile(), "DELE quit.gif"});
  ASSERT_TRUE(program.waitForFinished(90000));
  const QString err = QString::fromUtf8(program.readAllStandardError());
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << err.toStdString();
  EXPECT_EQ(program.exitCode(), 0) << err.toStdString();
  EXPECT_FALSE(err.contains("Sanitizer") || err.contains("runtime error")) << err.toStdString();
  EXPECT_TRUE(err.contains("threads left: 0")) << err.toStdString();
  EXPECT_LT(clock.elapsed(), 40000);
  EXPECT_TRUE(server.received("DELE quit.upload-")) << server.commands().join('|').toStdString();
  EXPECT_EQ(QDir(server.root()).entryList(QDir::Files).join('|').toStdString(), "quit.gif");
  EXPECT_EQ(ftptest::readFile(server.root() + "/quit.gif"), "the old banner");
}
