// The list commands both animation editors share: adding a GIF with the reader's message on
// failure, the clear question, reading a list file into the grid with the missing-picture
// question, and the browser preview of the saved GIF.
#pragma once

#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <exception>
#include <functional>
#include <optional>

#include "animation/animation_grid.h"
#include "animation/qva_file.h"

struct TFileDialog;

namespace animlist {

// The caption of the missing-picture question's button that skips every missing picture.
inline const QString kSkipAllMissing = QStringLiteral("Skip All Missing");

// What the user is told when `path` could not be added: the reader's message, or that there was
// not enough memory for it.
QString ReadFailureText(const std::exception& e, const QString& path);

// Adds a GIF file to the grid; a file that cannot be read is told in a message and adds nothing.
std::optional<TAnimationList::TAdded> AddFileOrTell(TAnimationGrid& grid, const QString& path);
// The same for a GIF imported frame by frame (Open of a GIF).
std::optional<TAnimationList::TAdded> ImportGifOrTell(TAnimationGrid& grid, const QString& path);

// The GIF open dialog of Add Image: the folder `saveDirectory` the first time, afterwards the
// folder of the last file chosen. The chosen paths in the order chosen (several may be picked
// at once), none on Cancel.
QStringList ChooseGifs(TFileDialog& dialog, const QString& saveDirectory, QWidget* parent);

// New/Clear: with rows, "Clear All Images" asks first; Yes empties the list. The name the last
// save chose is forgotten either way. True when the list is empty afterwards.
bool ClearWithQuestion(TAnimationGrid& grid);

// The question for a picture a list file names but that is gone: Yes opens `dialog` (folder
// `saveDirectory` when it has none yet); a chosen file that exists replaces the name, one that
// does not gets `notFoundMessage`. No, Cancel or a missing choice skip the row; "Skip All
// Missing" skips it and every later missing picture of the same reading without asking.
qva::LocatePicture MissingPictureFinder(TFileDialog& dialog, const QString& saveDirectory,
                                        const QString& notFoundMessage, QWidget* parent);
// The same with the answer to the file dialog given (tests, and callers without a dialog).
qva::LocatePicture MissingPictureFinder(std::function<std::optional<QString>()> choose,
                                        const QString& notFoundMessage);

// Reads a list file's lines; nothing when it cannot be read (the message is shown).
std::optional<QStringList> ReadListLines(const QString& path);

// Appends rows read from a list file to the grid. A picture that cannot be read is told once
// and its rows are skipped; the rows after them still load. Returns the rows made.
struct TListRowSource {
  QString name;
  int frame = 0;
  QString delay;
  int disposal = 0;
  QString transition;
};
int AppendListRows(TAnimationGrid& grid, const std::vector<TListRowSource>& rows);

// A list file from the recent files: a list of type Transition goes to `slideShow`, any other
// (also one too short to have a type line) to `frameByFrame`. An empty opener does nothing.
void OpenListFile(const QString& path, const std::function<void(const QString&)>& frameByFrame,
                  const std::function<void(const QString&)>& slideShow);

// Width and height of a picture file (0 x 0 when it holds no picture); throws when it cannot be
// read.
QSize GetImageSize(const QString& path);

// Preview of the saved GIF: when `gifPath` names a file that exists, its preview page is written
// and "temp3.html" in `tempDirectory` is opened in the browser; otherwise the message
// "The animated gif does not exist yet. Please save the image before viewing.".
void PreviewAnimatedGif(const QString& gifPath,
                        const std::function<void(const QString&, int, int)>& writePreviewPage,
                        const QString& tempDirectory);

}  // namespace animlist
