// The decisions of the Save command that need no window: the proposed file name, the filter
// index of the save dialog, the writer picked by extension and where the project file goes.
#pragma once

#include <QString>

enum class TBannerWriter { Jpeg, Bmp, Gif, Png, ProjectOnly, Unknown };

namespace saverouting {
// Keeps only spaces and the letters A-Z, a-z.
QString FilterFileName(const QString& text);
// The remembered index when it is 1 to 6, else the one the FileFormat setting names.
int DefaultFilterIndex(int saveFilterIndex, int fileFormat);
// The index a previous file name's extension selects, or `fallback` (it wins over the default).
int FilterIndexForFile(const QString& fileName, int fallback);
// The writer by the chosen name's extension, in any case.
TBannerWriter WriterForFile(const QString& fileName);
// A ".qvd" name is the project itself; any other goes into the project folder under the image's
// name with the extension ".QVD".
QString ProjectPathFor(const QString& chosenFile, const QString& qvdDirectory);
}  // namespace saverouting
