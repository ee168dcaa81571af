// Hexadecimal colour notation.
#include "tools/color_convert.h"

#include <algorithm>

#include "platform/convert_error.h"

namespace colorconvert {
namespace {
QString howToType() {
  return QStringLiteral("Type six hexadecimal digits (0-9 and A-F), such as #FF8000.");
}

bool isHexDigit(QChar c) {
  return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// `text` is the whole text, so the message names what the user typed.
int hexPair(const QString& text, qsizetype from) {
  const QString pair = text.mid(from, 2);
  for (const QChar c : pair)
    if (!isHexDigit(c))
      throw EConvertError(
          QStringLiteral("\"%1\" is not a colour: \"%2\" is not a hexadecimal digit. ")
              .arg(text, QString(c))
              .append(howToType())
              .toStdString());
  return pair.toInt(nullptr, 16);
}

QString twoDigits(int v) {
  return QStringLiteral("%1").arg(std::clamp(v, 0, 255), 2, 16, QLatin1Char('0')).toUpper();
}
}  // namespace

TRgb HexToRgb(const QString& text) {
  // Read as black, a short text would look like a colour that was understood.
  if (text.size() < 6)
    throw EConvertError(QStringLiteral("\"%1\" is too short for a colour. ")
                            .arg(text)
                            .append(howToType())
                            .toStdString());
  const qsizetype first = text.startsWith(u'#') ? 1 : 0;
  return {hexPair(text, first), hexPair(text, first + 2), hexPair(text, first + 4)};
}

QString RgbToHex(int red, int green, int blue) {
  return QStringLiteral("#") + twoDigits(red) + twoDigits(green) + twoDigits(blue);
}

QString ColorToHex(TColor color) {
  const TColor c = ColorToRGB(color);
  return RgbToHex(c.red(), c.green(), c.blue());
}
}  // namespace colorconvert
