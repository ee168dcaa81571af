// The link code generator: a link tag that makes a picture a hyperlink (for the web server and
// for the local file), the forum picture code, and the preview page of both ("temp2.html").
#pragma once

#include <QString>
#include <QStringList>

struct TLinkCodeInput {
  QString linkTo;         // the page the picture opens, as typed
  QString imageLocation;  // a folder address on the server, or the whole picture address
  QString imageFileName;  // a bare name or a full local path
  bool newWindow = false;
  bool includeSize = true;
  int width = 0;  // of the local picture; 0 when it is not there
  int height = 0;
};

struct TLinkCode {
  QString linkCode;       // with the web address
  QString localLinkCode;  // with the local file address
  QString imgCode;        // "[IMG]address[/IMG]"
};

namespace linkcode {
inline const QString kPreviewFileName = QStringLiteral("temp2.html");
inline const QString kFileNameBlank = QStringLiteral("The Image File Name cannot be blank.");

// An empty file name is accepted only when the location already names a picture.
bool FileNameMissing(const TLinkCodeInput& input);
// The picture's web address: location, a "/" when needed, the file-name part.
QString WebAddress(const TLinkCodeInput& input);
TLinkCode Generate(const TLinkCodeInput& input);
QStringList PreviewPageLines(const QString& localLinkCode, const QString& linkCode);
}  // namespace linkcode
