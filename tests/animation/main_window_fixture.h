// The main window and its data module as the animation window tests need them: program,
// project and temporary folders in a fresh scratch folder, recorded prompts cleared.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QString>
#include <memory>

#include "editor/main_window/main_window.h"
#include "editor/settings/data_module.h"
#include "platform/folders.h"
#include "support/test_support.h"

class MainWindowFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::clearPrompts();
    dir = testsupport::scratchDir() + "/";
    SetProgramDirectory(dir);
    DataModule1 = new TDataModule1;
    form = std::make_unique<TForm1>();
    Form1 = form.get();
    form->QvdDirectory = dir + "projects/";
    form->TempDirectory = dir + "temp/";
    QDir().mkpath(form->QvdDirectory);
    QDir().mkpath(form->TempDirectory);
  }
  // Runs after the test's own window is gone: it may still reach the main window.
  void TearDown() override {
    form.reset();
    Form1 = nullptr;
    delete DataModule1;
    DataModule1 = nullptr;
  }

  QString dir;
  std::unique_ptr<TForm1> form;
};
