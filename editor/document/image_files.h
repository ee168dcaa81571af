// Picture-file helpers of the image objects: the animated-GIF test, taking one frame of a GIF,
// free random file names for pasted and edited pictures, and fitting a picture to the banner.
#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <random>

class QMimeData;
class TPicture;

namespace imagefiles {

// A GIF file with more than one frame. Any other file, or one that cannot be read, is not.
bool IsAnimatedGif(const QString& fileName);
// Frames of a GIF file that hold a picture (0 when it cannot be read); blocks without one, such
// as a comment after the last picture, are no frames.
int GifFrameCount(const QString& fileName);

// Keeps only frame `index` (zero-based, counted as GifFrameCount counts) of the GIF file, writes
// that one-frame GIF to `scratchFile` and loads `picture` from it. An index that names no frame
// takes the first; returns the index used. `cutShort` tells whether the file was cut short
// (TGraphic::CutShort). Throws the codec's error for a broken file.
int LoadGifFrame(TPicture& picture, const QString& gifFile, int index, const QString& scratchFile,
                 bool* cutShort = nullptr);

// Eight-character names of digits and capitals A-Y plus `extension` (with its dot) that are
// not yet taken in `folder`. One generator, seeded once; empty after too many collisions.
class TRandomFileNames {
 public:
  TRandomFileNames();
  QString Pick(const QString& folder, const QString& extension);

 private:
  std::mt19937 generator_;
};

// The picture on the clipboard. The platform decodes a picture only up to a byte size of its
// own, so an encoded picture it left undecoded is read by the program's codecs. Empty, with the
// user's message in `refusal`, when there is no picture or it is too large.
QImage ClipboardPicture(const QMimeData& data, QString& refusal);
// The message for a pasted picture above the program's picture limit.
QString PictureTooLargeMessage(QSize size);

// The size a picture takes when fitted to the banner: width first, then height if still too
// high; each derived side rounded half to even.
QSize FitToBanner(QSize picture, QSize banner, double aspectRatio);

}  // namespace imagefiles
