// Escaping and page files of the generated web code.
#include "publish/web_code/web_page.h"

#include <QUrl>
#include <algorithm>

#include "platform/text_file.h"

namespace webpage {
namespace {
// True when the code page holds the character, so it reaches the page as typed.
bool InCodePage(QChar c) {
  // ASCII must be answered before the test below, which reads "?" as "not held" and would
  // otherwise refuse a real question mark.
  if (c.unicode() < 0x80) return true;
  // Half of a surrogate pair is no character by itself; the callers deal with the pair.
  if (c.isSurrogate()) return false;
  return textfile::ToWindows1252(QString(c)) != "?";
}

// Reads the input once and writes to a new string, so the "&" of an entity just added is not
// escaped again. Text that already holds entities is escaped once more: "&lt;" becomes "&amp;lt;".
QString Entities(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (const QChar c : text) {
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
        out += c;
    }
  }
  return out;
}

// The dots count toward the length: at 60, a text of 61 characters becomes 57 and three dots. The
// length must be at least 3.
QString Elided(const QString& text, qsizetype length) {
  return text.size() <= length ? text : text.left(length - 3) + QStringLiteral("...");
}

QString JsEscape(char16_t unit) { return QStringLiteral("\\u%1").arg(unit, 4, 16, QChar(u'0')); }

// One line's characters that the code page lacks, as escapes fit for where they stand; `script`
// follows script blocks across lines.
QString EscapeForCodePage(const QString& line, bool& script) {
  QString out;
  out.reserve(line.size());
  for (qsizetype i = 0; i < line.size(); ++i) {
    const QChar c = line.at(i);
    // The state changes in mid-line, so a block opened and closed on one line is followed too.
    // Values passed through JsString hold no "<" and cannot switch it.
    if (c == u'<') {
      const QStringView rest = QStringView(line).mid(i);
      if (!script && rest.startsWith(u"<script", Qt::CaseInsensitive))
        script = true;
      else if (script && rest.startsWith(u"</script", Qt::CaseInsensitive))
        script = false;
    }
    if (InCodePage(c)) {
      out += c;
    } else if (script) {
      // A browser does not decode character references inside a script. Each half of a surrogate
      // pair gets its own escape, and the script engine joins the two again.
      out += JsEscape(c.unicode());
    } else if (c.isHighSurrogate() && i + 1 < line.size() && line.at(i + 1).isLowSurrogate()) {
      // One reference has to name the whole code point, so the pair is combined and the low half
      // skipped.
      out += QStringLiteral("&#%1;").arg(QChar::surrogateToUcs4(c, line.at(i + 1)));
      ++i;
    } else {
      out += QStringLiteral("&#%1;").arg(c.unicode());
    }
  }
  return out;
}

// The character references a browser decodes in an attribute value, so that
// "&#106;avascript&colon;" is read as the scheme it spells. Unknown names stay as written.
QString DecodeReferences(QStringView s) {
  // These names matter for spotting a scheme: one yields the colon that ends it, the others blanks
  // that IsScriptAddress drops.
  static constexpr struct {
    const char16_t* name;
    char16_t c;
  } kNamed[] = {{u"colon", u':'}, {u"tab", u'\t'}, {u"newline", u'\n'}};
  QString out;
  for (qsizetype i = 0; i < s.size(); ++i) {
    if (s[i] != u'&') {
      out += s[i];
      continue;
    }
    qsizetype j = i + 1;
    char32_t code = 0;
    bool found = false;
    if (j < s.size() && s[j] == u'#') {
      ++j;
      const bool hex = j < s.size() && (s[j] == u'x' || s[j] == u'X');
      if (hex) ++j;
      const qsizetype start = j;
      for (; j < s.size(); ++j) {
        const char16_t u = s[j].unicode();
        int digit = -1;
        if (u >= u'0' && u <= u'9') digit = u - u'0';
        if (hex && u >= u'a' && u <= u'f') digit = u - u'a' + 10;
        if (hex && u >= u'A' && u <= u'F') digit = u - u'A' + 10;
        if (digit < 0) break;
        // The cap keeps a long run of digits from overflowing, and a capped value stays capped.
        // For "&#106;" the code grows 1, 10, 106, which is "j".
        code = std::min<char32_t>(code * (hex ? 16 : 10) + char32_t(digit), 0x110000);
      }
      // "&#" or "&#x" without a digit is no reference, so the "&" is copied and reading goes on
      // with the next character.
      found = j > start;
    } else {
      for (const auto& n : kNamed) {
        const QStringView name(n.name);
        if (s.mid(j).startsWith(name, Qt::CaseInsensitive)) {
          code = n.c;
          j += name.size();
          found = true;
          break;
        }
      }
    }
    if (!found) {
      out += s[i];
      continue;
    }
    if (j < s.size() && s[j] == u';') ++j;
    // Zero, surrogates and values beyond Unicode become the replacement character, as in a
    // browser.
    if (code == 0 || code >= 0x110000 || (code >= 0xD800 && code <= 0xDFFF))
      out += QChar(0xFFFD);
    else
      out += QString::fromUcs4(&code, 1);
    // j is the first unread character and the loop adds one: after "&#106;" at position 0, j is 6
    // and i becomes 5.
    i = j - 1;
  }
  return out;
}
}  // namespace

QString HtmlText(const QString& text) { return Entities(text); }
QString HtmlAttr(const QString& text) { return Entities(text); }

QString JsString(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (const QChar c : text) {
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
        out += u"\\x3C";
        break;
      default:
        // Line and paragraph separators end a string in older script engines.
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c.unicode() == 0x2028 ||
            c.unicode() == 0x2029)
          out += JsEscape(c.unicode());
        else
          out += c;
    }
  }
  return out;
}

// The browser decodes the attribute before it runs the script, so the escapes go on in the
// opposite order: "it's" becomes "it\'s", then "it\&#39;s".
QString JsInAttr(const QString& text) { return HtmlAttr(JsString(text)); }
// Here the script reads its string first and the HTML is parsed afterwards, so the attribute
// escape is the inner one. Swapping the two orders breaks values with quotes.
QString JsHtmlAttr(const QString& text) { return JsString(HtmlAttr(text)); }

// The result is an address, not yet markup, so a page must still pass it through HtmlAttr, as
// PageLines does.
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
      // A surrogate pair is encoded as one character, since its halves have no UTF-8 form of their
      // own. U+0416 becomes "%D0%96".
      const qsizetype n = c.isHighSurrogate() && i + 1 < pretty.size() ? 2 : 1;
      out += QString::fromLatin1(QUrl::toPercentEncoding(pretty.mid(i, n)));
      i += n - 1;
    }
  }
  return out;
}

// An address of 32 characters gives "(0032)". It is inserted last, so a "%1" or "%2" inside it is
// not taken for a place marker.
QString SavedFromUrl(const QString& address) {
  return QStringLiteral("<!-- saved from url=(%1)%2 -->")
      .arg(address.size(), 4, 10, QChar(u'0'))
      .arg(address);
}

QString HtmlColor(TColor color) {
  return QStringLiteral("#%1%2%3")
      .arg(color.red(), 2, 16, QChar(u'0'))
      .arg(color.green(), 2, 16, QChar(u'0'))
      .arg(color.blue(), 2, 16, QChar(u'0'))
      .toUpper();
}

// With no separator cut stays -1 and the whole text is returned; a path ending in a separator
// gives an empty name.
QString FileNamePart(const QString& path) {
  qsizetype cut = -1;
  for (QChar d : {QChar(u'/'), QChar(u'\\'), QChar(u':')}) cut = std::max(cut, path.lastIndexOf(d));
  return path.mid(cut + 1);
}

// Only what stands before the first colon counts, so "page.html?x=javascript:" is no match, while
// a scheme broken by a tab or line break is. An address without a colon is relative and passes.
bool IsScriptAddress(const QString& address) {
  const qsizetype colon = address.indexOf(u':');
  if (colon < 0) return false;
  QString scheme;
  for (const QChar c : QStringView(address).left(colon))
    if (c.unicode() > 0x20 && c.unicode() != 0x7F && !c.isSpace()) scheme += c.toLower();
  return scheme == u"javascript" || scheme == u"data" || scheme == u"vbscript";
}

QString ScriptAddressIn(const QString& code) {
  // Whatever lies between the characters that open or close an attribute value, a tag or a forum
  // tag may be a link target; blanks are no cut, as they can hide inside a scheme.
  static const QString kCuts = QStringLiteral("\"'`=<>[]");
  qsizetype start = 0;
  // Runs one step past the end so that the last piece is tested although no cut follows it.
  // Cutting comes before decoding, so a quote written as a reference does not split a piece.
  for (qsizetype i = 0; i <= code.size(); ++i) {
    if (i < code.size() && !kCuts.contains(code[i])) continue;
    const QString piece = DecodeReferences(QStringView(code).mid(start, i - start));
    if (IsScriptAddress(piece)) return piece.trimmed();
    start = i + 1;
  }
  return {};
}

// Simplifying turns line breaks into single spaces, and the limit of 60 keeps a long address from
// filling the message.
QString ScriptAddressRefusal(const QString& address) {
  return QStringLiteral(
             "The link target \"%1\" was left out of the code: an address that starts with "
             "javascript:, data: or vbscript: runs code instead of opening a page. Enter an "
             "http, https, ftp or mailto address or a page of your site.")
      .arg(Elided(address.simplified(), 60));
}

QByteArray EncodePage(const QStringList& lines) {
  QByteArray out;
  // Kept outside the loop, so a script block opened on one line still counts as open on the next.
  bool script = false;
  for (const QString& line : lines) {
    out += textfile::ToWindows1252(EscapeForCodePage(line, script));
    out += "\r\n";
  }
  return out;
}

// Encoding is finished before the write starts. A failure passes through to the caller;
// webcode::PreviewPage is one that reports it.
void WritePage(const QString& path, const QStringList& lines) {
  textfile::WriteFileAtomically(path, EncodePage(lines));
}

}  // namespace webpage
