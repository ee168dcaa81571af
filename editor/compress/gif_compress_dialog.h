// TfrmGifCompress: shows a GIF beside a copy reduced to fewer colours, with both files' sizes,
// and replaces the opened file with the reduced copy on "Save Compressed".
#pragma once

#include "editor/compress/compress_dialog.h"

class QLineEdit;
class QSpinBox;

class TfrmGifCompress : public TCompressDialog {
  Q_OBJECT
 public:
  explicit TfrmGifCompress(QWidget* parent = nullptr);

  static const QString InstructionsText;
  // The "Animated Gif" box's text for the cruncher site's address.
  static QString AnimatedGifText(const QString& cruncherUrl);

  bool KeepTransparency = false;
  TColor TransparentColor = clr::Black;
  QString CompressedFileName;
  qint64 CompressedSize = 0;
  bool IsAnimated = false;
  // The online GIF cruncher named in the "Animated Gif" box.
  QString GifCruncherUrl = QStringLiteral("https://www.quorvex.example/gifcruncher.html");

  // The reduced copy from the spin edit's count, with the transparency kept by colour.
  void ApplyCompression();
  // The same right after opening a file: the transparency the file has is shown as it is.
  void ApplyCompressionAfterOpen();
  // Reads KeepTransparency, TransparentColor and IsAnimated from the opened file.
  void InspectGif();
  // Reads KeepTransparency and IsAnimated from the opened file.
  void InspectOpenedGif();
  // The colour count of the original into "Number of colors original", and the spin edit's
  // maximum and proposal from it.
  void ShowColorCount();
  // The count proposed for an image of `count` colours: three quarters, at least 2.
  static int ProposedColors(int count);

  void FormCreate();
  void FormHide() {}
  void SuiSpinEdit1Change() {}
  void suiButton4Click() override;
  void suiButton3Click() override;
  void suiButton1Click() override;

  QLineEdit* suiEdit1 = nullptr;     // "Number of colors original"
  QSpinBox* SuiSpinEdit1 = nullptr;  // "Number of colors compressed"

 private:
  void Compress(bool byColour);
  void TransparencyStep(bool byColour);
  // Loads the opened file into a GIF picture and works out transparency and animation.
  bool Inspect(TColor* transparentColor);
  bool inspectedCutShort_ = false;  // the file inspected last ends inside a frame
};

extern TfrmGifCompress* frmGifCompress;
