// Cutting a picture into a grid of numbered pieces written beside it: the cut geometry, the
// piece names and the slicing run with its overwrite question.
#pragma once

#include <QImage>
#include <QRect>
#include <QString>
#include <functional>
#include <stdexcept>
#include <vector>

namespace slicing {
// A slicing refused before any piece is written; the message is for the user.
class ESliceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The cut lines sit at multiples of (size div count), as the preview draws them; the last
// column and row take what is left over, so the pieces tile the whole picture. Pieces are
// numbered down the first column first, then down the next.
std::vector<QRect> PieceRects(int width, int height, int across, int down);
// The source path without its extension + n + the extension as written ("banner.gif" ->
// "banner3.gif"); the number is appended, never formatted through the name.
QString PieceFileName(const QString& sourceFile, int n);

enum class TSliceOutcome { Done, Halted };

// Writes every piece. Raises ESliceError, before writing anything, for an extension without a
// writer or pieces less than 2 pixels wide or high; a failed write raises with its message.
// `confirmOverwrite` is asked for each existing file; false ends the run (pieces written so far
// stay) with Halted.
TSliceOutcome SlicePicture(const QImage& picture, const QString& sourceFile, int across, int down,
                           const std::function<bool(const QString& file)>& confirmOverwrite);
}  // namespace slicing
