// A PNG save whose compressor fails within its own bound (libdeflate answering 0, made to here by
// standing in for its function) tells the user of a fault of the program, not of a lack of
// memory, from the main window's Save command and from the PNG compress dialog alike.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <libdeflate.h>

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QPushButton>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "codecs/png/png_errors.h"
#include "codecs/png/png_object.h"
#include "editor/compress/png_compress_dialog.h"
#include "editor/main_window/main_window.h"
#include "editor/settings/data_module.h"
#include "objects/art_panel.h"
#include "objects/text/smooth_label.h"
#include "support/test_support.h"

namespace {
std::atomic<bool> compressorFails{false};
}  // namespace

// Found before libdeflate's own, which it calls unless the test wants the fault.
extern "C" size_t libdeflate_zlib_compress(libdeflate_compressor* c, const void* in, size_t inSize,
                                           void* out, size_t outSize) {
  if (compressorFails) return 0;
  using Real = size_t (*)(libdeflate_compressor*, const void*, size_t, void*, size_t);
  static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "libdeflate_zlib_compress"));
  return real(c, in, inSize, out, outSize);
}

namespace {
struct Failing {
  Failing() { compressorFails = true; }
  ~Failing() { compressorFails = false; }
};

class CompressorFault : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::installRecordingPrompt();
    delete DataModule1;
    DataModule1 = new TDataModule1;
    DataModule1->SaveDialog1.Options = 0;  // no overwrite question
    form_ = std::make_unique<TForm1>();
    form_->QvdDirectory = testsupport::scratchDir() + "/projects/";
    png_ = std::make_unique<TfrmpngCompress>();
    frmpngCompress = png_.get();
    form_->Preview->resize(60, 20);
    (new TSmoothLabel3D(form_->Preview))->show();
    testsupport::clearPrompts();
  }
  void TearDown() override { frmpngCompress = nullptr; }

  std::unique_ptr<TForm1> form_;
  std::unique_ptr<TfrmpngCompress> png_;
};

TEST_F(CompressorFault, EverySaveShowsTheProgramFaultNotTheMemoryAdvice) {
  const QString dir = testsupport::scratchDir();
  const QString old = dir + "/old.png";
  {
    TPNGObject png;
    QImage image(16, 8, QImage::Format_RGB32);
    image.fill(qRgb(30, 60, 90));
    png.AssignImage(image);
    png.SaveToFile(old);
  }
  const std::vector<std::pair<const char*, std::function<void()>>> saves{
      {"Save command",
       [&] {
         const QString file = dir + "/banner.png";
         DataModule1->SaveDialog1.FileName = file;
         QTimer::singleShot(0, [file] {
           auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
           ASSERT_NE(dialog, nullptr);
           testsupport::acceptFileDialog(dialog, file);
         });
         form_->Button1Click();
       }},
      {"Save Compressed",
       [&] {
         png_->OpenDialog1.FileName = old;
         png_->suiButton1->click();
       }},
  };
  const std::string expected = EPngCompressorFault().what();
  for (const auto& [name, save] : saves) {
    SCOPED_TRACE(name);
    testsupport::clearPrompts();
    {
      Failing failing;
      save();
    }
    ASSERT_EQ(testsupport::prompts().size(), 1u);
    const std::string shown = testsupport::prompts().front().text.toStdString();
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(shown.find("Close"), std::string::npos) << shown;
  }
  // The file the dialog was to overwrite is still a sound picture.
  TPNGObject back;
  back.LoadFromFile(old);
  EXPECT_EQ(back.Width(), 16);
}
}  // namespace
