// Save command decisions.
#include "editor/document/save_routing.h"

#include <QFileInfo>

#include "editor/project/qvd_format.h"

namespace saverouting {

// Turns a text, a setting or a file name into the choices a save needs, keeping no state between
// calls. File names are reduced to their extension, which selects a dialog filter or a writer, and
// ProjectPathFor builds on WriterForFile to tell a project from an image.
QString FilterFileName(const QString& text) {
  QString out;
  for (QChar c : text) {
    const char16_t u = c.unicode();
    if (u == ' ' || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z')) out.append(c);
  }
  return out;
}

int DefaultFilterIndex(int saveFilterIndex, int fileFormat) {
  // A value outside the range, such as 7 for a project or -99, falls through to the setting: (7,
  // 1) gives 4.
  if (saveFilterIndex >= 1 && saveFilterIndex <= 6) return saveFilterIndex;
  switch (fileFormat) {
    case 0:
      return 3;
    case 1:
      return 4;
    case 2:
      return 5;
    case 3:
      return 2;
    case 4:
      return 6;
    default:
      return 1;
  }
}

int FilterIndexForFile(const QString& fileName, int fallback) {
  const QString ext = QFileInfo(qvd::ExtractFileName(fileName)).suffix().toUpper();
  if (ext == u"GIF") return 5;
  // JPEG and JPG have separate filters, although WriterForFile gives both the same writer.
  if (ext == u"JPEG") return 3;
  if (ext == u"JPG") return 4;
  if (ext == u"PNG") return 6;
  if (ext == u"BMP") return 2;
  if (ext == u"QVD") return 7;
  return fallback;
}

TBannerWriter WriterForFile(const QString& fileName) {
  const QString ext = QFileInfo(qvd::ExtractFileName(fileName)).suffix().toLower();
  if (ext == u"jpeg" || ext == u"jpg") return TBannerWriter::Jpeg;
  if (ext == u"bmp") return TBannerWriter::Bmp;
  if (ext == u"gif") return TBannerWriter::Gif;
  if (ext == u"png") return TBannerWriter::Png;
  if (ext == u"qvd") return TBannerWriter::ProjectOnly;
  return TBannerWriter::Unknown;
}

QString ProjectPathFor(const QString& chosenFile, const QString& qvdDirectory) {
  // On a case-sensitive file system "x.qvd" and "x.QVD" differ: the chosen name is kept.
  if (WriterForFile(chosenFile) == TBannerWriter::ProjectOnly) return chosenFile;
  // Folder and name are joined as they stand, so qvdDirectory must end with a separator: "/p/" and
  // "/x/a.png" give "/p/a.QVD".
  return qvd::ChangeFileExt(qvdDirectory + qvd::ExtractFileName(chosenFile), ".QVD");
}

}  // namespace saverouting
