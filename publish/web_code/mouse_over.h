// The mouse-over generator: a script and a link whose picture changes when the mouse moves over
// it and when it is clicked, and the browser test page built from that code.
#pragma once

#include <QString>
#include <QStringList>

struct TMouseOverInput {
  QString link;          // the page the button opens
  QString defaultImage;  // address of the picture shown normally
  QString overImage;     // may be empty
  QString clickImage;    // may be empty
};

namespace mouseover {
inline const QString kPreviewFileName = QStringLiteral("tempmouseover.html");
inline const QString kEndOfHeader = QStringLiteral("<!-- End of header section -->");

// "aa" and three random digits, the name of the picture in the page.
QString RandomImageName();
QStringList CodeLines(const TMouseOverInput& input, const QString& imageName);
// The test page: the code with the page's head closed and a heading after the header marker.
QStringList PreviewPageLines(const QStringList& codeLines);
}  // namespace mouseover
