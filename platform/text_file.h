// Wide text files of the program: written as UTF-16LE with a byte-order mark and CR LF after
// every line; read from UTF-16LE/BE, UTF-8 (by their marks) or unmarked Windows-1252 text.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <deque>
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

// The lines of a text, decoded one by one as they are asked for, so that a reader that stops
// early never pays for the rest of a large file. The lines are those of DecodeLines.
class TTextLines {
 public:
  TTextLines() = default;
  // Decodes by the byte-order mark, as Decode does.
  explicit TTextLines(QByteArray bytes, Encoding* detected = nullptr);
  // Lines already split.
  explicit TTextLines(const QStringList& lines);

  // Whether line `index` exists; decodes the lines up to it.
  bool Has(qsizetype index) const;
  // Line `index`; empty past the last one. The reference stays valid while this lives.
  const QString& operator[](qsizetype index) const;
  // The last line, found from the end without decoding the others; empty without lines.
  QString Last() const;
  // For each of `texts` (plain ASCII), the index of the last line equal to it, or -1: one pass
  // over the text that keeps no line.
  QList<qsizetype> LastIndexesOf(const QStringList& texts) const;
  // The lines decoded so far.
  qsizetype Decoded() const { return qsizetype(lines_.size()); }
  QStringList ToList() const;

 private:
  qsizetype UnitCount() const;
  // A unit of the encoding: a byte of 8-bit text and UTF-8, a code unit of UTF-16.
  char16_t Unit(qsizetype i) const;
  QString DecodeUnits(qsizetype from, qsizetype to) const;
  // The end of the line starting at `from`, and where the line after it starts.
  qsizetype LineEnd(qsizetype from, qsizetype* next) const;
  bool DecodeNext() const;

  QByteArray bytes_;
  Encoding encoding_ = Encoding::Ansi;
  qsizetype mark_ = 0;  // bytes of the byte-order mark
  // A deque, so that the lines handed out stay where they are as more are decoded.
  mutable std::deque<QString> lines_;
  mutable qsizetype next_ = 0;  // the unit where the next line starts
  bool split_ = false;          // made from lines: they are all there
};

// Mark FF FE, then every line followed by CR LF, in UTF-16LE.
QByteArray EncodeLines(const QStringList& lines);

QString FromWindows1252(const QByteArray& bytes);
// Characters outside the code page become "?".
QByteArray ToWindows1252(const QString& text);

// Reads a whole file; raises ETextFileError when it cannot be opened or is too large.
QStringList ReadLines(const QString& path, Encoding* detected = nullptr);
// The same, its lines decoded only as they are asked for.
TTextLines ReadTextLines(const QString& path, Encoding* detected = nullptr);
// Writes into a temporary file beside `path` and renames it over the target, so that a failed
// write leaves the old file as it was; raises ETextFileError on failure.
void WriteFileAtomically(const QString& path, const QByteArray& data);
void WriteLines(const QString& path, const QStringList& lines);

}  // namespace textfile
