// TfrmJpegCompress: shows a JPEG beside a copy written at another quality, with both files'
// sizes, and writes the file again with the settings of the last preview on "Save Compressed".
#pragma once

#include "editor/compress/compress_dialog.h"

class TfrmJpegCompress : public TQualityCompressDialog {
  Q_OBJECT
 public:
  explicit TfrmJpegCompress(QWidget* parent = nullptr);

  static const QString InstructionsText;

  QString CompressedFileName;
  // The settings of the last preview: what "Save Compressed" writes.
  int PreviewQuality = 80;
  bool PreviewProgressive = false;

  // The preview copy at the track bar's quality and the "Progressive Encoding" choice.
  void ApplyCompression() override;

  void FormCreate();
  void suiButton1Click() override;
};

extern TfrmJpegCompress* frmJpegCompress;
