// The command line: --help, --version and refused options answered by the real program without
// a display; Qt's own options left to Qt; a file whose name is not UTF-8, and an animation list,
// opened as the program opens them from its menus.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>
#include <vector>

#include "animation/animation_grid.h"
#include "animation/frame_by_frame/frame_animation.h"
#include "animation/qva_file.h"
#include "animation/slide_show/frm_transition_animation.h"
#include "app/command_line.h"
#include "app/program.h"
#include "editor/main_window/main_window.h"
#include "editor/settings/data_module.h"
#include "platform/folders.h"
#include "platform/text_file.h"
#include "support/test_support.h"
#include "tests/animation/list_test_util.h"

namespace {
const QString kBinary = QStringLiteral(QUORVEX_BINARY_DIR "/quorvex");
const QString kUsage = QStringLiteral("Usage: quorvex [OPTION]... [FILE]\n");

QString tryHelp(const QString& error) {
  return "quorvex: " + error + "\nTry 'quorvex --help' for more information.\n";
}

// No display at all, and the X11 platform asked for: a program that touched the window system
// would end with Qt's own complaint instead of its answer.
QProcessEnvironment withoutDisplay(const QString& tmp) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY"}) env.remove(name);
  env.insert("QT_QPA_PLATFORM", "xcb");
  env.insert("TMPDIR", tmp);
  return env;
}

// The program's own blank project, written by its project writer.
void writeProject(const QString& path) {
  if (!DataModule1) DataModule1 = new TDataModule1;
  TForm1 form;
  form.SaveProject(path, QString(), nullptr, false, false);
}

// Starts the program with `arg` as the bytes `printf %b` makes of it (a name that is not UTF-8
// cannot pass through QProcess's Unicode arguments).
QString startWithBytes(const QString& folder, const QString& arg, int* exitCode) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QUORVEX_QUIT_AFTER_MS", "300");
  env.insert("QUORVEX_PROMPTS_ON_STDERR", "1");
  env.insert("XDG_CONFIG_HOME", folder + "/config");
  env.insert("TMPDIR", folder + "/tmp");
  env.insert("XDG_RUNTIME_DIR", folder + "/run");
  QDir().mkpath(folder + "/tmp");
  QDir().mkpath(folder + "/run");
  QFile::setPermissions(folder + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  QProcess program;
  program.setProcessEnvironment(env);
  program.setWorkingDirectory(folder);
  program.start("sh", {"-c", R"sh(exec "$0" "$(printf %b "$1")")sh", kBinary, arg});
  EXPECT_TRUE(program.waitForFinished(60000));
  *exitCode = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
  return QString::fromUtf8(program.readAllStandardError());
}
}  // namespace

TEST(CommandLine, AnswersHelpVersionAndRefusalsWithoutADisplay) {
  ASSERT_TRUE(QFile::exists(kBinary));
  struct Case {
    QStringList args;
    int code;
    QString out;  // a regular expression
    QString err;
  };
  const QString version = QStringLiteral("^Quorvex \\d+\\.\\d+\\.\\d+\\n$");
  const QString usage = "^" + QRegularExpression::escape(kUsage);
  const Case cases[] = {
      {{"--help"}, 0, usage, {}},
      {{"-h"}, 0, usage, {}},
      {{"banner.qvd", "--help"}, 0, usage, {}},
      {{"--version"}, 0, version, {}},
      {{"-platform", "offscreen", "--version"}, 0, version, {}},
      {{"--frobnicate"}, 2, "^$", tryHelp("unrecognized option '--frobnicate'")},
      {{"-x", "banner.qvd"}, 2, "^$", tryHelp("unrecognized option '-x'")},
      {{"--version=2"}, 2, "^$", tryHelp("option '--version' doesn't allow an argument")},
      {{"-style"}, 2, "^$", tryHelp("option '-style' requires an argument")},
      {{"one.qvd", "two.qvd"}, 2, "^$", tryHelp("extra operand 'two.qvd'")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    const QString tmp = testsupport::scratchDir();
    QProcess program;
    program.setProcessEnvironment(withoutDisplay(tmp));
    program.start(kBinary, c.args);
    ASSERT_TRUE(program.waitForFinished(20000));
    const QString out = QString::fromUtf8(program.readAllStandardOutput());
    const QString err = QString::fromUtf8(program.readAllStandardError());
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), c.code) << err.toStdString();
    EXPECT_TRUE(QRegularExpression(c.out).match(out).hasMatch()) << out.toStdString();
    EXPECT_EQ(err, c.err);
    // Nothing of the program started: no working folder was made.
    EXPECT_TRUE(QDir(tmp).isEmpty()) << QDir(tmp).entryList().join(' ').toStdString();
  }
  // Output that cannot be written is an error, not a silent success.
  QProcess full;
  full.setProcessEnvironment(withoutDisplay(testsupport::scratchDir()));
  full.setStandardOutputFile("/dev/full");
  full.start(kBinary, {"--help"});
  ASSERT_TRUE(full.waitForFinished(20000));
  EXPECT_EQ(full.exitCode(), 1);
  EXPECT_TRUE(full.readAllStandardError().startsWith("quorvex: write error: "));
}

// Qt takes its own options off the line itself; what follows "--" is the file whatever it looks
// like.
TEST(CommandLine, LeavesQtsOptionsToQtAndTakesTheFileAfterTheEndOfOptions) {
  struct Case {
    std::vector<const char*> argv;
    QByteArray file;
  };
  const Case cases[] = {
      {{"quorvex", "-platform", "offscreen", "a.qvd"}, "a.qvd"},
      {{"quorvex", "--style=fusion", "-reverse", "a.qvd"}, "a.qvd"},
      {{"quorvex", "a.qvd", "-qwindowtitle", "T"}, "a.qvd"},
      {{"quorvex", "--", "-dash.qvd"}, "-dash.qvd"},
      {{"quorvex", "-"}, "-"},
      {{"quorvex"}, ""},
  };
  for (const Case& c : cases) {
    const TCommandLine line = ParseCommandLine(int(c.argv.size()), c.argv.data());
    EXPECT_EQ(line.Action, TCommandLine::TAction::Run) << line.Error.toStdString();
    EXPECT_EQ(line.File, c.file);
  }
}

// Latin-1 names, in a folder named so too, given relative to the working folder: the project is
// read (a file that is no project gets the reader's message, not "No such file").
TEST(CommandLine, OpensAFileWhoseNameIsNotUtf8) {
  const QString folder = testsupport::scratchDir();
  const QByteArray sub = QByteArray("caf\xe9");
  const QByteArray dir = QFile::encodeName(folder) + "/" + sub;
  ASSERT_EQ(::mkdir(dir.constData(), 0700), 0);
  const QString good = folder + "/good.qvd";
  writeProject(good);
  ASSERT_EQ(::rename(QFile::encodeName(good).constData(), (dir + "/r\xe9sum\xe9.qvd").constData()),
            0);
  QFile bad(folder + "/bad.qvd");
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  bad.write("not a project\r\n");
  bad.close();
  ASSERT_EQ(::rename(QFile::encodeName(bad.fileName()).constData(),
                     (dir + "/d\xe9j\xe0.qvd").constData()),
            0);

  int code = 0;
  QString err = startWithBytes(folder, "caf\\0351/r\\0351sum\\0351.qvd", &code);
  EXPECT_EQ(code, 0) << err.toStdString();
  EXPECT_EQ(err, "");  // no message at all

  err = startWithBytes(folder, "caf\\0351/d\\0351j\\0340.qvd", &code);
  EXPECT_EQ(code, 0) << err.toStdString();
  EXPECT_TRUE(err.contains("Error loading QVD file.")) << err.toStdString();
  EXPECT_FALSE(err.contains("No such file")) << err.toStdString();
  // One that is not there is told by its name as far as it can be shown.
  err = startWithBytes(folder, "caf\\0351/absent\\0351.qvd", &code);
  EXPECT_TRUE(err.contains("Cannot open file \"caf\uFFFD/absent\uFFFD.qvd\". No such file"))
      << err.toStdString();
  // The way to the file went with the program's working folder.
  EXPECT_TRUE(QDir(folder + "/tmp").entryList({"quorvex-*"}, QDir::AllEntries).isEmpty());
  // The scratch folder's own clean-up cannot name these.
  for (const char* name : {"/r\xe9sum\xe9.qvd", "/d\xe9j\xe0.qvd"})
    ::unlink((dir + name).constData());
  ::rmdir(dir.constData());
}

// The first argument a list: it opens in the window that made it, beside the main window, with
// its rows, as the recent-files menu opens it, and the project reader is not asked.
TEST(CommandLine, AnAnimationListOpensInItsWindowBesideTheMainWindow) {
  ASSERT_TRUE(testsupport::requireTools({"convert"}));
  SetProgramDirectory(QStringLiteral(QUORVEX_BINARY_DIR));
  const QString dir = testsupport::scratchDir() + "/";
  const QString red = listtest::MakeStillGif(dir, "red.gif", "red");
  const QString blue = listtest::MakeStillGif(dir, "blue.gif", "blue");
  qva::FrameList frames;
  frames.outputFile = dir + "frames.gif";
  frames.loop = "0";
  frames.rows = {{1, "10", 0, red, 0}, {2, "20", 1, blue, 0}};
  qva::SlideList slides;
  slides.outputFile = dir + "slides.gif";
  slides.loop = "0";
  slides.rows = {{1, "100", "No Animation", red, 0}, {2, "100", "Scroll Up", blue, 0}};
  textfile::WriteLines(dir + "frames.qva", qva::FrameListLines(frames));
  textfile::WriteLines(dir + "SLIDES.QVA", qva::SlideListLines(slides));

  for (const bool slideShow : {false, true}) {
    SCOPED_TRACE(slideShow ? "slide show" : "frame by frame");
    testsupport::clearPrompts();
    int rows = -1;
    bool listShown = false, mainShown = false;
    // Looked at once the program's loop runs, the list's window shown.
    QTimer look;
    int ticks = 0;
    QObject::connect(&look, &QTimer::timeout, [&] {
      QWidget* window = slideShow ? static_cast<QWidget*>(frmTransitionAnimation)
                                  : static_cast<QWidget*>(frmAnimation);
      if ((!window || !window->isVisible()) && ++ticks < 500) return;
      look.stop();
      listShown = window && window->isVisible();
      mainShown = Form1->isVisible();
      rows = (slideShow ? frmTransitionAnimation->AdvStringGrid1 : frmAnimation->AdvStringGrid1)
                 ->model()
                 ->rowCount();
      QCoreApplication::exit(0);
    });
    look.start(10);
    EXPECT_EQ(RunProgram({"quorvex", dir + (slideShow ? "SLIDES.QVA" : "frames.qva")}), 0);
    EXPECT_TRUE(listShown);
    EXPECT_TRUE(mainShown);
    EXPECT_EQ(rows, 2);
    for (const PromptRequest& p : testsupport::prompts()) ADD_FAILURE() << p.text.toStdString();
  }
}
