// Colour notation, numbers and names of the project file.
#include "editor/project/qvd_format.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

namespace qvd {
namespace {
// Turns colours and numbers into the text of the project file and back, and takes file names
// apart. One table of names and values serves both directions: writing searches it by value and
// falls back to hex, reading searches it by name and falls back to the number parser. That parser,
// TryStrToInt, is the one place where digits are read; StringToColor and StrToIntDef both rest on
// it. Nothing here keeps state between calls.
struct NamedColor {
  const char* name;
  std::uint32_t value;
};

// The order matters: the first name of a value is the one written.
constexpr std::array<NamedColor, 52> kColors = {{
    {"clBlack", 0x00000000},
    {"clMaroon", 0x00000080},
    {"clGreen", 0x00008000},
    {"clOlive", 0x00008080},
    {"clNavy", 0x00800000},
    {"clPurple", 0x00800080},
    {"clTeal", 0x00808000},
    {"clGray", 0x00808080},
    {"clSilver", 0x00C0C0C0},
    {"clRed", 0x000000FF},
    {"clLime", 0x0000FF00},
    {"clYellow", 0x0000FFFF},
    {"clBlue", 0x00FF0000},
    {"clFuchsia", 0x00FF00FF},
    {"clAqua", 0x00FFFF00},
    {"clWhite", 0x00FFFFFF},
    {"clMoneyGreen", 0x00C0DCC0},
    {"clSkyBlue", 0x00F0CAA6},
    {"clCream", 0x00F0FBFF},
    {"clMedGray", 0x00A4A0A0},
    {"clActiveBorder", 0xFF000000 | 10},
    {"clActiveCaption", 0xFF000000 | 2},
    {"clAppWorkSpace", 0xFF000000 | 12},
    {"clBackground", 0xFF000000 | 1},
    {"clBtnFace", 0xFF000000 | 15},
    {"clBtnHighlight", 0xFF000000 | 20},
    {"clBtnShadow", 0xFF000000 | 16},
    {"clBtnText", 0xFF000000 | 18},
    {"clCaptionText", 0xFF000000 | 9},
    {"clGradientActiveCaption", 0xFF000000 | 27},
    {"clGradientInactiveCaption", 0xFF000000 | 28},
    {"clGrayText", 0xFF000000 | 17},
    {"clHighlight", 0xFF000000 | 13},
    {"clHighlightText", 0xFF000000 | 14},
    {"clHotLight", 0xFF000000 | 26},
    {"clInactiveBorder", 0xFF000000 | 11},
    {"clInactiveCaption", 0xFF000000 | 3},
    {"clInactiveCaptionText", 0xFF000000 | 19},
    {"clInfoBk", 0xFF000000 | 24},
    {"clInfoText", 0xFF000000 | 23},
    {"clMenu", 0xFF000000 | 4},
    {"clMenuBar", 0xFF000000 | 30},
    {"clMenuHighlight", 0xFF000000 | 29},
    {"clMenuText", 0xFF000000 | 7},
    {"clScrollBar", 0xFF000000 | 0},
    {"cl3DDkShadow", 0xFF000000 | 21},
    {"cl3DLight", 0xFF000000 | 22},
    {"clWindow", 0xFF000000 | 5},
    {"clWindowFrame", 0xFF000000 | 6},
    {"clWindowText", 0xFF000000 | 8},
    {"clDefault", 0x20000000},
    {"clNone", 0x1FFFFFFF},
}};

// Accepts ASCII digits and letters and gives -1 for the rest, so the caller can reject a bad
// character and a digit too large for its base in one test.
int hexDigit(QChar c) {
  const char16_t u = c.unicode();
  if (u >= '0' && u <= '9') return u - '0';
  if (u >= 'a' && u <= 'f') return u - 'a' + 10;
  if (u >= 'A' && u <= 'F') return u - 'A' + 10;
  return -1;
}
}  // namespace

QString ColorToString(TColor color) {
  const auto v = static_cast<std::uint32_t>(color.value);
  for (const NamedColor& c : kColors)
    if (c.value == v) return QString::fromLatin1(c.name);
  // The width of 8 keeps leading zeros: 0x00123456 becomes $00123456, which TryStrToInt reads back
  // to the same bits.
  return QStringLiteral("$") + QStringLiteral("%1").arg(v, 8, 16, QChar('0'));
}

// Writes *color only on a match, so the return value decides whether StringToColor goes on to try
// a number.
bool IdentToColor(const QString& name, TColor* color) {
  for (const NamedColor& c : kColors) {
    if (name.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0) {
      *color = TColor(static_cast<std::int32_t>(c.value));
      return true;
    }
  }
  return false;
}

TColor StringToColor(const QString& text) {
  TColor c;
  if (IdentToColor(text, &c)) return c;
  int v = 0;
  if (!TryStrToInt(text, &v))
    throw EConvertError(
        QStringLiteral("'%1' is not a valid integer value").arg(text).toStdString());
  return TColor(v);
}

bool TryStrToInt(const QString& text, int* value) {
  qsizetype i = 0;
  const qsizetype n = text.size();
  while (i < n && text[i] == u' ') ++i;
  bool negative = false;
  // The sign comes before the base prefix, so -$10 is read as -16.
  if (i < n && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
  int base = 10;
  if (i < n && text[i] == u'$') {
    base = 16;
    ++i;
  } else if (i + 1 < n && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
    base = 16;
    i += 2;
  }
  // Refuses empty text, a lone sign and a bare $ or 0x.
  if (i >= n) return false;
  std::uint64_t acc = 0;
  for (; i < n; ++i) {
    const int d = hexDigit(text[i]);
    if (d < 0 || d >= base) return false;
    acc = acc * base + d;
    // Checked after each digit, so acc is below 2^32 before the next multiplication and cannot
    // overflow 64 bits however long the text is.
    if (acc > 0xFFFFFFFFull) return false;
  }
  std::int64_t result;
  if (base == 16) {
    // Hex spells the 32-bit pattern, so $FF000000 is a system colour, not an overflow.
    result = static_cast<std::int32_t>(static_cast<std::uint32_t>(acc));
    if (negative) result = -result;
    // Stops -$80000000: its pattern is -2147483648, and the negated value does not fit an int.
    if (result > std::numeric_limits<int>::max()) return false;
  } else {
    result = negative ? -static_cast<std::int64_t>(acc) : static_cast<std::int64_t>(acc);
    if (result < std::numeric_limits<int>::min() || result > std::numeric_limits<int>::max())
      return false;
  }
  *value = static_cast<int>(result);
  return true;
}

int StrToIntDef(const QString& text, int fallback) {
  int v = 0;
  return TryStrToInt(text, &v) ? v : fallback;
}

int RoundHalfEven(double value) {
  if (!std::isfinite(value)) return 0;
  // Clamped first because converting a double outside the int range is undefined in C++.
  const double clamped = std::clamp(value, double(std::numeric_limits<int>::min()),
                                    double(std::numeric_limits<int>::max()));
  // nearbyint follows the current rounding mode; in the default one 2.5 gives 2 and 3.5 gives 4.
  return static_cast<int>(std::nearbyint(clamped));
}

QString ExtractFileName(const QString& path) {
  // Without a separator both searches give -1, so cut + 1 is 0 and the whole path is returned.
  const qsizetype cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
  return path.mid(cut + 1);
}

QString ChangeFileExt(const QString& path, const QString& extension) {
  const qsizetype nameStart = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\')) + 1;
  const qsizetype dot = path.lastIndexOf(u'.');
  // A dot in a folder name must not count: in a.b/c the name starts at 4 and the dot is at 1, so
  // the extension is appended.
  if (dot >= nameStart) return path.left(dot) + extension;
  return path + extension;
}

}  // namespace qvd
