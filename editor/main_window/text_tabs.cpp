// Font-list markup, the percent conversions and the undrawable-letter note of the text tabs.
#include "editor/main_window/text_tabs.h"

#include <algorithm>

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

QString MissingLettersNote(const QStringList& letters, const QString& style) {
  if (letters.isEmpty()) return {};
  // A few letters by name; a text of many foreign letters is not listed in full.
  constexpr qsizetype kNamed = 4;
  // Each letter with its code points too: no font shows the letter itself.
  const auto quoted = [](const QString& letter) {
    QStringList codes;
    for (const char32_t cp : letter.toUcs4())
      codes << QStringLiteral("U+") +
                   QString::number(quint32(cp), 16).toUpper().rightJustified(4, QLatin1Char('0'));
    return QStringLiteral("\"%1\" (%2)").arg(letter, codes.join(QLatin1Char(' ')));
  };
  QString named;
  if (letters.size() == 1) {
    named = QStringLiteral("The letter ") + quoted(letters.front());
  } else {
    const qsizetype shown = std::min(letters.size(), kNamed);
    QStringList list;
    for (qsizetype i = 0; i < shown; ++i) list << quoted(letters[i]);
    const qsizetype others = letters.size() - shown;
    const QString last = others > 0 ? QStringLiteral("%1 more").arg(others) : list.takeLast();
    named = QStringLiteral("The letters ") + list.join(QStringLiteral(", ")) +
            QStringLiteral(" and ") + last;
  }
  const QString in = style.isEmpty() ? QString() : QStringLiteral(" in ") + style;
  return named + QStringLiteral(" cannot be drawn") + in +
         QStringLiteral(" with the fonts installed.");
}
}  // namespace texttab
