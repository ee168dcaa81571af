// The slide show's rows turned into the frames of its animated GIF, free of any window: each
// row's own picture, its transition into the next row's picture, the last row back to the first.
#pragma once

#include <QImage>
#include <QList>
#include <QSize>
#include <QString>
#include <cstdint>
#include <functional>

#include "animation/qva_file.h"
#include "animation/transitions/slide_show_transitions.h"
#include "animation/transitions/transition_table.h"

class TFolderSyncs;

namespace slideshow {

inline const QString kTooFewImages = QStringLiteral("At least 2 images are needed.");
inline const QString kTroubleCreatingFile = QStringLiteral("Trouble creating file.");

// A row's picture: that frame of the GIF file as a viewer shows it on the logical screen
// (frames as the lists count them; an index outside them names the first), laid on white; any
// other picture file as it stands. Raises the picture reader's error.
QImage SlidePicture(const QString& path, int frame);

// Loads a row's picture; raising ends the show before anything is written.
using TPictureOf = std::function<QImage(const qva::SlideRow& row)>;

// Renders every row's transition, row i into row i + 1 and the last row into the first, and
// hands each kept frame to `sink`. A row whose transition cannot be rendered calls `trouble`
// and the rows after it still render. Each row's picture is loaded once.
void RenderSlideShow(const QList<qva::SlideRow>& rows, QSize slideSize, TSlideShowEffects& effects,
                     const TPictureOf& pictureOf, const TSlideFrameSink& sink,
                     const std::function<void()>& trouble);

// Everything a save of the show takes besides its pictures.
struct TSaveRequest {
  QList<qva::SlideRow> rows;
  QSize slideSize;
  QString loop;  // the loop spin's text
  bool smallerFile = false;
  QString outputPath;
  // Syncs the GIF's folder with the other files of the save; null: the save syncs it itself.
  TFolderSyncs* later = nullptr;
};

// Renders the show and writes the animated GIF through the shared save tail (compacted,
// optimised with reduction mode 7, one shared table for "Smaller File"); returns the file's
// size. Fewer than two rows raise kTooFewImages; a picture that cannot be read and a failed
// write raise with their message and leave any old file at the output path.
std::int64_t SaveSlideShow(const TSaveRequest& request, TSlideShowEffects& effects,
                           const TPictureOf& pictureOf, const std::function<void()>& trouble);

}  // namespace slideshow
