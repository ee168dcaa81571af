// A main window for editing tests: snapshots counted, colour and open dialogs answered from queues,
// the data module made first as the program does, and the window shown so focus and screen
// mapping behave as on a desktop.
#pragma once

#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <deque>
#include <memory>
#include <optional>

#include "editor/main_window/main_window.h"
#include "editor/settings/data_module.h"
#include "objects/art_panel.h"
#include "objects/pictures/image_control.h"
#include "platform/folders.h"
#include "support/test_support.h"

class EditingForm : public TForm1 {
 public:
  int snapshots = 0;
  // Colours chosen in the next colour dialogs; an empty answer is Cancel.
  std::deque<std::optional<TColor>> colourAnswers;
  void TakeSnapshot() override { ++snapshots; }
  // Files chosen in the next open dialogs; an empty answer is Cancel.
  std::deque<QString> fileAnswers;
  bool ExecuteOpenDialog(TFileDialog& dialog) override {
    if (fileAnswers.empty()) return false;
    const QString answer = fileAnswers.front();
    fileAnswers.pop_front();
    if (answer.isEmpty()) return false;
    dialog.FileName = answer;
    return true;
  }
  bool ExecuteColorDialog(TColorDialog& dialog) override {
    if (colourAnswers.empty()) return false;
    const std::optional<TColor> answer = colourAnswers.front();
    colourAnswers.pop_front();
    if (!answer) return false;
    dialog.Color = *answer;
    return true;
  }
};

class EditingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const QString program = testsupport::scratchDir();
    QDir().mkpath(program + "/textures");
    QDir().mkpath(program + "/backgrounds");
    SetProgramDirectory(program);
    DataModule1 = new TDataModule1;
    form = std::make_unique<EditingForm>();
    form->show();
    QApplication::setActiveWindow(form.get());
    QApplication::processEvents();
    testsupport::clearPrompts();
    form->ChangesMade = false;
    form->snapshots = 0;
  }
  void TearDown() override {
    form.reset();
    delete DataModule1;
    DataModule1 = nullptr;
  }
  QStringList promptTexts() const { return testsupport::promptTexts(); }
  // The canvas point in screen coordinates.
  QPoint onCanvas(int x, int y) const { return form->Preview->mapToGlobal(QPoint(x, y)); }
  // The installed ruler pictures (the test's program folder has none).
  void loadInstalledRulers() {
    for (auto [ruler, file] : {std::pair{form->HeightRuler, "shortheightruler.png"},
                               std::pair{form->WidthRuler, "widthruler.png"}}) {
      ruler->Picture().LoadFromFile(QString(QUORVEX_SOURCE_DIR "/assets/") + file);
      ruler->resize(ruler->Picture().Width(), ruler->Picture().Height());
      ruler->PictureChanged();
    }
  }

  std::unique_ptr<EditingForm> form;
};
