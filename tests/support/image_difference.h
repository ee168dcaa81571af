// How two renders differ, for test messages: empty when every pixel is alike, else the count of
// differing pixels and the first of them.
#pragma once

#include <QImage>
#include <QString>
#include <string>

namespace testsupport {

inline std::string ImageDifference(const QImage& a, const QImage& b) {
  if (a.size() != b.size())
    return QString("sizes %1x%2 and %3x%4")
        .arg(a.width())
        .arg(a.height())
        .arg(b.width())
        .arg(b.height())
        .toStdString();
  const QImage x = a.convertToFormat(QImage::Format_ARGB32);
  const QImage y = b.convertToFormat(QImage::Format_ARGB32);
  int n = 0;
  QString first;
  for (int row = 0; row < x.height(); ++row)
    for (int col = 0; col < x.width(); ++col)
      if (x.pixel(col, row) != y.pixel(col, row) && n++ == 0)
        first = QString("first at %1,%2: %3 against %4")
                    .arg(col)
                    .arg(row)
                    .arg(x.pixel(col, row), 8, 16)
                    .arg(y.pixel(col, row), 8, 16);
  return n ? QString("%1 pixels differ, %2").arg(n).arg(first).toStdString() : std::string();
}

}  // namespace testsupport
