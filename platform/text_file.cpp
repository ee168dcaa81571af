// Wide text file reading and writing.
#include "platform/text_file.h"

#include <QFile>
#include <array>

#include "platform/checked_file.h"

namespace textfile {
namespace {
// 0x80..0x9F of Windows-1252; the five unassigned bytes map to the same code point, as the
// system's own conversion does.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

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
}  // namespace

QString FromWindows1252(const QByteArray& bytes) {
  QString s(bytes.size(), Qt::Uninitialized);
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    s[i] = QChar(c >= 0x80 && c < 0xA0 ? kHigh[c - 0x80] : char16_t(c));
  }
  return s;
}

QByteArray ToWindows1252(const QString& text) {
  QByteArray out(text.size(), Qt::Uninitialized);
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t u = text[i].unicode();
    char c = '?';
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
      c = char(u);
    } else {
      for (std::size_t k = 0; k < kHigh.size(); ++k)
        if (kHigh[k] == u) c = char(0x80 + k);
    }
    out[i] = c;
  }
  return out;
}

QString Decode(const QByteArray& bytes, Encoding* detected) {
  auto set = [&](Encoding e) {
    if (detected) *detected = e;
  };
  const auto b = [&](int i) { return static_cast<unsigned char>(bytes[i]); };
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
    if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') ++i;
    start = i + 1;
  }
  if (start < n) lines.append(text.mid(start));
  return lines;
}

QStringList DecodeLines(const QByteArray& bytes, Encoding* detected) {
  return SplitLines(Decode(bytes, detected));
}

QByteArray EncodeLines(const QStringList& lines) {
  qsizetype units = 1;
  for (const QString& l : lines) units += l.size() + 2;
  QByteArray out;
  out.reserve(units * 2);
  auto put = [&out](char16_t u) {
    out.append(char(u & 0xFF));
    out.append(char(u >> 8));
  };
  put(0xFEFF);
  for (const QString& l : lines) {
    for (QChar c : l) put(c.unicode());
    put(u'\r');
    put(u'\n');
  }
  return out;
}

QStringList ReadLines(const QString& path, Encoding* detected) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly))
    throw ETextFileError(
        QStringLiteral("Cannot open file \"%1\". %2").arg(path, f.errorString()).toStdString());
  if (f.size() > kMaxTextFileBytes)
    throw ETextFileError(QStringLiteral("The file \"%1\" is too large.").arg(path).toStdString());
  const QByteArray bytes = f.read(kMaxTextFileBytes + 1);
  if (bytes.size() > kMaxTextFileBytes)
    throw ETextFileError(QStringLiteral("The file \"%1\" is too large.").arg(path).toStdString());
  return DecodeLines(bytes, detected);
}

void WriteFileAtomically(const QString& path, const QByteArray& data) {
  try {
    checkedfile::Replace(path, data);
  } catch (const EFileWriteError& e) {
    throw ETextFileError(e.what());
  }
}

void WriteLines(const QString& path, const QStringList& lines) {
  WriteFileAtomically(path, EncodeLines(lines));
}

}  // namespace textfile
