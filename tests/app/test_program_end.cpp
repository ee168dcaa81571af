// How the program ends: with no core file whatever limit it was started with, and on SIGTERM,
// SIGINT and SIGHUP through its own shutdown, its working folder gone and no half-done save left
// behind, also when the signal comes in the middle of a save or of its start.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>
#include <cstring>
#include <functional>

#include "app/program.h"
#include "platform/folders.h"
#include "platform/text_file.h"
#include "platform/widgets/window_prompt.h"
#include "support/test_support.h"

namespace {
const QString kBinary = QStringLiteral(QUORVEX_BINARY_DIR "/quorvex");
const QString kSaveProbe = QStringLiteral(QUORVEX_BINARY_DIR "/quorvex_save_probe");

// A home of its own for each start: settings, Documents, the system temporary folder and a
// recording opener first on PATH, so a preview after a save starts no browser.
struct Home {
  QString root = testsupport::scratchDir();
  QString tmp = root + "/tmp";
  QString documents = root + "/Documents";
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  Home() {
    for (const QString& d : {tmp, documents, root + "/config", root + "/run", root + "/bin"})
      QDir().mkpath(d);
    QFile::setPermissions(root + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    testsupport::writeRecordingTool(root + "/bin", "xdg-open", root + "/xdg-open.log");
    env.insert("HOME", root);
    env.insert("TMPDIR", tmp);
    env.insert("XDG_CONFIG_HOME", root + "/config");
    env.insert("XDG_RUNTIME_DIR", root + "/run");
    env.insert("QUORVEX_PROMPTS_ON_STDERR", "1");
    env.insert("PATH", root + "/bin:" + env.value("PATH"));
  }
  // The program's working folders in the temporary folder.
  QStringList working() const {
    return QDir(tmp).entryList({"quorvex-*"}, QDir::AllEntries | QDir::Hidden);
  }
};

// Everything in a folder, hidden files too.
QStringList entries(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// The soft and hard core size limits of a running process, as its /proc/<pid>/limits says.
QString coreLimits(qint64 pid) {
  QFile f(QStringLiteral("/proc/%1/limits").arg(pid));
  if (!f.open(QIODevice::ReadOnly)) return {};
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith("Max core file size"))
      return QString::fromLatin1(line.mid(26)).simplified().section(' ', 0, 1);
  return {};
}

bool waitFor(const std::function<bool()>& done, int ms = 30000) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > ms) return false;
    QThread::msleep(10);
  }
  return true;
}
}  // namespace

// Started with an unlimited core size, the program runs with 0 (soft and hard), while a plain
// program started the same way keeps the unlimited one.
TEST(ProgramEnd, RunsWithACoreSizeOfZeroWhenStartedWithoutALimit) {
  ASSERT_TRUE(QFile::exists(kBinary));
  Home home;
  home.env.insert("QUORVEX_QUIT_AFTER_MS", "20000");
  for (const QString& program : {QStringLiteral("sleep"), kBinary}) {
    SCOPED_TRACE(program.toStdString());
    QProcess p;
    p.setProcessEnvironment(home.env);
    p.setChildProcessModifier([] {
      const rlimit unlimited = {RLIM_INFINITY, RLIM_INFINITY};
      ::setrlimit(RLIMIT_CORE, &unlimited);
    });
    p.start(program, program == kBinary ? QStringList() : QStringList{"20"});
    ASSERT_TRUE(p.waitForStarted(10000));
    const bool ours = program == kBinary;
    // The program lowers its limit first thing; the working folder shows it is well past that.
    if (ours) {
      EXPECT_TRUE(waitFor([&] { return !home.working().isEmpty(); }));
    }
    EXPECT_EQ(coreLimits(p.processId()), ours ? "0 0" : "unlimited unlimited");
    p.kill();
    p.waitForFinished(10000);
  }
}

// Each signal ends the program through its shutdown (exit code 128 + the signal), its working
// folder removed. A signal ignored at start (nohup) stays ignored.
TEST(ProgramEnd, TerminationSignalsEndThroughTheNormalShutdown) {
  ASSERT_TRUE(QFile::exists(kBinary));
  struct Case {
    int signal;
    bool ignoredAtStart;
  };
  for (const Case c :
       {Case{SIGTERM, false}, Case{SIGINT, false}, Case{SIGHUP, false}, Case{SIGHUP, true}}) {
    SCOPED_TRACE(::strsignal(c.signal) + std::string(c.ignoredAtStart ? ", ignored at start" : ""));
    Home home;
    QProcess program;
    program.setProcessEnvironment(home.env);
    if (c.ignoredAtStart) program.setChildProcessModifier([] { ::signal(SIGHUP, SIG_IGN); });
    program.start(kBinary, {});
    ASSERT_TRUE(program.waitForStarted(10000));
    ASSERT_TRUE(waitFor([&] { return !home.working().isEmpty(); }));
    ::kill(pid_t(program.processId()), c.signal);
    if (c.ignoredAtStart) {
      EXPECT_FALSE(program.waitForFinished(1500)) << "a signal ignored at start ended it";
      ::kill(pid_t(program.processId()), SIGTERM);
    }
    ASSERT_TRUE(program.waitForFinished(30000));
    const QString err = QString::fromUtf8(program.readAllStandardError());
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << err.toStdString();
    EXPECT_EQ(program.exitCode(), 128 + (c.ignoredAtStart ? SIGTERM : c.signal))
        << err.toStdString();
    EXPECT_EQ(home.working(), QStringList());
  }
}

// A signal while the Save command waits in its save dialog: nothing is written. While the GIF
// compress dialog is open (the banner is written, the smaller copy offered): the dialog is
// closed as Escape closes it, the save ends with the banner and its project whole, and no
// temporary file is left beside either or in the temporary folder.
TEST(ProgramEnd, ASignalDuringASaveLetsTheSaveEndCleanly) {
  ASSERT_TRUE(QFile::exists(kSaveProbe));
  struct Case {
    const char* moment;
    QStringList saved;
    QStringList projects;
  };
  const Case cases[] = {{"save dialog", {}, {}},
                        {"compress dialog", {"banner.gif"}, {"banner.QVD"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.moment);
    Home home;
    const QString folder = home.root + "/banners";
    QDir().mkpath(folder);
    QProcess program;
    program.setProcessEnvironment(home.env);
    program.start(kSaveProbe, {folder + "/banner.gif", c.moment});
    QByteArray err;
    ASSERT_TRUE(waitFor(
        [&] {
          program.waitForReadyRead(10);
          err += program.readAllStandardError();
          return err.contains("ready\n") || program.state() == QProcess::NotRunning;
        },
        60000));
    ASSERT_EQ(program.state(), QProcess::Running) << err.toStdString();
    ::kill(pid_t(program.processId()), SIGTERM);
    ASSERT_TRUE(program.waitForFinished(30000));
    err += program.readAllStandardError();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << err.toStdString();
    EXPECT_EQ(program.exitCode(), 128 + SIGTERM) << err.toStdString();
    EXPECT_EQ(home.working(), QStringList());
    EXPECT_EQ(entries(folder), c.saved);
    EXPECT_EQ(entries(home.documents + "/Quorvex 9"), c.projects);
    if (!c.saved.isEmpty()) {
      QByteArray out;
      ASSERT_TRUE(testsupport::requireTool("identify"));
      EXPECT_EQ(testsupport::run("identify", {"-format", "%m %wx%h", folder + "/banner.gif"}, &out),
                0);
      EXPECT_EQ(out, "GIF 468x60");
      const QStringList project = textfile::ReadLines(home.documents + "/Quorvex 9/banner.QVD");
      EXPECT_EQ(project.value(0), "<QVD>");
      EXPECT_EQ(project.value(project.size() - 1), "</QVD>");
    }
  }
}

// A signal while a message of the start-up waits for its answer (the project on the command line
// is none): the message closes, and the program ends once its loop runs.
TEST(ProgramEnd, ASignalWhileAStartUpMessageWaitsEndsTheProgram) {
  SetProgramDirectory(QStringLiteral(QUORVEX_BINARY_DIR));
  const QString bad = testsupport::scratchDir() + "/bad.qvd";
  QFile f(bad);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("not a project\r\n");
  f.close();
  prompt::setAnswerer(WidgetPromptAnswerer);
  bool asked = false;
  QTimer signaller;
  QObject::connect(&signaller, &QTimer::timeout, [&] {
    if (!qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) return;
    signaller.stop();
    asked = true;
    ::raise(SIGTERM);
  });
  signaller.start(10);
  QTimer giveUp;
  giveUp.setSingleShot(true);
  QObject::connect(&giveUp, &QTimer::timeout, [] { QCoreApplication::exit(-1); });
  giveUp.start(20000);
  const int rc = RunProgram({"quorvex", bad});
  testsupport::installRecordingPrompt();
  EXPECT_TRUE(asked);
  EXPECT_EQ(rc, 128 + SIGTERM);
}
