// The preview page lines.
#include "publish/web_code/preview_page.h"

#include <QUrl>
#include <cmath>

#include "publish/web_code/web_page.h"

namespace previewpage {
namespace {
// Strict parsing refuses an address that QUrl's tolerant mode would repair. The scheme and a
// non-empty host are both required, so "HTTP" in capitals passes, while an ftp address, a bare
// "page.html" and an empty string all fail.
bool IsWebLink(const QString& address) {
  const QUrl url(address, QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  return url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

// A value that is an attribute in the code and the code is shown in a text area: the code is
// escaped for the attribute, then for the text area, so the user sees the right code.
QString ShownAttr(const QString& value) { return webpage::HtmlText(webpage::HtmlAttr(value)); }
}  // namespace

// Without a web image link the whole set is dropped, and callers then treat the picture as a local
// one. Fields other than DonePage, Filesize among them, are copied unchecked.
std::optional<TImageHostLinks> UsableHostLinks(bool uploadAfterSave, const TImageHostLinks& links) {
  if (!uploadAfterSave || !IsWebLink(links.ImageLink)) return std::nullopt;
  TImageHostLinks usable = links;
  // A bad done page costs only itself: the empty string is what LinkBlockLines tests before it
  // writes the additional codes.
  if (!IsWebLink(usable.DonePage)) usable.DonePage.clear();
  return usable;
}

// Relies on the default rounding mode of the floating-point unit: 2560 bytes are 2.5 and give 2,
// 3584 bytes are 3.5 and give 4.
qint64 KiloBytes(qint64 bytes) { return qint64(std::nearbyint(double(bytes) / 1024.0)); }

QStringList LinkBlockLines(const TPreviewPageInput& in) {
  QStringList l;
  // Without a host the code carries only the file name, "work/ad.gif" becoming "ad.gif", which
  // fits the note in PageLines that the banner lies in the main directory of the user's server.
  const QString picture = in.host ? in.host->ImageLink : webpage::FileNamePart(in.imagePath);
  // The tags go in raw because a text area shows markup as text and decodes only character
  // references. The values are therefore escaped twice: "a&b" is written as "a&amp;amp;b", the
  // browser shows "a&amp;b", and that is correct once pasted into an attribute.
  l << QStringLiteral("<p align=\"center\"><textarea rows=\"5\" name=\"S1\" cols=\"92\">")
    << QStringLiteral("<A HREF=\"") + ShownAttr(in.placeholderSite) +
           QStringLiteral("\"><IMG SRC=\"") + ShownAttr(picture) +
           QStringLiteral("\" border=0></A></p>")
    << QStringLiteral("</textarea></p>");
  // This link is live in the preview page and not shown as code, so one escape is enough, once for
  // the attribute and once for the visible text.
  if (in.host && !in.host->DonePage.isEmpty()) {
    const QString& done = in.host->DonePage;
    l << QStringLiteral(
             "<p align=\"center\"><font face=\"Verdana\">Additional HTML Codes from ImageShack: "
             "</font></p>")
      << QStringLiteral("<p align=\"center\"><font face=\"Verdana\"><A HREF=\"") +
             webpage::HtmlAttr(done) + QStringLiteral("\">") + webpage::HtmlText(done) +
             QStringLiteral("</a></font></p>");
  }
  return l;
}

// Builds the page top to bottom in one list, and the order of the lines is the page layout. Every
// value from outside is escaped where it lands; paths go through FileAddress first, so that the
// browser opens them as local files.
QStringList PageLines(const TPreviewPageInput& in) {
  const QString name = webpage::HtmlText(webpage::FileNamePart(in.imagePath));
  // Zero stands for "not known" and drops the size row below. With a host its figure wins even
  // when fileSize is set, and a host figure of zero does not fall back to fileSize.
  qint64 size = 0;
  if (in.host)
    size = in.host->Filesize;
  else if (in.fileSize)
    size = *in.fileSize;

  QStringList l;
  // The "saved from url" comment is the mark by which Internet Explorer places a local page in the
  // zone of the named address. Further down, the heading picture's name is appended straight to
  // programDirectory, so that path has to bring its own trailing "/".
  l << QStringLiteral("<HTML>") << QStringLiteral("<HEAD>")
    << webpage::SavedFromUrl(in.publisherSite)
    << QStringLiteral("<TITLE>Quorvex Preview - ") + name + QStringLiteral("</TITLE>")
    << QStringLiteral("</HEAD>")
    << QStringLiteral("<BODY bgcolor=\"") + webpage::HtmlColor(in.pageColor) + QStringLiteral("\">")
    << QStringLiteral("<br>") << QStringLiteral("<h1 align=\"center\">")
    << QStringLiteral("<IMG SRC=\"") +
           webpage::HtmlAttr(webpage::FileAddress(in.programDirectory + kHeadingPicture)) +
           QStringLiteral("\" border=0></a>")
    << QStringLiteral("<br>") << QStringLiteral("<br>") << QStringLiteral("<hr color=\"#000000\">")
    << QStringLiteral("<br>") << QStringLiteral("<p align=\"center\">")
    << QStringLiteral("<IMG SRC=\"") + webpage::HtmlAttr(webpage::FileAddress(in.imagePath)) +
           QStringLiteral("\" border=0></a>")
    << QStringLiteral("</p><br>") << QStringLiteral("<div align=\"center\">")
    << QStringLiteral(
           "<table border=\"1\" width=\"432\" height=\"154\" bgcolor=\"#FFFFFF\" "
           "bordercolor=\"#000000\" cellpadding=\"7\" style=\"border-collapse: collapse\">")
    << QStringLiteral("    <tr>      <td valign=\"top\">")
    << QStringLiteral(
           "<p align=\"center\"><font face=\"Verdana\"><b>File Information</b></font></p>")
    << QStringLiteral(
           "  <table border=\"0\" width=\"100%\" style=\"font-family: Verdana; font-size: "
           "10pt\">")
    << QStringLiteral(
           "\t<tr><td align=\"right\" width=\"187\">File Name</font></td>\t<td>&nbsp;</td>")
    << QStringLiteral("\t\t<td>") + name + QStringLiteral("</td>")
    << QStringLiteral("\t</tr>\t<tr>")
    << QStringLiteral("\t\t<td align=\"right\" width=\"187\">Height</font></td><td>&nbsp;</td>")
    << QStringLiteral("\t\t<td>") + QString::number(in.height) + QStringLiteral("</td>")
    << QStringLiteral("\t</tr>\t<tr>")
    << QStringLiteral("\t\t<td align=\"right\" width=\"187\">Width</font></td>\t\t<td>&nbsp;</td>")
    << QStringLiteral("\t\t<td>") + QString::number(in.width) + QStringLiteral("</td>")
    << QStringLiteral("\t</tr>\t<tr>");
  // Only the cells are optional. Their row was already opened by the last line above and is closed
  // below in either case, so the two parts must be changed together.
  if (size > 0)
    l << QStringLiteral("\t\t<td align=\"right\" width=\"187\">Size</font></td>\t\t<td>&nbsp;</td>")
      << QStringLiteral("\t\t<td>") + QString::number(KiloBytes(size)) + QStringLiteral("KB </td>");
  // Ends the file information table and opens the second one, whose cell is to hold the link code.
  l << QStringLiteral("\t</tr>") << QStringLiteral("</table><br>") << QStringLiteral("</tr>")
    << QStringLiteral("</div>") << QStringLiteral("</table>") << QStringLiteral("<br><br>")
    << QStringLiteral("<div align=\"center\">")
    << QStringLiteral(
           "  <table border=\"1\" width=\"432\" height=\"154\" color=\"#FFFFFF\" "
           "bgcolor=\"#FFFFFF\" bordercolor=\"#000000\" cellpadding=\"7\" "
           "style=\"border-collapse: collapse\">")
    << QStringLiteral("    <tr><td valign=\"top\">")
    << QStringLiteral("<p align=\"center\"><font face=\"Verdana\"><b>HTML</b></font></p>");
  // Has to come here, between the "HTML" caption and the closing tags, for the text area to stand
  // inside the second table.
  l << LinkBlockLines(in);
  // With a host the code already holds the full picture address, so the advice to copy the banner
  // would be wrong. The placeholder site is escaped once here, as it is plain visible text.
  if (!in.host)
    l << QStringLiteral(
             "<p align=\"left\"><font face=\"Verdana\" size=\"1\">* This HTML assumes that the "
             "banner is copied to your web server and placed in the main directory. Replace ") +
             webpage::HtmlText(in.placeholderSite) +
             QStringLiteral(" with the address of the page the banner should open.")
      << QStringLiteral(
             " For more HTML options, click on the Create HTML Link Code on the Save "
             "tab.</font></p></tr>");
  // "quality.html" is joined without a separator, so publisherSite must end in "/".
  l << QStringLiteral("</div>") << QStringLiteral("</table>") << QStringLiteral("\t</div>")
    << QStringLiteral("<p align=\"left\">&nbsp;</p>")
    << QStringLiteral(
           "<p align=\"center\"><font face=\"Verdana\" size= \"2\" color=\"#000000\"><a "
           "href=\"") +
           webpage::HtmlAttr(in.publisherSite + QStringLiteral("quality.html")) +
           QStringLiteral("\">How to improve image quality.</a></font></p>")
    << QStringLiteral("<hr color=\"#000000\">")
    << QStringLiteral(
           "<p align=\"center\"><font face=\"Verdana\" size=\"1\">Made with Quorvex - banner "
           "design studio</font></p>")
    << QStringLiteral("<p align=\"left\">&nbsp;</p>") << QStringLiteral("</BODY>")
    << QStringLiteral("</HTML>");
  return l;
}
}  // namespace previewpage
