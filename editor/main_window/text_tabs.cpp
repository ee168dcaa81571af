// Font-list markup and the percent conversions of the text tabs.
#include "editor/main_window/text_tabs.h"

#include "objects/raster/raster.h"

namespace texttab {
namespace {
const QString kMarker = QStringLiteral("size=\"10\" color=\"clblack\">");
const QString kClose = QStringLiteral("</FONT>");
}  // namespace

QString FontItemText(const QString& fontName, bool showStyle) {
  if (!showStyle) return fontName;
  return QStringLiteral("<FONT face=\"") + fontName + QStringLiteral("\" ") + kMarker + fontName +
         kClose;
}

QString StripFontTags(const QString& itemText) {
  if (itemText.size() < 2 || !itemText.startsWith(QLatin1Char('<'))) return itemText;
  // A name that itself starts with "<" but carries no markup is a name, not half of one.
  const qsizetype marker = itemText.indexOf(kMarker);
  if (marker < 0) return itemText;
  const qsizetype start = marker + kMarker.size();
  const qsizetype end = itemText.size() - kClose.size();
  return end > start ? itemText.mid(start, end - start) : QString();
}

int PercentToAlpha(int percent) { return raster::RoundHalfEven(percent * 255 / 100.0); }

int AlphaToPercent(int alpha) { return raster::RoundHalfEven(alpha * 100 / 255.0); }
}  // namespace texttab
