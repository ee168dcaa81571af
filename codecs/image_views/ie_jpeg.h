// JPEG reading and writing of the image views through libjpeg (interface version 62), with
// 64 KB stream managers and an error manager that turns libjpeg's errors into messages.
#pragma once

#include <QIODevice>

#include "codecs/image_views/image_view.h"
#include "codecs/picture.h"

// libjpeg's own message text.
class EIEJpegError : public EInvalidGraphic {
 public:
  using EInvalidGraphic::EInvalidGraphic;
};

struct TJpegReadOptions {
  int RowsWanted = -1;  // −1: all
  bool ReadIccFirst = false;
  bool InvertCmyk = true;  // for files that mark their CMYK as stored inverted (Adobe)
  bool ReadExtras = true;  // EXIF, IPTC, XMP blocks into the parameters
  bool ParamsOnly = false;
};

// Never raises: a bad file sets progress.Aborting and returns false.
bool ReadJpegStream(QIODevice& stream, QIODevice* tableStream, TIEBitmap& image, TIOParams& params,
                    TIEProgress& progress, const TJpegReadOptions& options = {});
// Raises EIEJpegError with libjpeg's message; a short write or an empty image sets
// progress.Aborting and returns false.
bool WriteJpegStream(QIODevice& stream, const TIEBitmap& image, const TIOParams& params,
                     TIEProgress& progress);
// Position of the first FF D8 FF within 100 bytes of the current position, or −1; the stream
// is put back.
qint64 FindJpegStart(QIODevice& stream);
// Joins the "ICC_PROFILE" APP2 segments in sequence order into params.ICC_Profile; stops at
// the start of scan or the end of data. False (profile left empty) when none is complete.
bool ReadJpegIccProfile(QIODevice& stream, TIOParams& params);

// A JPEG picture for the picture registry, over the reader and writer above.
class TJpegGraphic : public TGraphic {
 public:
  int CompressionQuality = 90;
  bool ProgressiveEncoding = false;

  void LoadFromStream(QIODevice& stream) override;
  void SaveToStream(QIODevice& stream) const override;
  int Width() const override { return image_.Width(); }
  int Height() const override { return image_.Height(); }
  QImage ToImage() const override { return image_.ToQImage(); }
  void AssignImage(const QImage& image) override { image_.FromQImage(image); }

 private:
  TIEBitmap image_;
};
