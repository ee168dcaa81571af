// The PNG compress dialog.
#include "editor/compress/png_compress_dialog.h"

#include <QCheckBox>
#include <QSlider>
#include <QSpinBox>

#include "codecs/png/png_object.h"

// Previews a PNG at another compression level and interlacing, and on saving rewrites the opened
// file the same way. WriteCompressed does both writes from the file on disk and not from the
// pixels in a view, so the views serve for display only. InspectPng supplies the transparent
// colour that ApplyCompression applies to each view.
TfrmpngCompress* frmpngCompress = nullptr;

const QString TfrmpngCompress::InstructionsText = QStringLiteral(
    "Compressing an image allows the image to load faster when it is being viewed on the "
    "internet. The png image is compressed using lossless compression.\r\n\r\nTo compress an "
    "image, slide the png compression quality to the left and then choose Apply Preview to view "
    "the compressed image. \r\n\r\nTo save the compressed image, choose Save Compressed. To not "
    "use the compressed image and keep the original, non-compressed image, choose Use "
    "Original.\r\n\r\nOpen PNG will open an existing png file so it can be compressed.\r\n\r\nThe "
    "Orientation is how the images are viewed - they can be side - by side (vertical) or on top "
    "of one another (horizontal).\r\n\r\nProgress Encoding allows the image to gradually become "
    "sharper when loading.\r\n\r\nThe Preview Image Size allows you to zoom in on the image to "
    "see detail.");

// The levels 0 to 9 are those of zlib. PNG compression is lossless, so a higher level changes the
// file size and the time taken, not the pixels.
TfrmpngCompress::TfrmpngCompress(QWidget* parent)
    : TQualityCompressDialog(
          {QStringLiteral("PNG Compress"), QStringLiteral("PNG Compress Instructions"),
           InstructionsText, QStringLiteral("Open PNG"), QStringLiteral("All PNG (*.png)|*.png"),
           647, 461},
          {QStringLiteral("PNG Compression Quality"), 0, 9, 7, QStringLiteral("PNG Options"),
           QStringLiteral("Image Interlacing")},
          parent) {
  setObjectName(QStringLiteral("frmpngCompress"));
  FormCreate();
}

void TfrmpngCompress::FormCreate() {
  for (TImageViewWidget* v : {ImageView1, ImageView2}) {
    v->SetEnableAlphaChannel(true);
    v->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    v->setFrameShape(QFrame::NoFrame);  // flat
  }
}

// For a file in another transparency mode, TransparentColor keeps its earlier value; callers must
// check KeepTransparency before using it.
void TfrmpngCompress::InspectPng(const QString& fileName) {
  TPNGObject png;
  png.LoadFromFile(fileName);
  KeepTransparency = png.GetTransparencyMode() == 1;
  if (KeepTransparency) TransparentColor = png.GetTransparentColor();
}

void TfrmpngCompress::ApplyCompression() {
  CompressedFileName = PreviewFileName(QStringLiteral("pngcompress_"), OpenDialog1.FileName);
  TIOParams& params = ImageView1->IO().Params;
  params.PNG_Compression = suiTrackBar1->value();
  params.PNG_Interlaced = suiCheckBox1->isChecked();
  params.PNG_Filter = 0;
  InspectPng(OpenDialog1.FileName);
  // The colour is set before the alpha call, because that call rebuilds the shown picture and so
  // makes the new transparency visible.
  if (KeepTransparency) ImageView1->IO().SetTransparentColor(ToIERGB(TransparentColor));
  ImageView1->SetEnableAlphaChannel(true);
  // The preview is written as "Save Compressed" writes the file, so the size shown is the size
  // the user gets.
  WriteCompressed(OpenDialog1.FileName, CompressedFileName);
  ImageView2->Clear();
  ImageView2->LoadFromFile(CompressedFileName);
  // ImageView2 has just been loaded afresh, so the colour given to ImageView1 has to be applied
  // here as well.
  if (KeepTransparency) ImageView2->IO().SetTransparentColor(ToIERGB(TransparentColor));
  ImageView2->SetEnableAlphaChannel(true);
  UpdateSizeLabels(CompressedFileName);
}

void TfrmpngCompress::WriteCompressed(const QString& source, const QString& target) {
  // The file's own transparency (one colour or alpha values) travels with its chunks.
  TPNGObject png;
  // The source is loaded in full before the target is written. suiButton1Click depends on this
  // order, as it passes the same name for both.
  png.LoadFromFile(source);
  png.CompressionLevel = std::uint8_t(SuiSpinEdit1->value());
  // In PNG, interlace method 1 is Adam7 and 0 is none.
  png.InterlaceMethod = suiCheckBox1->isChecked() ? 1 : 0;
  png.SaveToFile(target);
}

void TfrmpngCompress::suiButton1Click() {
  // The level and interlacing are read from the controls at this moment, not remembered from the
  // last preview. With no file opened there is nothing to write.
  if (!OpenDialog1.FileName.isEmpty()) WriteCompressed(OpenDialog1.FileName, OpenDialog1.FileName);
  accept();
}
