// TfrmpngCompress: shows a PNG beside a copy written at another compression level, with both
// files' sizes, and writes the file again at that level on "Save Compressed".
#pragma once

#include "editor/compress/compress_dialog.h"

class TfrmpngCompress : public TQualityCompressDialog {
  Q_OBJECT
 public:
  explicit TfrmpngCompress(QWidget* parent = nullptr);

  static const QString InstructionsText;

  QString CompressedFileName;
  bool KeepTransparency = false;
  TColor TransparentColor = clr::Black;

  // The preview copy at the chosen level and interlacing, with a single transparent colour
  // shown as transparent.
  void ApplyCompression() override;
  // Reads the file's single transparent colour into KeepTransparency and TransparentColor.
  void InspectPng(const QString& fileName);

  void FormCreate();
  void suiButton1Click() override;

 private:
  // The PNG of `source` written to `target` at the chosen level and interlacing.
  void WriteCompressed(const QString& source, const QString& target);
};

extern TfrmpngCompress* frmpngCompress;
