// Test entry point: a headless QApplication, private config and Documents folders,
// and a prompt answerer that records every question.
#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include "platform/widgets/steady_icons.h"
#include "support/sanitizers.h"
#include "support/test_support.h"

int main(int argc, char** argv) {
  testsupport::FollowUbsanLogPath();
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                  : qgetenv("QT_QPA_PLATFORM"));
  // Settings, key files and Documents go into a folder of this run, never the user's.
  QTemporaryDir home(QDir::tempPath() + QStringLiteral("/quorvex-test-home-XXXXXX"));
  qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
  qputenv("XDG_DOCUMENTS_DIR", (home.path() + "/Documents").toUtf8());
  qputenv("HOME", home.path().toUtf8());
  QDir().mkpath(home.path() + "/config");
  QDir().mkpath(home.path() + "/Documents");
  QApplication app(argc, argv);
  UseSharedStandardIcons();
  QApplication::setApplicationName(QStringLiteral("Quorvex"));
  ::testing::InitGoogleTest(&argc, argv);
  testsupport::installRecordingPrompt();
  return RUN_ALL_TESTS();
}
