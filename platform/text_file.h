// Wide text files of the program: written as UTF-16LE with a byte-order mark and CR LF after
// every line; read from UTF-16LE/BE, UTF-8 (by their marks) or unmarked Windows-1252 text.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <stdexcept>

// A text file that cannot be read or written; the message names the file and the cause.
class ETextFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

namespace textfile {

enum class Encoding { Utf16LE, Utf16BE, Utf8, Ansi };

// Files larger than this are refused before they are read.
constexpr qint64 kMaxTextFileBytes = qint64(64) << 20;

// Decodes by the byte-order mark; without one the bytes are Windows-1252.
QString Decode(const QByteArray& bytes, Encoding* detected = nullptr);
// Splits at CR LF, LF or CR; a break at the very end adds no empty line.
QStringList SplitLines(const QString& text);
QStringList DecodeLines(const QByteArray& bytes, Encoding* detected = nullptr);

// Mark FF FE, then every line followed by CR LF, in UTF-16LE.
QByteArray EncodeLines(const QStringList& lines);

QString FromWindows1252(const QByteArray& bytes);
// Characters outside the code page become "?".
QByteArray ToWindows1252(const QString& text);

// Reads a whole file; raises ETextFileError when it cannot be opened or is too large.
QStringList ReadLines(const QString& path, Encoding* detected = nullptr);
// Writes into a temporary file beside `path` and renames it over the target, so that a failed
// write leaves the old file as it was; raises ETextFileError on failure.
void WriteFileAtomically(const QString& path, const QByteArray& data);
void WriteLines(const QString& path, const QStringList& lines);

}  // namespace textfile
