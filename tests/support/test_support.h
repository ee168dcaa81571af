// Helpers shared by the tests: where the outside test data and the output folder are, the
// recording prompt answerer, and the outside tools and files a test requires.
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <QString>
#include <QStringList>
#include <deque>
#include <vector>

#include "platform/prompt.h"

class QFileDialog;

namespace testsupport {
// The shared conformance suites: ../shared/testdata beside the repository, as
// scripts/testdata-dir says.
QString testdataDir();
// A clone may come without that folder; the tests that read it then skip, with this reason
// (on scripts/allowed-skips). Within the folder a missing file still fails its test.
bool haveTestdata();
inline constexpr const char* kNoTestdata =
    "the shared test data folder ../shared/testdata is not there";
// A file of the FTP servers scripts/test-servers unpacks for the tests, by its path inside
// the package (e.g. "usr/sbin/vsftpd").
QString testServerFile(const QString& path);
// A folder in the build tree where tests leave files for a reviewer to look at.
QString outputDir();
// A new empty folder for one test, removed when the process ends; below `parent`, else the
// temporary folder.
QString scratchDir(const QString& parent = {});

// Every question asked through the prompt service, oldest first.
std::vector<PromptRequest>& prompts();
// The texts of those questions, oldest first.
QStringList promptTexts();
// Answers given to the next questions, in order; when empty the first offered button is taken.
std::deque<PromptAnswer>& queuedAnswers();
void installRecordingPrompt();
void clearPrompts();

// Accepts an open file dialog with `file` as the chosen name. The name box is filled directly:
// QFileDialog::selectFile leaves it alone once it has the focus, which depends on timing.
void acceptFileDialog(QFileDialog* dialog, const QString& file);

// Where an outside tool is run from: ImageMagick's programs by their package's path, others
// through PATH.
QString toolPath(const QString& program);
// Runs a program (through toolPath) with arguments (no shell); returns its exit code, and its
// stdout in `out`.
int run(const QString& program, const QStringList& args, QByteArray* out = nullptr,
        QByteArray* err = nullptr);
// True when the program can be found on PATH.
bool haveTool(const QString& program);

// What a test needs from the machine. A missing tool, font or sample fails the test with a
// message naming it and its Debian package, which scripts/setup installs; a test never passes
// by skipping what it was meant to check. Use as ASSERT_TRUE(testsupport::requireTool("convert")).
::testing::AssertionResult requireTool(const QString& program);
::testing::AssertionResult requireTools(const QStringList& programs);
::testing::AssertionResult requireFile(const QString& path, const QString& package);

// Runs the tests of `filter` again in a copy of this test program under Xvfb (a new process: the
// platform is fixed once the application exists), with `env` added to its environment, and
// holds that `passed` tests passed there; the inner run's output is the message.
struct TXvfbRun {
  QString screen = QStringLiteral("1280x1024x24");
  QStringList env = {};  // "NAME=value"
  int passed = 1;
  int timeoutMs = 120000;
};
::testing::AssertionResult passesUnderXvfb(const QString& filter, const TXvfbRun& how = {});

// Writes a small executable script that records its arguments (one per line) into `logFile`.
QString writeRecordingTool(const QString& folder, const QString& name, const QString& logFile,
                           int exitCode = 0);
// The lines a recording tool logged, once it logged at least `lines` of them (the tool may run
// detached); empty when it did not within a few seconds.
QStringList waitForLoggedLines(const QString& logFile, int lines);

// The desktop openers run as processes the application owns, started before the opening call
// returns. Waits until none of them runs any more, so whatever a fake tool would log is logged:
// after it, a missing log proves the tool was not started. False when one still runs.
bool waitForStartedToolsToEnd(int timeoutMs = 10000);

// A recording fake of the tool `name` first on PATH while this object lives; `present` false
// leaves PATH holding only an empty folder, so no such tool is found at all. The fake ends with
// `exitCode` (an opener whose program refused to start ends with a non-zero one).
class RecordingToolOnPath {
 public:
  explicit RecordingToolOnPath(const QString& name, bool present = true, int exitCode = 0);
  ~RecordingToolOnPath();
  RecordingToolOnPath(const RecordingToolOnPath&) = delete;
  RecordingToolOnPath& operator=(const RecordingToolOnPath&) = delete;
  const QString& log() const { return log_; }
  QStringList waitForLines(int lines) const { return waitForLoggedLines(log_, lines); }

 private:
  QString log_;
  QByteArray savedPath_;
};
}  // namespace testsupport

// First statement of a test that reads the shared test data.
#define SKIP_WITHOUT_TESTDATA()                                                 \
  do {                                                                          \
    if (!testsupport::haveTestdata()) GTEST_SKIP() << testsupport::kNoTestdata; \
  } while (false)
