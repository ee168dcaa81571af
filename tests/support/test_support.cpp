// Shared test helpers: data folders, the recording prompt, and running outside tools.
#include "support/test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <algorithm>
#include <map>
#include <memory>

#include "support/xvfb_server.h"

namespace testsupport {

QString testdataDir() { return QStringLiteral(QUORVEX_TESTDATA); }

bool haveTestdata() { return QFileInfo(testdataDir()).isDir(); }

// The path is joined on as it stands, and nothing here checks that the file exists: a caller that
// needs it there asks requireFile.
QString testServerFile(const QString& path) {
  return QString::fromUtf8(QUORVEX_SOURCE_DIR "/.test-servers/root/") + path;
}

QString outputDir() {
  const QString dir = QStringLiteral(QUORVEX_TEST_OUTPUT);
  // mkpath also succeeds when the folder is already there, so tests may ask for it repeatedly and
  // files from earlier calls stay.
  QDir().mkpath(dir);
  return dir;
}

QString scratchDir(const QString& parent) {
  // Each QTemporaryDir removes its folder when destroyed. Holding them in a static list keeps the
  // folders valid after this call, until the static objects go at process end.
  static std::vector<std::unique_ptr<QTemporaryDir>> dirs;
  dirs.push_back(std::make_unique<QTemporaryDir>((parent.isEmpty() ? QDir::tempPath() : parent) +
                                                 "/quorvex-scratch-XXXXXX"));
  return dirs.back()->path();
}

void acceptFileDialog(QFileDialog* dialog, const QString& file) {
  dialog->selectFile(file);
  // The box is found by its object name inside Qt's own widget dialog. Where no such child exists,
  // the choice rests on selectFile alone.
  if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
    name->setText(file);
  // QFileDialog::accept is protected, so it is called by name through the meta object.
  QMetaObject::invokeMethod(dialog, "accept");
}

std::vector<PromptRequest>& prompts() {
  static std::vector<PromptRequest> p;
  return p;
}

QStringList promptTexts() {
  QStringList out;
  for (const PromptRequest& r : prompts()) out << r.text;
  return out;
}

std::deque<PromptAnswer>& queuedAnswers() {
  static std::deque<PromptAnswer> q;
  return q;
}

// Clears the answers along with the questions: an answer left unused would otherwise go to the
// first question of a later test.
void clearPrompts() {
  prompts().clear();
  queuedAnswers().clear();
}

void installRecordingPrompt() {
  // The question is recorded before an answer is chosen, so prompts() also holds those answered
  // from the queue. A queued answer is returned as it is, without a check that its button was
  // offered.
  prompt::setAnswerer([](const PromptRequest& r) -> PromptAnswer {
    prompts().push_back(r);
    if (!queuedAnswers().empty()) {
      PromptAnswer a = queuedAnswers().front();
      queuedAnswers().pop_front();
      return a;
    }
    // Without a queued answer OK wins over Yes, and anything else counts as Cancel: Yes with No
    // gives mrYes, No alone gives mrCancel. The request's own value goes back unchanged.
    if (r.buttons & mbOK) return {mrOk, r.value};
    if (r.buttons & mbYes) return {mrYes, r.value};
    return {mrCancel, r.value};
  });
}

QString toolPath(const QString& program) {
  // ImageMagick by its package's path: another `convert` earlier on PATH (a wrapper) would
  // answer for it. Python likewise: only Debian's own has the Debian modules (python3-pil).
  static const std::map<QString, QString> fixed = {{"convert", "/usr/bin/convert"},
                                                   {"identify", "/usr/bin/identify"},
                                                   {"python3", "/usr/bin/python3"}};
  const auto it = fixed.find(program);
  return it == fixed.end() ? program : it->second;
}

// Negative results are failures of the run itself: -1 when the program did not start within 10 s,
// -2 when it was killed after 300 s, -3 when it crashed. With -1 and -2, `out` and `err` are left
// untouched.
int run(const QString& program, const QStringList& args, QByteArray* out, QByteArray* err) {
  QProcess p;
  p.start(toolPath(program), args);
  if (!p.waitForStarted(10000)) return -1;
  // A program that reads standard input sees its end at once instead of waiting for the time-out.
  p.closeWriteChannel();
  if (!p.waitForFinished(300000)) {
    p.kill();
    return -2;
  }
  if (out) *out = p.readAllStandardOutput();
  if (err) *err = p.readAllStandardError();
  return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -3;
}

bool haveTool(const QString& program) {
  const QString path = toolPath(program);
  // A fixed path is tested as a file, so a `convert` elsewhere on PATH does not count; a bare name
  // is searched on PATH.
  return path.contains('/') ? QFileInfo(path).isExecutable()
                            : !QStandardPaths::findExecutable(path).isEmpty();
}

namespace {
// The Debian package each outside program of the tests comes from.
QString packageOf(const QString& program) {
  // clang-format off
  static const std::map<QString, QString> packages = {
      {"convert", "imagemagick"}, {"identify", "imagemagick"},
      {"gifsicle", "gifsicle"},   {"gif2rgb", "giflib-tools"},
      {"pngcheck", "pngcheck"},   {"xvfb-run", "xvfb"},       {"Xvfb", "xvfb"},
      {"xauth", "xauth"},         {"xclip", "xclip"},
      {"iconv", "libc-bin"},      {"file", "file"},
      {"python3", "python3"},     {"setpriv", "util-linux"},
      {"desktop-file-validate", "desktop-file-utils"},
      {"update-desktop-database", "desktop-file-utils"},
      {"update-mime-database", "shared-mime-info"},
      {"appstreamcli", "appstream"},
      {"xdg-mime", "xdg-utils"},  {"gio", "libglib2.0-bin"},
      {"strace", "strace"},       {"groff", "groff-base"},
      {"dpkg-deb", "dpkg"},       {"dpkg-shlibdeps", "dpkg-dev"},
      {"cpack", "cmake"},         {"gzip", "gzip"}};
  // clang-format on
  const auto it = packages.find(program);
  // An empty name makes missing() leave the package out of its message.
  return it == packages.end() ? QString() : it->second;
}

::testing::AssertionResult missing(const QString& what, const QString& package) {
  return ::testing::AssertionFailure()
         << what.toStdString() << " is missing; scripts/setup installs it"
         << (package.isEmpty() ? std::string() : " (Debian package " + package.toStdString() + ")");
}
}  // namespace

::testing::AssertionResult requireTool(const QString& program) {
  if (haveTool(program)) return ::testing::AssertionSuccess();
  return missing(QStringLiteral("the program '%1'").arg(program), packageOf(program));
}

::testing::AssertionResult requireTools(const QStringList& programs) {
  for (const QString& program : programs) {
    ::testing::AssertionResult found = requireTool(program);
    if (!found) return found;
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult passesUnderXvfb(const QString& filter, const TXvfbRun& how) {
  if (auto tool = requireTool("Xvfb"); !tool) return tool;
  // Declared before `run`, so it is destroyed after it: the display outlives the inner test
  // program on every return.
  const TXvfbServer xvfb(how.screen);
  if (xvfb.display().isEmpty()) return ::testing::AssertionFailure() << xvfb.why().toStdString();
  QProcess run;
  // This includes what test_main set with qputenv, such as its "offscreen" platform, so the
  // platform must be replaced here.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "xcb");
  env.insert("DISPLAY", xvfb.display());
  env.remove("WAYLAND_DISPLAY");
  // Only the first "=" separates, so "A=b=c" sets A to "b=c". Coming last, these entries can
  // override the settings above.
  for (const QString& pair : how.env) env.insert(pair.section('=', 0, 0), pair.section('=', 1));
  run.setProcessEnvironment(env);
  run.setProcessChannelMode(QProcess::MergedChannels);
  run.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=" + filter});
  if (!run.waitForFinished(how.timeoutMs)) {
    run.kill();
    // Waits for the killed process to end, so the message can include the output it left.
    run.waitForFinished();
    return ::testing::AssertionFailure()
           << "the run under Xvfb did not end within " << how.timeoutMs / 1000 << " s:\n"
           << run.readAll().toStdString();
  }
  const QByteArray out = run.readAll();
  // The count is checked because a filter that matches no test still exits with 0, and a skipped
  // test is not counted as passed. GoogleTest writes "1 test." but "3 tests.", hence the two
  // forms.
  const QByteArray passed = how.passed == 1
                                ? QByteArray("[  PASSED  ] 1 test.")
                                : "[  PASSED  ] " + QByteArray::number(how.passed) + " tests.";
  if (run.exitStatus() != QProcess::NormalExit || run.exitCode() != 0 || !out.contains(passed))
    return ::testing::AssertionFailure() << "under Xvfb (exit " << run.exitCode() << "):\n"
                                         << out.toStdString();
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult requireFile(const QString& path, const QString& package) {
  if (QFileInfo::exists(path)) return ::testing::AssertionSuccess();
  return missing(path, package);
}

QString writeRecordingTool(const QString& folder, const QString& name, const QString& logFile,
                           int exitCode) {
  const QString path = folder + "/" + name;
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return {};
  // The script empties the log first, so it holds the latest run only, and a run without arguments
  // still leaves an empty file. The quoted "$@" keeps an argument with spaces on one line.
  f.write(
      QStringLiteral(
          "#!/bin/sh\n: > '%1'\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '%1'; done\nexit %2\n")
          .arg(logFile)
          .arg(exitCode)
          .toUtf8());
  f.close();
  f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  return path;
}

QStringList waitForLoggedLines(const QString& logFile, int lines) {
  // 500 rounds with 10 ms pauses, about 5 s. The log is opened anew each round, since it may not
  // exist yet.
  for (int i = 0; i < 500; ++i) {
    QFile f(logFile);
    if (f.open(QIODevice::ReadOnly)) {
      const QByteArray text = f.readAll();
      // Counting line breaks leaves a half-written line out: "a\nb" counts as one line, and the
      // removal below drops "b".
      if (text.count('\n') >= lines) {
        QStringList out = QString::fromUtf8(text).split(QLatin1Char('\n'));
        out.removeLast();  // after the last line break
        return out;
      }
    }
    QThread::msleep(10);
  }
  return {};
}

bool waitForStartedToolsToEnd(int timeoutMs) {
  // Delivers events already posted, so a process start waiting in one happens before the first
  // check, which would pass at once with no process there.
  QCoreApplication::sendPostedEvents();
  return QTest::qWaitFor(
      [] {
        // Looks only at processes whose direct parent is the application; one owned by another
        // object is not waited for.
        const QList<QProcess*> started =
            QCoreApplication::instance()->findChildren<QProcess*>(Qt::FindDirectChildrenOnly);
        return std::all_of(started.begin(), started.end(),
                           [](const QProcess* p) { return p->state() == QProcess::NotRunning; });
      },
      timeoutMs);
}

RecordingToolOnPath::RecordingToolOnPath(const QString& name, bool present, int exitCode)
    : savedPath_(qgetenv("PATH")) {
  const QString bin = scratchDir();
  log_ = bin + "/" + name + ".log";
  if (present) writeRecordingTool(bin, name, log_, exitCode);
  // The fake's folder goes in front, so it wins over a real tool while the others stay reachable.
  // Programs that toolPath gives a fixed path bypass it when started through run().
  qputenv("PATH", present ? bin.toUtf8() + ":" + savedPath_ : bin.toUtf8());
}

// Puts back the PATH seen at construction, so nested objects must end in reverse order.
RecordingToolOnPath::~RecordingToolOnPath() { qputenv("PATH", savedPath_); }

}  // namespace testsupport
