// The still-GIF, PNG and JPEG writers of the Save command, each followed by its compress dialog,
// and the commands that open the compress dialogs as tools.
#include <QCheckBox>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <stdexcept>

#include "codecs/png/png_object.h"
#include "editor/compress/gif_compress_dialog.h"
#include "editor/compress/jpeg_compress_dialog.h"
#include "editor/compress/png_compress_dialog.h"
#include "editor/document/jpeg_banner.h"
#include "editor/main_window/main_window.h"
#include "editor/settings/data_module.h"
#include "objects/raster/raster.h"
#include "platform/exception_text.h"
#include "platform/prompt.h"

namespace {
// A view takes a new picture with the parameters of a fresh view, so nothing of a file opened
// earlier (its bit depth, its transparency) carries over.
void ResetView(TImageViewWidget& view) {
  view.Clear();
  view.IO().Params = TIOParams();
}

void LoadIntoOriginalView(TCompressDialog& dialog, const QString& file) {
  ResetView(*dialog.ImageView1);
  if (!dialog.ImageView1->LoadFromFile(file))
    throw std::runtime_error(
        QStringLiteral("\"%1\" could not be read back.").arg(file).toStdString());
  dialog.OpenDialog1.FileName = file;
}

QString BannerFile() { return DataModule1->SaveDialog1.FileName; }

// The banner is whole once written: a dialog that cannot make its smaller copy (in the
// temporary folder) costs only that copy, and the save goes on to the project. Says so and
// returns false when the dialog has nothing to offer.
template <typename Dialog>
bool OfferSmallerCopy(Dialog& dialog) {
  try {
    dialog.ApplyCompression();
    return true;
  } catch (const std::exception& e) {
    prompt::ShowMessage(QStringLiteral("The banner was saved as \"%1\" at full size; no smaller "
                                       "copy of it can be offered. %2")
                            .arg(BannerFile(), ExceptionText(e)));
    return false;
  }
}
}  // namespace

int TForm1::EntireImageAlpha(int percent) {
  return raster::RoundHalfEven((100 - percent) / 100.0 * 255);
}

void TForm1::SaveJpegBanner() {
  TfrmJpegCompress& dialog = *frmJpegCompress;
  jpegbanner::Save(RenderBannerBitmap(), BannerFile(), 100, dialog.suiCheckBox1->isChecked());
  LoadIntoOriginalView(dialog, BannerFile());
  if (!OfferSmallerCopy(dialog)) return;
  dialog.SetInstructionsCaptionColor(clr::White);
  // "Save Compressed" writes the file with the settings of the preview the user last looked
  // at; it is not written again here at the track bar's current setting.
  dialog.ShowModal();
}

void TForm1::SavePngBanner() {
  TPNGObject png;
  png.AssignImage(RenderBannerBitmap().convertToFormat(QImage::Format_RGB32));
  png.CompressionLevel = 1;
  if (suiRadioButton9->isChecked()) {
    png.SetTransparentColor(DataModule1->TransparentColorDialog.Color);
  } else if (suiRadioButton10->isChecked()) {
    png.AddAlphaChannel();
    if (png.Header().ColorType != COLOR_PALETTE) {
      const int alpha = EntireImageAlpha(suiSpinEdit15->value());
      for (int y = 0; y < png.Height(); ++y)
        std::fill_n(png.GetAlphaLine(y), png.Width(), std::uint8_t(alpha));
    }
  }
  png.SaveToFile(BannerFile());

  TfrmpngCompress& dialog = *frmpngCompress;
  LoadIntoOriginalView(dialog, BannerFile());
  if (OfferSmallerCopy(dialog)) dialog.ShowModal();
}

void TForm1::SaveGifBanner() {
  if (ProjectTabValues.BackgroundType == 3) return SaveAnimatedBackgroundGif();
  TfrmGifCompress& dialog = *frmGifCompress;
  TImageViewWidget& original = *dialog.ImageView1;
  ResetView(original);
  dialog.FormCreate();
  TIEImage& io = original.IO();
  io.Bitmap.FromQImage(RenderBannerBitmap().convertToFormat(QImage::Format_RGB32));
  const bool transparent = suiCheckBox18->isChecked();
  dialog.KeepTransparency = transparent;
  if (transparent) {
    dialog.TransparentColor = DataModule1->TransparentColorDialog.Color;
    io.Params.GIF_TranspColor = ToIERGB(dialog.TransparentColor);
    io.SetTransparentColor(io.Params.GIF_TranspColor);
  }
  io.Params.GIF_FlagTranspColor = transparent;
  original.SetEnableAlphaChannel(transparent);
  dialog.ImageView2->SetEnableAlphaChannel(transparent);

  // The first file at the writer's full palette, read back for its colour count.
  TCompressDialog::SaveView(original, BannerFile());
  LoadIntoOriginalView(dialog, BannerFile());
  dialog.FormCreate();
  dialog.ShowColorCount();
  if (OfferSmallerCopy(dialog)) {
    dialog.SetInstructionsCaptionColor(clr::White);
    dialog.ShowModal();
  }
  if (suiCheckBox19->isChecked() && AddSavedBannerToAnimationList)
    AddSavedBannerToAnimationList(BannerFile());
}

void TForm1::BuildCompressCommands() {
  mnuCompress = new QMenu(QStringLiteral("HTML/JavaScript/Compress"), this);
  mnuCompress->setObjectName(QStringLiteral("mnuCompress"));
  menuBar()->insertMenu(mnuHelp->menuAction(), mnuCompress);
  GIFCompress1 =
      mnuCompress->addAction(QStringLiteral("GIF Compress"), this, &TForm1::suiButton60Click);
  JPEGCompress1 =
      mnuCompress->addAction(QStringLiteral("JPEG Compress"), this, &TForm1::suiButton59Click);
  PNGCompress1 =
      mnuCompress->addAction(QStringLiteral("PNG Compress"), this, &TForm1::PNGCompress1Click);
  GIFCompress1->setObjectName(QStringLiteral("GIFCompress1"));
  JPEGCompress1->setObjectName(QStringLiteral("JPEGCompress1"));
  PNGCompress1->setObjectName(QStringLiteral("PNGCompress1"));

  const std::tuple<QPushButton**, const char*, QString, void (TForm1::*)()> buttons[] = {
      {&suiButton60, "suiButton60", QStringLiteral("Gif Compress"), &TForm1::suiButton60Click},
      {&suiButton59, "suiButton59", QStringLiteral("Jpeg Compress"), &TForm1::suiButton59Click},
      {&suiButton61, "suiButton61", QStringLiteral("Png Compress"), &TForm1::PNGCompress1Click}};
  int top = 190;
  for (const auto& [button, name, text, handler] : buttons) {
    *button = new QPushButton(text, suiTabSheet10);
    (*button)->setObjectName(QString::fromLatin1(name));
    (*button)->setGeometry(20, top, 120, 28);
    connect(*button, &QPushButton::clicked, this, handler);
    top += 32;
  }
}

void TForm1::suiButton60Click() {
  if (frmGifCompress) frmGifCompress->ShowModal();
}

void TForm1::suiButton59Click() {
  if (frmJpegCompress) frmJpegCompress->ShowModal();
}

void TForm1::PNGCompress1Click() {
  if (frmpngCompress) frmpngCompress->ShowModal();
}
