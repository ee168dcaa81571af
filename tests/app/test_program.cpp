// The program block: the order the windows are made in, and the built program started for real,
// also over settings files it cannot read.
#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <random>

#include "app/program.h"
#include "editor/compress/png_compress_dialog.h"
#include "editor/dialogs/about_box.h"
#include "editor/main_window/main_window.h"
#include "editor/settings/data_module.h"
#include "platform/folders.h"
#include "support/test_support.h"
#include "support/xvfb_server.h"

namespace {
const QString kBinary = QStringLiteral(QUORVEX_BINARY_DIR "/quorvex");

QProcessEnvironment programEnvironment(int quitAfterMs) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QUORVEX_QUIT_AFTER_MS", QString::number(quitAfterMs));
  return env;
}

QString buildType() {
  QFile cache(QStringLiteral(QUORVEX_BINARY_DIR "/CMakeCache.txt"));
  if (!cache.open(QIODevice::ReadOnly)) return {};
  for (const QByteArray& line : cache.readAll().split('\n'))
    if (line.startsWith("CMAKE_BUILD_TYPE:STRING=")) return QString::fromUtf8(line.mid(24));
  return {};
}
}  // namespace

TEST(Program, WindowsAreCreatedInTheFixedOrderAndFreedAgain) {
  SetProgramDirectory(QStringLiteral(QUORVEX_BINARY_DIR));
  QStringList order;
  bool dataModuleFirst = false;
  CreateProgramWindows([&](const QString& name) {
    order << name;
    if (name == "Form1") dataModuleFirst = DataModule1 != nullptr;
  });
  // clang-format off
  EXPECT_EQ(order, QStringList({
      "DataModule1",
      "Form1",
      "dlgAddImage",
      "frmAddHTMLCode",
      "frmMouseOver",
      "frmOneStepAnimation",
      "frmTransitionAnimation",
      "dlgFTP",
      "dlgFTPProperties",
      "dlgSelectFTPSites",
      "dlgBannerRotator",
      "dlgPowerPreview",
      "dlgPowerViewer",
      "dlgReOrder",
      "frmGifCompress",
      "frmJpegCompress",
      "frmBannerRotatorCode",
      "frmAboutBox",
      "frmCharacterMap",
      "frmpngCompress",
      "frmFacebookUpload",
      "frmImageEdit",
      "frmAnimation",
      "frmColorConverter",
      "frmColorPicker",
      "frmImageShack",
      "frmfacebook_login",
      "frmFacebookBanner",
      "frmSliceImage",
  }));
  // clang-format on
  EXPECT_TRUE(dataModuleFirst);
  EXPECT_FALSE(Form1->isVisible());
  EXPECT_FALSE(frmAboutBox->isVisible());
  // The tool commands reach their windows once those exist.
  EXPECT_TRUE(Form1->ToolCommands.SliceImage && Form1->ToolCommands.ColorPicker &&
              Form1->ToolCommands.ColorConverter && Form1->ToolCommands.CharacterMap &&
              Form1->ToolCommands.EditImage);
  // So do the slide-show command and its recent lists.
  EXPECT_TRUE(Form1->SlideShow.Show && Form1->AnimationLists.OpenSlideShowList);
  DestroyProgramWindows();
  EXPECT_EQ(Form1, nullptr);
  EXPECT_EQ(DataModule1, nullptr);
  EXPECT_EQ(frmAboutBox, nullptr);
  EXPECT_EQ(frmpngCompress, nullptr);
}

TEST(Program, TwoCopiesRunAtOnce) {
  ASSERT_TRUE(QFile::exists(kBinary));
  QProcess first, second;
  for (QProcess* p : {&first, &second}) {
    p->setProcessEnvironment(programEnvironment(3000));
    p->setProcessChannelMode(QProcess::MergedChannels);
    p->start(kBinary, {});
    ASSERT_TRUE(p->waitForStarted(10000));
  }
  // Both are still running while the other one is: the second did not stop at the mutex.
  EXPECT_FALSE(first.waitForFinished(1000));
  EXPECT_EQ(second.state(), QProcess::Running);
  for (QProcess* p : {&first, &second}) {
    ASSERT_TRUE(p->waitForFinished(30000));
    EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p->exitCode(), 0) << p->readAll().toStdString();
  }
}

TEST(Program, RunScriptStartsOnADisplayAndUnderXvfbWithout) {
  ASSERT_TRUE(testsupport::requireTool("xvfb-run"));
  const QString script = QStringLiteral(QUORVEX_SOURCE_DIR "/scripts/run");
  // The display of the first case is a server of the test's own, which takes a free display
  // number without racing the tests beside it; the script's xvfb-run starts its search at 99.
  const testsupport::TXvfbServer xvfb(QStringLiteral("1280x1024x24"));
  ASSERT_FALSE(xvfb.display().isEmpty()) << xvfb.why().toStdString();
  for (const bool display : {true, false}) {
    QProcessEnvironment env = programEnvironment(1500);
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
    if (display) env.insert("DISPLAY", xvfb.display());
    // The build this test belongs to, so the script's build step has nothing to do.
    env.insert("BUILD_DIR", QStringLiteral(QUORVEX_BINARY_DIR));
    env.insert("BUILD_TYPE", buildType());
    QProcess run;
    run.setProcessEnvironment(env);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(script, {});
    ASSERT_TRUE(run.waitForFinished(120000));
    const QString out = QString::fromUtf8(run.readAll());
    EXPECT_EQ(run.exitCode(), 0) << out.toStdString();
    EXPECT_EQ(out.contains("run: no display found, starting under xvfb-run"), !display)
        << out.toStdString();
    // The build's own output shows, for the program alone.
    EXPECT_TRUE(out.contains("run: building the program")) << out.toStdString();
    EXPECT_FALSE(out.contains("test_")) << out.toStdString();
  }
}

// Whatever the settings file holds, every start runs and ends normally. The user is told once,
// in our words, that the settings could not be read; a damaged file is kept aside, so the next
// start reads the new one in silence, while a folder stays and is told at every start.
TEST(Program, StartsWithTheDefaultsWhenTheSettingsFileCannotBeRead) {
  ASSERT_TRUE(QFile::exists(kBinary));
  QByteArray random(4096, '\0');
  std::mt19937 generator(52);
  for (char& c : random) c = char(generator());
  struct Case {
    const char* name;
    QByteArray bytes;  // none: a folder in the file's place
  };
  const Case cases[] = {
      {"a line without '='", "[SOFTWARE]\nQuorvex%209\\BannerWidth=300\nhello\n"},
      {"an unterminated section", "[SOFTWARE\nQuorvex%209\\BannerWidth=300\n"},
      {"random bytes", random},
      {"a folder", {}},
      {"a 20 MB line", "[SOFTWARE]\n" + QByteArray(20 << 20, 'x') + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString config = testsupport::scratchDir();
    const QString file = config + "/quorvex/settings.ini";
    ASSERT_TRUE(QDir().mkpath(c.bytes.isEmpty() ? file : config + "/quorvex"));
    if (!c.bytes.isEmpty()) {
      QFile f(file);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      ASSERT_EQ(f.write(c.bytes), c.bytes.size());
    }
    for (int start = 1; start <= 2; ++start) {
      SCOPED_TRACE(start);
      QProcessEnvironment env = programEnvironment(500);
      env.insert("XDG_CONFIG_HOME", config);
      env.insert("QUORVEX_PROMPTS_ON_STDERR", "1");
      QProcess program;
      program.setProcessEnvironment(env);
      program.start(kBinary, {});
      ASSERT_TRUE(program.waitForFinished(60000));
      const QString err = QString::fromUtf8(program.readAllStandardError());
      EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << err.toStdString();
      EXPECT_EQ(program.exitCode(), 0) << err.toStdString();
      const bool told = c.bytes.isEmpty() || start == 1;
      EXPECT_EQ(err.count("The settings could not be read"), told ? 1 : 0) << err.toStdString();
      EXPECT_EQ(err.count("starts with the default settings"), told ? 1 : 0) << err.toStdString();
      EXPECT_FALSE(err.contains("terminate") || err.contains("Exception")) << err.toStdString();
    }
    if (c.bytes.isEmpty()) {
      EXPECT_TRUE(QFileInfo(file).isDir());
      continue;
    }
    QFile kept(file + ".damaged");
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_TRUE(kept.readAll() == c.bytes) << "the damaged file is kept as it was";
    EXPECT_TRUE(QFileInfo(file).isFile());
    EXPECT_FALSE(QFile::exists(file + ".damaged-2")) << "the second start found nothing wrong";
  }
}

// Every window of the program shows its icon, the one the desktop's icon theme gets, and the
// windows name the desktop entry they belong to.
TEST(Program, EveryWindowShowsTheProgramsIcon) {
  SetProgramDirectory(QStringLiteral(QUORVEX_BINARY_DIR));
  SetProgramIdentity();
  CreateProgramWindows();
  EXPECT_TRUE(QFile::exists(QStringLiteral(QUORVEX_SOURCE_DIR "/desktop/") +
                            QGuiApplication::desktopFileName() + ".desktop"));
  for (int size : {16, 32, 48}) {
    const QImage icon =
        QImage(QStringLiteral(QUORVEX_SOURCE_DIR "/desktop/icons/quorvex-%1.png").arg(size))
            .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    ASSERT_FALSE(icon.isNull());
    int windows = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w->windowType() == Qt::Popup || w->windowType() == Qt::ToolTip) continue;
      ++windows;
      const QImage shown = w->windowIcon()
                               .pixmap(size, size)
                               .toImage()
                               .convertToFormat(QImage::Format_ARGB32_Premultiplied);
      EXPECT_TRUE(shown == icon) << w->metaObject()->className() << " at " << size;
    }
    EXPECT_GE(windows, 28);
  }
  DestroyProgramWindows();
}
