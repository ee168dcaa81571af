// Wide text file reading and writing.
#include "platform/text_file.h"

#include <QFile>
#include <algorithm>
#include <array>
#include <utility>

#include "platform/checked_file.h"
#include "platform/regular_file.h"

namespace textfile {
namespace {
// 0x80..0x9F of Windows-1252; the five unassigned bytes map to the same code point, as the
// system's own conversion does.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Reads two-byte units starting at byte `from`. The division rounds down, so a lone byte at the
// end is dropped: 7 bytes with `from` 2 give (7 - 2) / 2 = 2 characters.
QString utf16(const QByteArray& bytes, qsizetype from, bool bigEndian) {
  const qsizetype n = (bytes.size() - from) / 2;
  QString s(n, Qt::Uninitialized);
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData()) + from;
  for (qsizetype i = 0; i < n; ++i) {
    const unsigned a = p[2 * i], b = p[2 * i + 1];
    s[i] = QChar(char16_t(bigEndian ? (a << 8 | b) : (b << 8 | a)));
  }
  return s;
}

QString fromWindows1252(const char* bytes, qsizetype n) {
  QString s(n, Qt::Uninitialized);
  QChar* out = s.data();
  for (qsizetype i = 0; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    // Only 0x80..0x9F goes through the table, so byte 0x80 becomes kHigh[0], U+20AC; any other
    // byte is already its own code point.
    out[i] = QChar(c >= 0x80 && c < 0xA0 ? kHigh[c - 0x80] : char16_t(c));
  }
  return s;
}

// The byte of a character in Windows-1252, or -1 when the code page has none.
int windows1252Byte(char16_t u) {
  // These ranges are the same in both directions, so the table is searched only for the rest:
  // U+20AC is found at k = 0 and gives 0x80.
  if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return u;
  for (std::size_t k = 0; k < kHigh.size(); ++k)
    if (kHigh[k] == u) return int(0x80 + k);
  return -1;
}

QByteArray readWhole(const QString& path) {
  QFile f;
  QString why;
  if (!regularfile::OpenForReading(f, path, &why))
    throw ETextFileError(
        QStringLiteral("Cannot open file \"%1\". %2").arg(path, why).toStdString());
  // The size is checked before reading so that a huge file takes no memory. It is only what the
  // file reports, hence the second check on the bytes that arrive.
  if (f.size() > kMaxTextFileBytes)
    throw ETextFileError(QStringLiteral("The file \"%1\" is too large.").arg(path).toStdString());
  // Asking for one byte over the limit tells a file of exactly the limit, which is accepted, from
  // a longer one.
  QByteArray bytes = f.read(kMaxTextFileBytes + 1);
  if (bytes.size() > kMaxTextFileBytes)
    throw ETextFileError(QStringLiteral("The file \"%1\" is too large.").arg(path).toStdString());
  return bytes;
}
}  // namespace

QString FromWindows1252(const QByteArray& bytes) {
  return fromWindows1252(bytes.constData(), bytes.size());
}

// Works on UTF-16 units, one byte for each, so the output is as long as `text`; a surrogate pair
// gives two question marks.
QByteArray ToWindows1252(const QString& text) {
  QByteArray out(text.size(), Qt::Uninitialized);
  for (qsizetype i = 0; i < text.size(); ++i) {
    const int byte = windows1252Byte(text[i].unicode());
    out[i] = byte < 0 ? '?' : char(byte);
  }
  return out;
}

QString FirstNotInWindows1252(const QString& text) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (windows1252Byte(text[i].unicode()) >= 0) continue;
    // The bounds test comes before the look at the next unit, so a high surrogate at the very end
    // is returned alone.
    const bool pair =
        text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
    return text.mid(i, pair ? 2 : 1);
  }
  return {};
}

QString Decode(const QByteArray& bytes, Encoding* detected) {
  auto set = [&](Encoding e) {
    if (detected) *detected = e;
  };
  const auto b = [&](int i) { return static_cast<unsigned char>(bytes[i]); };
  // The size test guards the byte reads, so empty or one-byte input falls through to Windows-1252.
  // The mark itself is left out of the result.
  if (bytes.size() >= 2 && b(0) == 0xFF && b(1) == 0xFE) {
    set(Encoding::Utf16LE);
    return utf16(bytes, 2, false);
  }
  if (bytes.size() >= 2 && b(0) == 0xFE && b(1) == 0xFF) {
    set(Encoding::Utf16BE);
    return utf16(bytes, 2, true);
  }
  if (bytes.size() >= 3 && b(0) == 0xEF && b(1) == 0xBB && b(2) == 0xBF) {
    set(Encoding::Utf8);
    return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
  }
  set(Encoding::Ansi);
  return FromWindows1252(bytes);
}

QStringList SplitLines(const QString& text) {
  QStringList lines;
  qsizetype start = 0;
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = text[i];
    if (c != u'\r' && c != u'\n') continue;
    lines.append(text.mid(start, i - start));
    // CR LF counts as one break, so its LF is stepped over here; otherwise "a\r\nb" would give an
    // empty line between "a" and "b".
    if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') ++i;
    start = i + 1;
  }
  // Text after the last break is a line too. For "a\n" `start` is 2, equal to `n`, so nothing is
  // added.
  if (start < n) lines.append(text.mid(start));
  return lines;
}

QStringList DecodeLines(const QByteArray& bytes, Encoding* detected) {
  return TTextLines(bytes, detected).ToList();
}

// Only the mark is examined here; the bytes are kept as they are and lines are made later by
// DecodeNext. Without a mark the member defaults stand: Ansi, with no bytes to skip.
TTextLines::TTextLines(QByteArray bytes, Encoding* detected) : bytes_(std::move(bytes)) {
  const auto b = [this](int i) { return static_cast<unsigned char>(bytes_[i]); };
  if (bytes_.size() >= 2 && b(0) == 0xFF && b(1) == 0xFE) {
    encoding_ = Encoding::Utf16LE;
    mark_ = 2;
  } else if (bytes_.size() >= 2 && b(0) == 0xFE && b(1) == 0xFF) {
    encoding_ = Encoding::Utf16BE;
    mark_ = 2;
  } else if (bytes_.size() >= 3 && b(0) == 0xEF && b(1) == 0xBB && b(2) == 0xBF) {
    encoding_ = Encoding::Utf8;
    mark_ = 3;
  }
  if (detected) *detected = encoding_;
}

// With no bytes behind it UnitCount is 0, and `split_` makes DecodeNext refuse at once, so the
// lines given here are all there will be.
TTextLines::TTextLines(const QStringList& lines)
    : lines_(lines.begin(), lines.end()), decoded_(lines.size()), split_(true) {}

qsizetype TTextLines::UnitCount() const {
  const qsizetype n = bytes_.size() - mark_;
  return encoding_ == Encoding::Utf16LE || encoding_ == Encoding::Utf16BE ? n / 2 : n;
}

// There is no bounds check: `i` must be at least 0 and less than UnitCount(). Positions count from
// after the mark.
char16_t TTextLines::Unit(qsizetype i) const {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes_.constData()) + mark_;
  switch (encoding_) {
    case Encoding::Utf16LE:
      return char16_t(p[2 * i + 1] << 8 | p[2 * i]);
    case Encoding::Utf16BE:
      return char16_t(p[2 * i] << 8 | p[2 * i + 1]);
    default:
      // Bytes of a UTF-8 sequence are never CR, LF or ASCII: splitting and comparing with ASCII
      // text work on the bytes.
      return char16_t(p[i]);
  }
}

// Takes the half-open range [from, to). For UTF-8 both ends must lie at line boundaries, as
// LineEnd gives them, so that no multi-byte sequence is cut.
QString TTextLines::DecodeUnits(qsizetype from, qsizetype to) const {
  const char* p = bytes_.constData() + mark_;
  switch (encoding_) {
    case Encoding::Utf16LE:
    case Encoding::Utf16BE: {
      QString s(to - from, Qt::Uninitialized);
      QChar* out = s.data();
      for (qsizetype i = from; i < to; ++i) out[i - from] = QChar(Unit(i));
      return s;
    }
    case Encoding::Utf8:
      return QString::fromUtf8(p + from, to - from);
    case Encoding::Ansi:
      return fromWindows1252(p + from, to - from);
  }
  return {};
}

// For "ab\r\ncd" from 0 this returns 2 and sets `next` to 4. Without a break both are the unit
// count. When `from` is before the end, `next` is past `from`, even for an empty line, so loops
// that step by it finish.
qsizetype TTextLines::LineEnd(qsizetype from, qsizetype* next) const {
  const qsizetype n = UnitCount();
  qsizetype i = from;
  if (encoding_ == Encoding::Ansi || encoding_ == Encoding::Utf8) {
    const char* p = bytes_.constData() + mark_;
    while (i < n && p[i] != '\r' && p[i] != '\n') ++i;
  } else {
    while (i < n && Unit(i) != u'\r' && Unit(i) != u'\n') ++i;
  }
  *next = i;
  if (i < n) *next = Unit(i) == u'\r' && i + 1 < n && Unit(i + 1) == u'\n' ? i + 2 : i + 1;
  return i;
}

// Moves `next_` one line on and returns false when no text is left. It is const because the lines
// made are a cache in mutable members, so even const reads change the object's state.
bool TTextLines::DecodeNext() const {
  if (split_ || next_ >= UnitCount()) return false;
  qsizetype after = 0;
  const qsizetype end = LineEnd(next_, &after);
  // A forgotten line is only counted, not decoded. That is possible only while the deque is empty,
  // because its entries must stay consecutive from `first_`.
  if (lines_.empty() && first_ < forgotten_) {
    ++first_;  // passed over unmade
  } else {
    lines_.push_back(DecodeUnits(next_, end));
    ++decoded_;
  }
  next_ = after;
  return true;
}

bool TTextLines::Has(qsizetype index) const {
  // Without this a negative index would skip the loop below and be reported as existing.
  if (index < 0) return false;
  while (first_ + qsizetype(lines_.size()) <= index)
    if (!DecodeNext()) return false;
  return true;
}

const QString& TTextLines::operator[](qsizetype index) const {
  static const QString kNone;
  return Has(index) && index >= first_ ? lines_[size_t(index - first_)] : kNone;
}

void TTextLines::Forget(qsizetype index) {
  // The limit only rises, so forgetting up to 3 after 7 changes nothing. An index beyond the lines
  // made so far is remembered for DecodeNext to apply.
  forgotten_ = std::max(forgotten_, index);
  // Removing from the front of a deque leaves references to the remaining lines valid.
  while (!lines_.empty() && first_ < forgotten_) {
    lines_.pop_front();
    ++first_;
  }
}

qsizetype TTextLines::ForgetUntilLineStartingWith(qsizetype index, char16_t unit) {
  Forget(index);
  // The lines made already, then the ones after them, each by its first unit only.
  while (!lines_.empty() && !lines_.front().startsWith(QChar(unit))) {
    lines_.pop_front();
    ++first_;
  }
  // If a made line is left, it is the match and `first_` is already its index. Otherwise the
  // search goes on in the undecoded text from `next_`.
  if (lines_.empty()) {
    Has(forgotten_ - 1);  // passes over the forgotten lines not made yet
    // Each round steps over one whole line and counts it in `first_`. An empty line shows its own
    // break character here, so it does not match an ordinary `unit`.
    for (qsizetype n = UnitCount(); next_ < n && Unit(next_) != unit; ++first_) {
      qsizetype after = 0;
      LineEnd(next_, &after);
      next_ = after;
    }
  }
  // The search may have gone past the limit set by Forget; raising it keeps ToList and
  // LastIndexesOf in step with the lines dropped here.
  forgotten_ = std::max(forgotten_, first_);
  return first_;
}

QString TTextLines::Last() const {
  if (split_) return lines_.empty() ? QString() : lines_.back();
  qsizetype end = UnitCount();
  if (end == 0) return {};
  // A break at the very end ends the last line; it starts no empty one.
  if (Unit(end - 1) == u'\n') {
    --end;
    // For "a\r\nb\r\n" `end` goes from 6 to 5 to 4, and the walk back below stops at 3, which
    // gives "b".
    if (end > 0 && Unit(end - 1) == u'\r') --end;
  } else if (Unit(end - 1) == u'\r') {
    --end;
  }
  qsizetype start = end;
  while (start > 0 && Unit(start - 1) != u'\r' && Unit(start - 1) != u'\n') --start;
  return DecodeUnits(start, end);
}

// Scans with its own positions and leaves `next_`, `first_` and the made lines untouched, so it
// can be called in the middle of a walk through the lines.
QList<qsizetype> TTextLines::LastIndexesOf(const QStringList& texts) const {
  QList<qsizetype> last(texts.size(), -1);
  if (split_) {
    for (qsizetype i = 0; i < qsizetype(lines_.size()); ++i)
      for (qsizetype k = 0; k < texts.size(); ++k)
        if (lines_[size_t(i)] == texts[k]) last[k] = first_ + i;
    return last;
  }
  const qsizetype n = UnitCount();
  qsizetype from = 0;
  for (qsizetype index = 0; from < n; ++index) {
    qsizetype next = 0;
    const qsizetype end = LineEnd(from, &next);
    for (qsizetype k = 0; k < texts.size() && index >= forgotten_; ++k) {
      const QString& t = texts[k];
      // The length is compared in units of the encoding, which equals the character count for
      // ASCII texts; it also keeps the loop below inside the line.
      if (t.size() != end - from) continue;
      qsizetype j = 0;
      while (j < t.size() && Unit(from + j) == t[j].unicode()) ++j;
      // Later matches overwrite earlier ones, which leaves the last index.
      if (j == t.size()) last[k] = index;
    }
    from = next;
  }
  return last;
}

QStringList TTextLines::ToList() const {
  QStringList out(lines_.begin(), lines_.end());
  if (split_) return out;
  // The rest straight into the list: nothing is kept twice.
  const qsizetype n = UnitCount();
  // The index of the line at `next_`: with `first_` 2 and three lines kept it is 5. It is needed
  // to leave out forgotten lines that were not passed over yet.
  qsizetype index = first_ + qsizetype(lines_.size());
  for (qsizetype from = next_; from < n; ++index) {
    qsizetype next = 0;
    const qsizetype end = LineEnd(from, &next);
    if (index >= forgotten_) out.append(DecodeUnits(from, end));
    from = next;
  }
  return out;
}

QByteArray EncodeLines(const QStringList& lines) {
  // One unit for the mark and two for each line's CR LF: the single line "ab" takes 1 + 2 + 2 = 5
  // units, 10 bytes.
  qsizetype units = 1;
  for (const QString& l : lines) units += l.size() + 2;
  QByteArray out;
  out.reserve(units * 2);
  auto put = [&out](char16_t u) {
    out.append(char(u & 0xFF));
    out.append(char(u >> 8));
  };
  // `put` writes the low byte first, so U+FEFF comes out as FF FE, the mark that Decode takes for
  // UTF-16LE.
  put(0xFEFF);
  for (const QString& l : lines) {
    for (QChar c : l) put(c.unicode());
    put(u'\r');
    put(u'\n');
  }
  return out;
}

QStringList ReadLines(const QString& path, Encoding* detected) {
  return DecodeLines(readWhole(path), detected);
}

TTextLines ReadTextLines(const QString& path, Encoding* detected) {
  return TTextLines(readWhole(path), detected);
}

void WriteFileAtomically(const QString& path, const QByteArray& data, TFolderSyncs* later) {
  try {
    checkedfile::Replace(path, data, -1, later);
  } catch (const EFileWriteError& e) {
    // Rethrown as the type readWhole also raises, so callers can handle reading and writing
    // failures in one catch.
    throw ETextFileError(e.what());
  }
}

void WriteLines(const QString& path, const QStringList& lines, TFolderSyncs* later) {
  WriteFileAtomically(path, EncodeLines(lines), later);
}

}  // namespace textfile
