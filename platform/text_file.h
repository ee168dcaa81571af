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

class TFolderSyncs;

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
// early never pays for the rest of a large file, and one that walks forward and forgets what it
// passed keeps only the lines it still looks at. The lines are those of DecodeLines.
class TTextLines {
 public:
  TTextLines() = default;
  // Decodes by the byte-order mark, as Decode does.
  explicit TTextLines(QByteArray bytes, Encoding* detected = nullptr);
  // Lines already split.
  explicit TTextLines(const QStringList& lines);

  // Whether line `index` exists; decodes the lines up to it that are not forgotten.
  bool Has(qsizetype index) const;
  // Line `index`; empty past the last one and for a forgotten one. The reference stays valid
  // until Forget passes the line or this goes.
  const QString& operator[](qsizetype index) const;
  // The lines before `index` are dropped, and those of them not decoded yet never will be:
  // they read as empty from then on.
  void Forget(qsizetype index);
  // The index of the first line from `index` on that begins with `unit` (the line count when
  // none does), the lines before it forgotten; a line not decoded yet is looked at without
  // being made.
  qsizetype ForgetUntilLineStartingWith(qsizetype index, char16_t unit);
  // The last line, found from the end without decoding the others; empty without lines.
  QString Last() const;
  // For each of `texts` (plain ASCII), the index of the last line not forgotten equal to it, or
  // -1: one pass over the text that keeps no line.
  QList<qsizetype> LastIndexesOf(const QStringList& texts) const;
  // The lines decoded so far, and of them the ones still kept.
  qsizetype Decoded() const { return decoded_; }
  qsizetype Kept() const { return qsizetype(lines_.size()); }
  // The lines from the first one not forgotten.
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
  mutable qsizetype first_ = 0;    // the index of lines_.front(), or of the next line without any
  mutable qsizetype next_ = 0;     // the unit where the next line starts
  mutable qsizetype decoded_ = 0;  // lines made so far
  qsizetype forgotten_ = 0;        // the lines before this one are not kept
  bool split_ = false;             // made from lines: they are all there
};

// Mark FF FE, then every line followed by CR LF, in UTF-16LE.
QByteArray EncodeLines(const QStringList& lines);

QString FromWindows1252(const QByteArray& bytes);
// Characters outside the code page become "?".
QByteArray ToWindows1252(const QString& text);
// The first character of `text` that Windows-1252 cannot hold (both halves of a surrogate
// pair), or empty when it holds them all.
QString FirstNotInWindows1252(const QString& text);

// Reads a whole file; raises ETextFileError when it cannot be opened or is too large.
QStringList ReadLines(const QString& path, Encoding* detected = nullptr);
// The same, its lines decoded only as they are asked for.
TTextLines ReadTextLines(const QString& path, Encoding* detected = nullptr);
// Writes into a temporary file beside `path` and renames it over the target, so that a failed
// write leaves the old file as it was; raises ETextFileError on failure. With `later`, the
// folder is synced through it (TCheckedFile::Commit).
void WriteFileAtomically(const QString& path, const QByteArray& data,
                         TFolderSyncs* later = nullptr);
void WriteLines(const QString& path, const QStringList& lines, TFolderSyncs* later = nullptr);

}  // namespace textfile
