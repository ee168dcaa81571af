// Slicing geometry and the piece writer loop.
#include "tools/slice_image.h"

#include <QFileInfo>

#include "editor/document/picture_writer.h"

namespace slicing {
// Cuts a picture into a grid and writes each piece to a numbered file beside the source.
// SlicePicture checks the file kind and the piece size before it writes anything, then pairs each
// rectangle with the name for its position, counting from 1. Pieces run down each column before
// moving right, and the last column and row absorb the remainder: 103 pixels over 5 gives 20, 20,
// 20, 20 and 23.
std::vector<QRect> PieceRects(int width, int height, int across, int down) {
  std::vector<QRect> rects;
  if (across < 1 || down < 1 || width < 1 || height < 1) return rects;
  const int pw = width / across, ph = height / down;
  rects.reserve(std::size_t(across) * std::size_t(down));
  for (int c = 0; c < across; ++c) {
    const int w = c == across - 1 ? width - pw * c : pw;
    for (int r = 0; r < down; ++r) {
      const int h = r == down - 1 ? height - ph * r : ph;
      rects.emplace_back(pw * c, ph * r, w, h);
    }
  }
  return rects;
}

QString PieceFileName(const QString& sourceFile, int n) {
  // Only the part after the last dot counts: "a.b.png" with 3 becomes "a.b3.png".
  const QString suffix = QFileInfo(sourceFile).suffix();
  const QString ext = suffix.isEmpty() ? QString() : QStringLiteral(".") + suffix;
  const QString base = sourceFile.left(sourceFile.size() - ext.size());
  return base + QString::number(n) + ext;
}

TSliceOutcome SlicePicture(const QImage& picture, const QString& sourceFile, int across, int down,
                           const std::function<bool(const QString& file)>& confirmOverwrite) {
  if (!picturewriter::HasWriter(sourceFile))
    throw ESliceError(
        QStringLiteral("Pieces of a \"%1\" picture cannot be written. Slice a GIF, PNG, JPEG or "
                       "BMP picture.")
            .arg(QFileInfo(sourceFile).suffix())
            .toStdString());
  // The counts are tested before the divisions, so a zero never divides.
  if (picture.isNull() || across < 1 || down < 1 || picture.width() / across < 2 ||
      picture.height() / down < 2)
    throw ESliceError(
        "The picture is too small for that many slices: every piece must be at least 2 pixels "
        "wide and 2 pixels high.");
  const QImage source = picture.convertToFormat(QImage::Format_ARGB32);
  const std::vector<QRect> rects = PieceRects(source.width(), source.height(), across, down);
  for (std::size_t i = 0; i < rects.size(); ++i) {
    const QString name = PieceFileName(sourceFile, int(i) + 1);
    // A missing callback counts as a refusal. Pieces written before a halt stay on disk.
    if (QFileInfo::exists(name) && !(confirmOverwrite && confirmOverwrite(name)))
      return TSliceOutcome::Halted;
    picturewriter::Write(source.copy(rects[i]), name);
  }
  return TSliceOutcome::Done;
}
}  // namespace slicing
