// The JPEG compress dialog.
#include "editor/compress/jpeg_compress_dialog.h"

#include <QCheckBox>
#include <QSlider>

#include "codecs/picture.h"

// Previews a JPEG at a chosen quality and, on saving, encodes it again over the opened file.
// ImageView1 holds the opened picture and is the source for both writes, while ImageView2 only
// shows the preview file read back. ApplyCompression records the settings it used in
// PreviewQuality and PreviewProgressive, and suiButton1Click takes them from there.
TfrmJpegCompress* frmJpegCompress = nullptr;

const QString TfrmJpegCompress::InstructionsText = QStringLiteral(
    "Compressing an image allows the image to load faster when it is being viewed on the "
    "internet. The jpeg image is compressed using lossy compression - meaning  it blends similar "
    "colors together which means less information to load, which makes the file smaller. "
    "However, the smaller the file, the fuzzier the image will get.\r\n\r\nTo compress an image, "
    "slide the jpeg compression quality to the left and then choose Apply Preview to view the "
    "compressed image. \r\n\r\nTo save the compressed image, choose Save Compressed. To not use "
    "the compressed image and keep the original, non-compressed image, choose Use "
    "Original.\r\n\r\nOpen Jpeg will open an existing jpeg file so it can be "
    "compressed.\r\n\r\nThe Orientation is how the images are viewed - they can be side - by side "
    "(vertical) or on top of one another (horizontal).\r\n\r\nProgress Encoding allows the image "
    "to gradually become sharper when loading.\r\n\r\nThe Preview Image Size allows you to zoom "
    "in on the image to see detail.");

// The starting quality of 80 equals the default of PreviewQuality; change the two together, or a
// save before the first preview would use another quality than the one shown.
TfrmJpegCompress::TfrmJpegCompress(QWidget* parent)
    : TQualityCompressDialog(
          {QStringLiteral("Jpeg Compress"), QStringLiteral("Jpeg Compress Instructions"),
           InstructionsText, QStringLiteral("Open Jpeg"),
           QStringLiteral("All JPEG (*.jpg;*.jpeg)|*.jpg;*.jpeg|JPEG Image File (*.jpg)|*.jpg|"
                          "JPEG Image File (*.jpeg)|*.jpeg"),
           650, 462},
          {QStringLiteral("JPEG Compression Quality"), 1, 100, 80, QStringLiteral("JPEG Options"),
           QStringLiteral("Progressive Encoding")},
          parent) {
  setObjectName(QStringLiteral("frmJpegCompress"));
  FormCreate();
}

// JPEG has no alpha channel, so both views show their pictures as opaque.
void TfrmJpegCompress::FormCreate() {
  ImageView1->SetEnableAlphaChannel(false);
  ImageView2->SetEnableAlphaChannel(false);
}

void TfrmJpegCompress::ApplyCompression() {
  CompressedFileName = PreviewFileName(QStringLiteral("jpegcompress_"), OpenDialog1.FileName);
  PreviewQuality = suiTrackBar1->value();
  PreviewProgressive = suiCheckBox1->isChecked();
  TIOParams& params = ImageView1->IO().Params;
  params.JPEG_Quality = PreviewQuality;
  params.JPEG_Progressive = PreviewProgressive;
  // Encoding starts from ImageView1 each time and not from the last preview, so the losses of
  // repeated previews do not add up.
  SaveView(*ImageView1, CompressedFileName);
  ImageView2->Clear();
  ImageView2->LoadFromFile(CompressedFileName);
  UpdateSizeLabels(CompressedFileName);
}

void TfrmJpegCompress::suiButton1Click() {
  if (!IsViewEmpty() && !OpenDialog1.FileName.isEmpty()) {
    TIOParams& params = ImageView1->IO().Params;
    // The controls are not read here. After a preview at 60, moving the slider to 40 and saving
    // still writes 60, the picture the user has seen.
    params.JPEG_Quality = PreviewQuality;
    params.JPEG_Progressive = PreviewProgressive;
    SaveView(*ImageView1, OpenDialog1.FileName);
  }
  // With an empty view or no file name nothing is written, and the dialog still closes as
  // accepted.
  accept();
}
