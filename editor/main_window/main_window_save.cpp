// The Save command: render the banner, ask for the name, write the image by its extension, then
// the project file beside it.
#include <QAction>
#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <stdexcept>

#include "editor/document/bmp_writer.h"
#include "editor/document/save_routing.h"
#include "editor/main_window/main_window.h"
#include "editor/settings/data_module.h"
#include "objects/art_panel.h"
#include "platform/exception_text.h"
#include "platform/prompt.h"

QString TForm1::FilterFileName(const QString& text) const {
  return saverouting::FilterFileName(text);
}

void TForm1::ShowTransparentColor() {
  const QString css = QStringLiteral("background: %1")
                          .arg(toQColor(DataModule1->TransparentColorDialog.Color).name());
  pnlTransparent->setStyleSheet(css);
  pnlTransparent2->setStyleSheet(css);
}

void TForm1::Button30Click() {
  if (DataModule1->TransparentColorDialog.Execute(this)) ShowTransparentColor();
}

void TForm1::ApplySaveTabBoxes() {
  suiCheckBox2->setChecked(PreviewAfterSave);
  suiCheckBox5->setChecked(ImageShackAfterSave);
}

QImage TForm1::RenderBannerBitmap() {
  // Compatible saving copies what the screen shows, for designs that look right only on screen;
  // the normal path renders the banner itself.
  if (CompatibleSaving) return Preview->grab().toImage().convertToFormat(QImage::Format_ARGB32);
  Image3 = Preview->RenderBanner().convertToFormat(QImage::Format_ARGB32);
  if (Image3.isNull())
    throw std::runtime_error("The banner is too large to be rendered and saved.");
  return Image3;
}

void TForm1::SaveBmpBanner() {
  bmp::Save32(RenderBannerBitmap(), DataModule1->SaveDialog1.FileName);
}

bool TForm1::Button1Click() {
  TFileDialog& dialog = DataModule1->SaveDialog1;
  if (dialog.InitialDir.isEmpty()) dialog.InitialDir = SaveDirectory;
  int filter = saverouting::DefaultFilterIndex(SaveFilterIndex, FileFormat);
  if (!dialog.FileName.isEmpty())
    filter = saverouting::FilterIndexForFile(dialog.FileName, filter);
  else
    dialog.FileName = FilterFileName(TntEdit1->text().toLower());
  dialog.FilterIndex = filter;
  if (!dialog.Execute(this)) return false;

  SaveFilterIndex = dialog.FilterIndex;
  const QString file = dialog.FileName;
  // An extension no writer knows writes no image, only the project.
  const TBannerWriter writer = saverouting::WriterForFile(file);
  dialog.InitialDir = QFileInfo(file).absolutePath();
  try {
    switch (writer) {
      case TBannerWriter::Jpeg:
        SaveJpegBanner();
        break;
      case TBannerWriter::Bmp:
        SaveBmpBanner();
        break;
      case TBannerWriter::Gif:
        SaveGifBanner();
        break;
      case TBannerWriter::Png:
        SavePngBanner();
        break;
      default:
        break;
    }
  } catch (const std::exception& e) {
    // The steps not reached (project file, flags) do not run.
    prompt::ShowMessage(ExceptionText(e));
    return false;
  }
  try {
    SaveProject(saverouting::ProjectPathFor(file, QvdDirectory), file, nullptr, false, false);
  } catch (const std::exception& e) {
    // The image is in place by now; the design stays marked changed.
    const bool image = writer != TBannerWriter::ProjectOnly && writer != TBannerWriter::Unknown;
    prompt::ShowMessage(image ? QStringLiteral("The banner was saved as \"%1\", but its project "
                                               "was not saved. %2")
                                    .arg(file, ExceptionText(e))
                              : ExceptionText(e));
    return false;
  }
  ChangesMade = false;
  Send2->setEnabled(true);
  // Upload, then preview, for saves that wrote an image.
  if (writer != TBannerWriter::ProjectOnly) {
    UploadAfterSave();
    if (suiCheckBox2->isChecked()) LMDShapeButton54Click();
  }
  return true;
}
