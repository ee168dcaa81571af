// Link code and its preview page.
#include "publish/web_code/link_code.h"

#include "publish/web_code/web_page.h"

namespace linkcode {
namespace {
// Builds one link around one picture; Generate calls it for the web address and again for the
// local file. Link and address pass through HtmlAttr because both end up inside double-quoted
// attributes.
QString Tag(const TLinkCodeInput& in, const QString& address) {
  QString tag = in.newWindow ? QStringLiteral("<A target = \"_blank\"") : QStringLiteral("<A");
  // A target that would run code is left out: the picture stays, without a live link.
  if (!webpage::IsScriptAddress(in.linkTo))
    tag += QStringLiteral(" HREF=\"") + webpage::HtmlAttr(in.linkTo) + u'"';
  tag += QStringLiteral("><IMG SRC=\"") + webpage::HtmlAttr(address);
  // A zero side means the picture's size is not known, and writing it would make the browser draw
  // the picture with no extent, so both sides are left out together. With 468 and 60 the tag gets
  // width=468 height=60. Either branch also supplies the quote that closes the picture's address.
  if (in.includeSize && in.width != 0 && in.height != 0)
    tag += QStringLiteral("\" border=0 width=%1 height=%2 ></a>").arg(in.width).arg(in.height);
  else
    tag += QStringLiteral("\" border=0></a>");
  return tag;
}
}  // namespace

bool FileNameMissing(const TLinkCodeInput& in) {
  // A file name settles the matter by itself; the location is searched only when the name is
  // empty. With no name, "pics/a.gif" is accepted and "pics/" is reported as missing. The search
  // is case-sensitive and finds the text anywhere in the location.
  const QString& loc = in.imageLocation;
  return in.imageFileName.isEmpty() && !loc.contains(u".gif") && !loc.contains(u".jpeg") &&
         !loc.contains(u".jpg");
}

QString WebAddress(const TLinkCodeInput& in) {
  const QString& loc = in.imageLocation;
  const QString file = webpage::FileNamePart(in.imageFileName);
  if (loc.isEmpty()) return file;
  // A slash is added only between a location and a name: "img" and "a.gif" give "img/a.gif", and
  // "img/" gives the same. With an empty name the location may already be the whole picture
  // address, so it is returned without a slash at its end.
  if (!loc.endsWith(u'/') && !in.imageFileName.isEmpty()) return loc + u'/' + file;
  return loc + file;
}

TLinkCode Generate(const TLinkCodeInput& in) {
  TLinkCode code;
  const QString address = WebAddress(in);
  code.linkCode = Tag(in, address);
  // Only the picture's address differs here; link, window and size are the same as in the web
  // version, so the preview page compares like with like.
  code.localLinkCode = Tag(in, webpage::FileAddress(in.imageFileName));
  // Forum code is not HTML: the address goes in as typed, without line breaks or brackets that
  // would end the tag early.
  QString forum = address;
  // For example, "a[1].gif" becomes "a%5B1%5D.gif". Only the copy is changed, and the link code
  // above keeps the address it was given.
  forum.remove(u'\r')
      .remove(u'\n')
      .replace(u'[', QStringLiteral("%5B"))
      .replace(u']', QStringLiteral("%5D"));
  code.imgCode = QStringLiteral("[IMG]") + forum + QStringLiteral("[/IMG]");
  return code;
}

QStringList PreviewPageLines(const QString& localLinkCode, const QString& linkCode) {
  QStringList l;
  // The second line is the mark Internet Explorer looks for in saved pages; 0014 is the length of
  // "about:internet". Both link codes are inserted as live markup without further escaping, so
  // they must already be escaped, as Tag does it.
  l << QStringLiteral("<HTML>") << QStringLiteral("<!-- saved from url=(0014)about:internet -->")
    << QStringLiteral("<HEAD>") << QStringLiteral("</HEAD>") << QStringLiteral("<BODY>")
    << QStringLiteral("<CENTER><H2>Quorvex - Add Hyperlink Preview</H2></CENTER>")
    << QStringLiteral("<BR>") << QStringLiteral("<HR>") << QStringLiteral("<BR>")
    << QStringLiteral("<B>Local Image</B><BR>")
    << QStringLiteral("Here's the preview of the image on your local computer.")
    << QStringLiteral("<BR>") << QStringLiteral("<BR>") << localLinkCode << QStringLiteral("<BR>")
    << QStringLiteral("<BR>")
    << QStringLiteral(
           "If you see a red (x) instead of your image, the most likely explanations are that "
           "the local directory cannot be found (or was not entered) or the filename is "
           "incorrect.")
    << QStringLiteral("<BR>") << QStringLiteral("<HR>") << QStringLiteral("<BR>")
    << QStringLiteral("<B>Web Server Image</B>") << QStringLiteral("<BR>")
    << QStringLiteral("Here's the preview of the image on your web server.")
    << QStringLiteral("<BR>") << QStringLiteral("<BR>") << linkCode << QStringLiteral("<BR>")
    << QStringLiteral("<BR>")
    << QStringLiteral(
           "If you see a red (x) instead of your image, the most likely explanation is that the "
           "file has not been copied to your web server yet. If you have just created the "
           "image, you will see a red (x) until the image is moved to your web server.")
    << QStringLiteral("<BR>") << QStringLiteral("<HR>") << QStringLiteral("</BODY>")
    << QStringLiteral("</HTML>");
  return l;
}
}  // namespace linkcode
