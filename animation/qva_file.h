// The animation list file of the frame-by-frame and slide-show editors: the lines its writers
// produce and the reading rules shared by both editors, free of any window.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "platform/color.h"

namespace qva {

inline const QString kRefusedMessage =
    QStringLiteral("Error loading QVA file.  Make sure it's a valid QVA file.");

// One row of the frame-by-frame list, as the list's cells hold it.
struct FrameRow {
  int number = 0;
  QString delay;     // 1/100 s, the cell text
  int disposal = 0;  // choice index: 0 left in place, 1 restore background, 2 restore previous
  QString name;      // source picture
  int frame = 0;     // frame within the source GIF, from 0
  bool operator==(const FrameRow&) const = default;
};

// One row of the slide-show list.
struct SlideRow {
  int number = 0;
  QString displayTime;  // 1/100 s, the cell text
  QString transition;   // one of the slide show's transition names
  QString name;
  int frame = 0;
  bool operator==(const SlideRow&) const = default;
};

struct FrameList {
  QString outputFile;  // the animated GIF the list was saved as
  bool transparent = false;
  TColor transparentColor;
  QString loop;  // the loop spin's text
  QList<FrameRow> rows;
};

struct SlideList {
  QString outputFile;
  QString loop;
  QList<SlideRow> rows;
};

// Where a list saved as `gifPath` is written: the project folder, the GIF's name with ".QVA".
QString ListPathFor(const QString& qvdDirectory, const QString& gifPath);

QStringList FrameListLines(const FrameList& list);
QStringList SlideListLines(const SlideList& list);

// Chooses the editor for a list file: true opens the slide show (line 6 is exactly
// "Type=Transition"), anything else the frame-by-frame editor.
bool OpensSlideShow(const QStringList& lines);

// Asked for every picture that does not exist: returns the picture to use instead, or nothing to
// skip the row. The window behind it asks the user and may show a file dialog.
using LocatePicture = std::function<std::optional<QString>(const QString& missingName)>;
using PictureExists = std::function<bool(const QString& name)>;

// Read the lines of a list file. Nothing when the file is refused (show kRefusedMessage and
// leave the editor as it was). The frame reader raises EConvertError for a colour that is
// neither a name nor a number, before anything is returned.
std::optional<FrameList> ReadFrameList(const QStringList& lines, const PictureExists& exists,
                                       const LocatePicture& locate);
std::optional<SlideList> ReadSlideList(const QStringList& lines, const PictureExists& exists,
                                       const LocatePicture& locate);

}  // namespace qva
