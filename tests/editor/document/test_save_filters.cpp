// The Save command with a bare name typed under each filter of the save dialog: the file type
// follows the chosen filter, and the compress dialogs show the size of the file written.
#include <gtest/gtest.h>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <memory>

#include "editor/compress/gif_compress_dialog.h"
#include "editor/compress/jpeg_compress_dialog.h"
#include "editor/compress/png_compress_dialog.h"
#include "editor/main_window/main_window.h"
#include "editor/settings/data_module.h"
#include "objects/art_panel.h"
#include "objects/pictures/image_control.h"
#include "platform/folders.h"
#include "platform/registry.h"
#include "support/test_support.h"

namespace {

// What a file starts with, by type.
QString typeOf(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return "missing";
  const QByteArray head = f.read(8);
  if (head.startsWith("GIF8")) return "gif";
  if (head.startsWith("\x89PNG")) return "png";
  if (head.startsWith("\xFF\xD8")) return "jpeg";
  if (head.startsWith("BM")) return "bmp";
  if (head.startsWith("\xFF\xFE")) return "qvd";
  return "unknown";
}

QString kilobytes(const QString& path) {
  const qint64 bytes = QFileInfo(path).size();
  return QString::number(bytes / 1024 + (bytes % 1024 ? 1 : 0));
}

class SaveFilters : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::clearPrompts();
    delete DataModule1;
    DataModule1 = new TDataModule1;
    QFile::remove(TRegistry::DefaultFile());
    dir = testsupport::scratchDir() + "/";
    form = std::make_unique<TForm1>();
    form->QvdDirectory = dir + "projects/";
    QDir().mkpath(form->QvdDirectory);
    gif = std::make_unique<TfrmGifCompress>();
    jpeg = std::make_unique<TfrmJpegCompress>();
    png = std::make_unique<TfrmpngCompress>();
    frmGifCompress = gif.get();
    frmJpegCompress = jpeg.get();
    frmpngCompress = png.get();
    form->TntEdit1->setText("Size check");
    // A smooth photo-like picture: the PNG filters make a difference of kilobytes on it.
    TArtPanel* canvas = form->Preview;
    QImage picture(canvas->width(), canvas->height(), QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
      for (int x = 0; x < picture.width(); ++x)
        picture.setPixel(x, y, qRgb(x * 255 / picture.width(), 40 + y * 3, (x / 3 + y * 2) & 255));
    auto* image = new TImage(canvas);
    auto graphic = std::make_unique<TBitmapGraphic>();
    graphic->AssignImage(picture);
    image->Picture().SetGraphic(std::move(graphic));
    image->setGeometry(0, 0, picture.width(), picture.height());
    image->PictureChanged();
    image->show();
    testsupport::clearPrompts();
  }
  void TearDown() override {
    frmGifCompress = nullptr;
    frmJpegCompress = nullptr;
    frmpngCompress = nullptr;
    form.reset();
  }

  // Saves with `name` typed under filter `index` (from 1). A compress dialog that comes up is
  // closed with "Save Compressed"; its size label is kept.
  void save(int index, const QString& name) {
    compressedLabel.clear();
    QTimer::singleShot(0, [=] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      // Chosen in the file-type list, as a user does.
      auto* types = dialog->findChild<QComboBox*>("fileTypeCombo");
      ASSERT_NE(types, nullptr);
      types->setCurrentIndex(index - 1);
      emit types->activated(index - 1);
      emit types->textActivated(types->currentText());
      testsupport::acceptFileDialog(dialog, name);
    });
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [this] {
      for (TCompressDialog* d :
           std::initializer_list<TCompressDialog*>{gif.get(), jpeg.get(), png.get()})
        if (d->isVisible()) {
          compressedLabel = d->Label5->text();
          d->suiButton1->click();
        }
    });
    closer.start(10);
    form->Button1Click();
  }

  QString dir;
  QString compressedLabel;
  std::unique_ptr<TForm1> form;
  std::unique_ptr<TfrmGifCompress> gif;
  std::unique_ptr<TfrmJpegCompress> jpeg;
  std::unique_ptr<TfrmpngCompress> png;
};

}  // namespace

TEST_F(SaveFilters, ABareNameTakesTheTypeOfTheChosenFilter) {
  struct Case {
    int filter;
    const char* extension;
    const char* type;
  };
  const Case cases[] = {{1, "gif", "gif"},  {2, "bmp", "bmp"}, {3, "jpeg", "jpeg"},
                        {4, "jpg", "jpeg"}, {5, "gif", "gif"}, {6, "png", "png"},
                        {7, "qvd", "qvd"}};
  for (const Case& c : cases) {
    const QString bare = dir + QStringLiteral("bare%1").arg(c.filter);
    save(c.filter, bare);
    const QString written = bare + "." + c.extension;
    EXPECT_EQ(DataModule1->SaveDialog1.FileName.toStdString(), written.toStdString());
    EXPECT_EQ(typeOf(written).toStdString(), c.type) << c.filter;
    EXPECT_FALSE(QFile::exists(bare)) << c.filter;
    // The project goes beside the image's name in the project folder, or is the file itself.
    if (c.filter != 7) {
      EXPECT_EQ(typeOf(form->QvdDirectory + QStringLiteral("bare%1.QVD").arg(c.filter)), "qvd");
    }
    // Each compress dialog shows the size of the file the save left behind.
    if (c.filter != 2 && c.filter != 7) {
      EXPECT_TRUE(compressedLabel.startsWith("Compressed Size: " + kilobytes(written) + " KB"))
          << c.filter << ": " << compressedLabel.toStdString() << " for "
          << QFileInfo(written).size() << " bytes";
    }
  }
  for (const PromptRequest& r : testsupport::prompts()) ADD_FAILURE() << r.text.toStdString();
}
