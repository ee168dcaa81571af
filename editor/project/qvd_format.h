// The line-level rules of the project file: colour notation, numbers read with defaults,
// values taken by key length, version comparison and the block tags.
#pragma once

#include <QString>
#include "platform/color.h"
#include "platform/convert_error.h"

namespace qvd {

inline const QString kCurrentVersion = QStringLiteral("9.00");

// The colour's name from the fixed table, else "$" and eight lower-case hex digits.
QString ColorToString(TColor color);
// A table name (any case), else a decimal number or "$" + hex; raises EConvertError otherwise.
TColor StringToColor(const QString& text);
// True and the value when `name` is in the colour table.
bool IdentToColor(const QString& name, TColor* color);

// Leading blanks, an optional sign, decimal digits or "$"/"0x" hex; anything else (trailing
// characters, overflow) gives `fallback`.
int StrToIntDef(const QString& text, int fallback);
bool TryStrToInt(const QString& text, int* value);

// Nearest integer, halves to the even neighbour.
int RoundHalfEven(double value);

// The value of a key line: the text after the key's length, whatever the line begins with.
inline QString ValueOf(const QString& line, const QString& key) { return line.mid(key.size()); }

// Characters 13 to 16 of the version line.
inline QString VersionOf(const QString& line) { return line.mid(12, 4); }
// Versions compare as text, as stored ("1.20" < "6.00" < ... < "9.00").
inline bool VersionBelow(const QString& version, const QString& than) {
  return QString::compare(version, than, Qt::CaseSensitive) < 0;
}
inline bool VersionAtLeast(const QString& version, const QString& than) {
  return !VersionBelow(version, than);
}

// "FALSE"/"TRUE" (or the lower-case words some keys use).
inline QString Bool(bool b) { return b ? QStringLiteral("TRUE") : QStringLiteral("FALSE"); }
inline QString LowerBool(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }

// The file-name part of a path, split on both "/" and "\".
QString ExtractFileName(const QString& path);
// Replaces the extension of the file-name part (or appends one).
QString ChangeFileExt(const QString& path, const QString& extension);

}  // namespace qvd
