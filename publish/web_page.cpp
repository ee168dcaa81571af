// Escaping and page files of the generated web code.
#include "publish/web_page.h"

#include <QUrl>

#include "platform/text_file.h"

namespace webpage {
namespace {
// True when the code page holds the character, so it reaches the page as typed.
bool InCodePage(QChar c) {
  // A real question mark must be accepted here, because the last test takes "?" as the sign of a
  // failed conversion.
  if (c.unicode() < 0x80) return true;
  // Half a surrogate pair is no character by itself; callers deal with the pair.
  if (c.isSurrogate()) return false;
  return textfile::ToWindows1252(QString(c)) != "?";
}

QString Entities(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (int i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    switch (c.unicode()) {
      case '&':
        out += u"&amp;";
        break;
      case '<':
        out += u"&lt;";
        break;
      case '>':
        out += u"&gt;";
        break;
      case '"':
        out += u"&quot;";
        break;
      case '\'':
        out += u"&#39;";
        break;
      default:
        if (InCodePage(c)) {
          out += c;
        } else if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
          // Both halves make one reference: D83D DE00 gives &#128512;. The extra step keeps the
          // low half from being written again.
          out += QStringLiteral("&#%1;").arg(QChar::surrogateToUcs4(c, text.at(i + 1)));
          ++i;
        } else {
          // An unpaired surrogate also ends here, under its own number.
          out += QStringLiteral("&#%1;").arg(c.unicode());
        }
    }
  }
  return out;
}
}  // namespace

QString HtmlText(const QString& text) { return Entities(text); }
QString HtmlAttr(const QString& text) { return Entities(text); }

QString JsString(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (int i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    switch (c.unicode()) {
      case '\\':
        out += u"\\\\";
        break;
      case '\'':
        out += u"\\'";
        break;
      case '"':
        out += u"\\\"";
        break;
      case '\n':
        out += u"\\n";
        break;
      case '\r':
        out += u"\\r";
        break;
      case '<':
        // Only the backslash is added now; the slash follows on the next pass. "</script>" becomes
        // "<\/script>", which JavaScript reads back unchanged.
        out += (i + 1 < text.size() && text.at(i + 1) == u'/') ? u"<\\" : u"<";
        break;
      default:
        if (InCodePage(c) && c.unicode() >= 0x20)
          out += c;
        else
          out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QChar(u'0'));
    }
  }
  return out;
}

// The browser decodes the attribute before running the script, so entities are the outer layer:
// it's becomes it\&#39;s.
QString JsInAttr(const QString& text) { return HtmlAttr(JsString(text)); }
// Here the script string is decoded first, so the entities survive until the written HTML is
// parsed.
QString JsHtmlAttr(const QString& text) { return JsString(HtmlAttr(text)); }

QString FileAddress(const QString& path) {
  if (path.isEmpty()) return QString();
  // Readable where the page's code page can hold the characters, percent-encoded elsewhere.
  const QString pretty = QUrl::fromLocalFile(path).toString();
  QString out;
  for (qsizetype i = 0; i < pretty.size(); ++i) {
    const QChar c = pretty.at(i);
    if (InCodePage(c)) {
      out += c;
    } else {
      // A pair is encoded in one go, since UTF-8 needs both halves.
      const qsizetype n = c.isHighSurrogate() && i + 1 < pretty.size() ? 2 : 1;
      out += QString::fromLatin1(QUrl::toPercentEncoding(pretty.mid(i, n)));
      i += n - 1;
    }
  }
  return out;
}

QString SavedFromUrl(const QString& address) {
  // The address is filled in last, so a percent sequence inside it is not taken for a placeholder.
  // Lengths above 9999 simply take more digits.
  return QStringLiteral("<!-- saved from url=(%1)%2 -->")
      .arg(address.size(), 4, 10, QChar(u'0'))
      .arg(address);
}

QString HtmlColor(TColor color) {
  // Each part is padded to two digits: 255, 128, 0 gives #FF8000.
  return QStringLiteral("#%1%2%3")
      .arg(color.red(), 2, 16, QChar(u'0'))
      .arg(color.green(), 2, 16, QChar(u'0'))
      .arg(color.blue(), 2, 16, QChar(u'0'))
      .toUpper();
}

QString FileNamePart(const QString& path) {
  // Without a separator, -1 makes the whole text the name; a trailing separator leaves it empty.
  qsizetype cut = -1;
  for (QChar d : {QChar(u'/'), QChar(u'\\'), QChar(u':')}) cut = std::max(cut, path.lastIndexOf(d));
  return path.mid(cut + 1);
}

QByteArray EncodePage(const QStringList& lines) {
  QByteArray out;
  for (const QString& line : lines) {
    // Characters outside the code page would turn into "?" here, so values must be escaped
    // beforehand.
    out += textfile::ToWindows1252(line);
    out += "\r\n";
  }
  return out;
}

void WritePage(const QString& path, const QStringList& lines) {
  textfile::WriteFileAtomically(path, EncodePage(lines));
}

}  // namespace webpage
