// A long day of saves through the Save command holds no more memory per save.
#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <vector>

#include "editor/main_window/main_window.h"
#include "editor/project/project_blocks.h"
#include "editor/project/project_text.h"
#include "editor/settings/data_module.h"
#include "objects/art_panel.h"
#include "objects/text/smooth_label.h"
#include "platform/registry.h"
#include "support/sanitizers.h"
#include "support/test_support.h"

namespace {
// Every save syncs the banner, the project, the settings and the file dialog's own state to
// disk; in memory those syncs cost nothing, so the files go there where it can be had.
QString fastFolderBase() {
  const QFileInfo shm(QStringLiteral("/dev/shm"));
  return shm.isDir() && shm.isWritable() ? shm.filePath() : QDir::tempPath();
}

double median(std::vector<double> v) {
  std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
  return v[v.size() / 2];
}

class SaveMemory : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.isValid());
    savedConfig_ = qgetenv("XDG_CONFIG_HOME");
    const QString config = folder_.filePath("config");
    QDir().mkpath(config);
    qputenv("XDG_CONFIG_HOME", config.toUtf8());
    for (auto format : {QSettings::NativeFormat, QSettings::IniFormat})
      QSettings::setPath(format, QSettings::UserScope, config);
    testsupport::clearPrompts();
    delete DataModule1;
    DataModule1 = new TDataModule1;
    QFile::remove(TRegistry::DefaultFile());
    form_ = std::make_unique<TForm1>();
    form_->QvdDirectory = folder_.filePath("projects/");
    QDir().mkpath(form_->QvdDirectory);
    auto* text = new TSmoothLabel3D(form_->Preview);
    QvdText block;
    block.text = QStringLiteral("Soak");
    block.left = 5;
    block.font = QStringLiteral("Liberation Sans");
    projectblocks::ApplyTextBlock(*text, block, {});
    text->setObjectName(form_->NextTextName());
    text->show();
    form_->Preview->resize(120, 40);
    // The overwrite question of the file dialog, answered Yes as a user does.
    QObject::connect(&overwrite_, &QTimer::timeout, [this] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        box->button(QMessageBox::Yes)->click();
        ++overwritten_;
      }
    });
    overwrite_.start(5);
  }
  void TearDown() override {
    overwrite_.stop();
    form_.reset();
    qputenv("XDG_CONFIG_HOME", savedConfig_);
    for (auto format : {QSettings::NativeFormat, QSettings::IniFormat})
      QSettings::setPath(format, QSettings::UserScope, QString::fromUtf8(savedConfig_));
  }

  // One save of the banner as BMP under the same name.
  void save() {
    const QString file = banner();
    QTimer::singleShot(0, [file] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      testsupport::acceptFileDialog(dialog, file);
    });
    form_->ChangesMade = true;
    form_->Button1Click();
    QApplication::processEvents();
  }
  QString banner() const { return folder_.filePath("banner.bmp"); }

  QTemporaryDir folder_{fastFolderBase() + QStringLiteral("/quorvex-soak-XXXXXX")};
  QByteArray savedConfig_;
  std::unique_ptr<TForm1> form_;
  QTimer overwrite_;
  int overwritten_ = 0;
};
}  // namespace

// The file dialog, painted while its overwrite question is open, left about 17 kB of icon
// pictures in the application's pixmap cache at every save: new icons from the style for its
// buttons and files, and a new blank header picture for its file list.
TEST_F(SaveMemory, TwoHundredSavesOfTheSameBannerHoldNoMoreHeap) {
  for (int i = 0; i < 20; ++i) save();
  std::vector<double> heap;
  for (int i = 0; i < 200; ++i) {
    save();
    heap.push_back(double(testsupport::HeapInUse()));
  }
  ASSERT_EQ(overwritten_, 219) << "every save after the first asked to overwrite";
  EXPECT_FALSE(form_->ChangesMade);
  EXPECT_EQ(QImage(banner()).size(), QSize(120, 40));
  EXPECT_TRUE(QFile::exists(form_->QvdDirectory + "banner.QVD"));

  // What one save adds, taken in the middle of all saves: nothing, when saves hold nothing,
  // whatever a one-off allocation somewhere along the way (a table loaded late) adds.
  std::vector<double> added;
  for (std::size_t i = 1; i < heap.size(); ++i) added.push_back(heap[i] - heap[i - 1]);
  EXPECT_LT(median(added), 128) << "bytes held by a save";
  // And all along: from the first twenty saves to the last, 180 saves apart.
  const double perSave =
      (median({heap.end() - 20, heap.end()}) - median({heap.begin(), heap.begin() + 20})) / 180;
  EXPECT_LT(perSave, 1024) << "bytes held per save over the run";
}
