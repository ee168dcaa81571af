// Banner rotator code, test page and download check.
#include "publish/web_code/banner_rotator.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include "platform/http.h"
#include "publish/web_code/web_page.h"

namespace bannerrotator {
namespace {
// Builds the HTML and JavaScript of a rotating banner as a list of lines, and derives from it a
// test page and the shorter block for further rotators on the same page. CodeLines does the main
// work, taking the type words that BannerType gives for each address. AdditionalCodeLines and
// TestPageLines then cut its result by position, at the last three lines and after the first
// eleven, so the layout of CodeLines is a contract between the three. DownloadName and
// DownloadUrlToFile turn a banner address into a local file name and fetch it.
const QString kCodebase = QStringLiteral(
    "https://fpdownload.flashplayer.example/pub/shockwave/cabs/flash/swflash.cab#version=6,0,0,0");
const QString kPluginsPage = QStringLiteral("https://get.flashplayer.example/go/getflashplayer");

// Only the part after the last slash is searched, so a dot in a folder name does not count:
// "v1.2/banner" has no extension. Upper case makes "ad.gif" give ".GIF", the form BannerType
// compares with. A query is not cut off here: "ad.gif?v=2" gives ".GIF?V=2".
QString Extension(const QString& address) {
  const QString last = ExtractUrlFileName(address);
  const qsizetype dot = last.lastIndexOf(u'.');
  return dot < 0 ? QString() : last.mid(dot).toUpper();
}
}  // namespace

// The three words are compared literally by the generated script, so FLASH and IMAGE must match
// the tests in its toString. ERROR matches neither test there, and such a banner gets an empty
// span.
QString BannerType(const QString& address) {
  const QString ext = Extension(address);
  if (ext == u".SWF") return QStringLiteral("FLASH");
  for (const char* image : {".GIF", ".JPG", ".JPEG", ".BMP", ".PNG"})
    if (ext == QLatin1String(image)) return QStringLiteral("IMAGE");
  return QStringLiteral("ERROR");
}

// An address without a slash is returned whole, and one ending in a slash gives an empty name.
QString ExtractUrlFileName(const QString& address) {
  const qsizetype slash = address.lastIndexOf(u'/');
  return slash < 0 ? address : address.mid(slash + 1);
}

QString DownloadName(const QString& address) {
  QString name = ExtractUrlFileName(address);
  // The query and fragment are cut before decoding, because a decoded %3F or %23 is part of the
  // name and must not be taken for a separator. For example, "ads/my%20ad.gif?x=1" becomes
  // "my%20ad.gif", then "my ad.gif", and finally "my_ad.gif".
  name = name.section(u'?', 0, 0).section(u'#', 0, 0);
  name = QUrl::fromPercentEncoding(name.toUtf8());
  // Filtering comes after decoding so that encoded separators are caught too: "%2E%2E%2Fx.gif"
  // decodes to "../x.gif", turns into ".._x.gif" and loses its leading dots to become "_x.gif".
  // Letters and digits of any script are kept.
  QString safe;
  for (QChar c : name)
    safe += (c.isLetterOrNumber() || c == u'.' || c == u'-' || c == u'_') ? c : QChar(u'_');
  while (safe.startsWith(u'.')) safe.remove(0, 1);
  // A name made only of dots has nothing left by now and gives a null string, which a caller has
  // to treat as no usable name.
  if (safe.isEmpty() || safe.count(u'.') == safe.size()) return QString();
  // A name longer than 120 characters loses its end, which can include the extension.
  return safe.left(120);
}

bool DownloadUrlToFile(THttpClient& client, const QString& address, const QString& file) {
  // Strict parsing makes a malformed address invalid instead of repairing it. These tests all come
  // before the request, so a wrong scheme, a missing host, an empty file name or a folder as the
  // target returns false without any network access.
  const QUrl url(address, QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || (scheme != u"http" && scheme != u"https") || url.host().isEmpty())
    return false;
  if (file.isEmpty() || QFileInfo(file).isDir()) return false;
  return client.download(address, file).ok;
}

QStringList CodeLines(const TRotatorSettings& s, const std::vector<TRotatorBanner>& banners,
                      const QStringList& types) {
  // Three kinds of rotation share one script. RandomOnce shows a banner and stops, while
  // RandomTimed and Sequential call themselves again by timer; only Sequential goes through the
  // banners in order.
  const bool once = s.kind == TRotatorKind::RandomOnce;
  const bool sequential = s.kind == TRotatorKind::Sequential;
  const QString target = s.newWindow ? QStringLiteral("     str = str + 'target=\"_blank\"';")
                                     : QStringLiteral("     str = str + 'target=\"_self\"';");
  // The number becomes part of the script variable's name, as in banner2, which keeps several
  // rotators on one page apart.
  const QString n = QString::number(s.number);
  QStringList l;
  // TestPageLines puts the first eleven lines of the result into the page head. This block is ten
  // lines of style and two empty ones, so adding or removing a line here means changing that count
  // as well.
  l << QStringLiteral("<!-- Style for Quorvex - Banner Rotator put in <HEAD> section -->")
    << QStringLiteral("<style type=\"text/css\">") << QStringLiteral(".m_banner_hide{")
    << QStringLiteral("\tdisplay:none;") << QStringLiteral("}") << QStringLiteral(".m_banner_show{")
    << QStringLiteral("\tdisplay:block;") << QStringLiteral("}") << QStringLiteral("</style>")
    << QStringLiteral("<!-- End Style for Quorvex - Banner Rotator put in <HEAD> section -->")
    << QString() << QString();
  l << QStringLiteral("<script language=\"javascript\">")
    << QStringLiteral("// Script for Banner Rotator by Quorvex - put in <BODY> section of HTML")
    << QString();
  // obj keeps the variable's own name as text; the span ids and the timer are built from it. The
  // start value of currentBanner marks that nothing was shown yet: -1 when counting up, null for
  // the random kinds.
  l << QStringLiteral("// Banner Object") << QStringLiteral("function Banner(objName)")
    << QStringLiteral("   {") << QStringLiteral("   this.obj = objName;")
    << QStringLiteral("   this.aNodes = [];")
    << (sequential ? QStringLiteral("   this.currentBanner = -1;")
                   : QStringLiteral("   this.currentBanner = null;"))
    << QStringLiteral("   };") << QString();
  // Each node is named after the rotator and its index, so the first two banners of banner1 are
  // banner1_0 and banner1_1. Those names become the element ids that changeBanner looks up.
  l << QStringLiteral("// Add Banner")
    << QStringLiteral(
           "Banner.prototype.add = function(BannerType, BannerLocation, BannerLength, H, W, "
           "AltText, URL) {")
    << QStringLiteral(
           "\tthis.aNodes[this.aNodes.length] = new Node(this.obj +\"_\"+ this.aNodes.length, "
           "BannerType, BannerLocation, BannerLength, H, W, AltText, URL);")
    << QStringLiteral("    };") << QString();
  l << QStringLiteral("// Create Banner")
    << QStringLiteral(
           "function Node(Name, BannerType, BannerLocation, BannerLength, H, W, AltText, URL) {")
    << QStringLiteral(" this.Name = Name;") << QStringLiteral(" this.BannerType = BannerType;")
    << QStringLiteral(" this.BannerLocation= BannerLocation;")
    << QStringLiteral(" this.BannerLength = BannerLength;") << QStringLiteral(" this.H = H")
    << QStringLiteral(" this.W = W;") << QStringLiteral(" this.AltText = AltText;")
    << QStringLiteral(" this.URL = URL;") << QStringLiteral("};") << QString();
  // document.write turns the rotator object into text, and JavaScript calls this toString to do
  // so. Every banner is written into the page at once, hidden by its class; rotating later only
  // swaps classes.
  l << QStringLiteral("// Creates the HTML and places it on webpage")
    << QStringLiteral("Banner.prototype.toString = function() {")
    << QStringLiteral(" var str = \"\"")
    << QStringLiteral(" for (var iCtr=0; iCtr < this.aNodes.length; iCtr++){")
    << QStringLiteral("   str = str + '<span name=\"'+this.aNodes[iCtr].Name+'\" '")
    << QStringLiteral("   str = str + 'id=\"'+this.aNodes[iCtr].Name+'\" ';")
    << QStringLiteral("   str = str + 'class=\"m_banner_hide\" ';")
    << QStringLiteral("   str = str + 'align=\"center\" ';")
    << QStringLiteral("   str = str + 'valign=\"top\" >\\n';");
  // The anchor is opened only for a banner with a link. The same condition is tested again where
  // it is closed, and the two must stay alike or the tags no longer pair up.
  l << QStringLiteral("   if (this.aNodes[iCtr].URL != \"\"){")
    << QStringLiteral("     str = str + '<a href=\"'+this.aNodes[iCtr].URL+'\" ';") << target
    << QStringLiteral("     str = str + '>';") << QStringLiteral(" \t}") << QString();
  // Several script statements here have no semicolon and depend on JavaScript ending them at the
  // line break, so these entries have to remain separate lines.
  l << QStringLiteral("   if ( this.aNodes[iCtr].BannerType == \"FLASH\" ){")
    << QStringLiteral("     str = str + '<OBJECT '")
    << QStringLiteral("     str = str + 'classid=\"clsid:D27CDB6E-AE6D-11cf-96B8-444553540000\" '")
    << QStringLiteral("     str = str + 'codebase=\"") + kCodebase + QStringLiteral("\" '")
    << QStringLiteral("     str = str + 'HEIGHT=\"'+this.aNodes[iCtr].H+'\" ';")
    << QStringLiteral("     str = str + 'WIDTH=\"'+this.aNodes[iCtr].W+'\"';");
  if (!once) l << target;
  // The "bnr_" prefix keeps the object's id different from that of the span around it, which
  // already uses the plain name and is the one changeBanner must find.
  l << QStringLiteral("     str = str + 'id=\"bnr_'+this.aNodes[iCtr].Name+'\" '")
    << QStringLiteral("     str = str + 'ALIGN=\"\" '")
    << QStringLiteral("     str = str + 'VIEWASTEXT>'")
    << QStringLiteral(
           "     str = str + '<PARAM NAME=movie VALUE=\"'+ this.aNodes[iCtr].BannerLocation + "
           "'\">'")
    << QStringLiteral("     str = str + '<PARAM NAME=quality VALUE=high>'")
    << QStringLiteral("     str = str + '<PARAM NAME=bgcolor VALUE=#FFFCDA>'");
  // The EMBED inside the OBJECT is for browsers that do not use the ActiveX class named above. It
  // repeats the address and size, so a change to one belongs in the other too.
  l << QStringLiteral("     str = str + '<EMBED ';")
    << QStringLiteral("     str = str + 'src=\"'+this.aNodes[iCtr].BannerLocation+'\" '")
    << QStringLiteral("     str = str + 'quality=high '")
    << QStringLiteral("     str = str + 'HEIGHT=\"'+this.aNodes[iCtr].H+'\" ';")
    << QStringLiteral("     str = str + 'WIDTH=\"'+this.aNodes[iCtr].W+'\"';")
    << QStringLiteral("     str = str + 'NAME=\"bnr_'+this.aNodes[iCtr].Name+'\" '")
    << QStringLiteral("     str = str + 'ALIGN=\"center\" '")
    << QStringLiteral("     str = str + 'TYPE=\"application/x-shockwave-flash\" '")
    << QStringLiteral("     str = str + 'PLUGINSPAGE=\"") + kPluginsPage + QStringLiteral("\">'")
    << QStringLiteral("     str = str + '</EMBED>'")
    << QStringLiteral("     str = str + '</OBJECT>'");
  l << QStringLiteral("   }else if ( this.aNodes[iCtr].BannerType == \"IMAGE\" ){")
    << QStringLiteral("     str = str + '<img src=\"'+this.aNodes[iCtr].BannerLocation+'\" ';")
    << QStringLiteral("     str = str + 'border=\"0\" ';")
    << QStringLiteral("     str = str + 'height=\"'+this.aNodes[iCtr].H+'\" ';")
    << QStringLiteral("     str = str + 'width=\"'+this.aNodes[iCtr].W+'\"';")
    << QStringLiteral("     str = str + 'alt=\"'+this.aNodes[iCtr].AltText+'\">';")
    << QStringLiteral("}") << QString();
  l << QStringLiteral("   if (this.aNodes[iCtr].URL != \"\"){")
    << QStringLiteral("   \tstr = str + '</a>';") << QStringLiteral("   }") << QString()
    << QStringLiteral("   str += '</span>';") << QStringLiteral("   }")
    << QStringLiteral("   return str;") << QStringLiteral("};");
  l << QStringLiteral("// Start the Banner Rotator")
    << QStringLiteral("Banner.prototype.start = function()") << QStringLiteral("{")
    << QStringLiteral("  this.changeBanner();")
    << QStringLiteral("  var thisBannerObj = this.obj;");
  // The timer gets its call as text, such as "banner1.start()", which the browser evaluates in
  // global scope; that is why obj must equal the name of the global variable. BannerLength is in
  // seconds, so 5 gives a delay of 5000 ms. RandomOnce gets no timer, and its banner stays until
  // the page is loaded again.
  if (s.kind == TRotatorKind::RandomTimed)
    l << QStringLiteral(
        "  setTimeout(thisBannerObj+\".start()\", this.aNodes[this.currentBanner].BannerLength * "
        "1000);");
  else if (sequential)
    l << QStringLiteral(
        "  setTimeout(thisBannerObj+\".start()\", this.aNodes[this.currentBanner].BannerLength  "
        "* 1000);");
  l << QStringLiteral("}");
  l << QStringLiteral("// Swap Banners")
    << QStringLiteral("Banner.prototype.changeBanner = function()") << QStringLiteral("{");
  // Both branches leave oldBanner as the one to hide and currentBanner as the one to show, which
  // the shared lines after them use. In sequence with three banners, the first call turns -1 into
  // 0, later calls give 1 and 2, and the next reaches 3, which is not below the length and goes
  // back to 0.
  if (sequential)
    l << QStringLiteral("  var oldBanner=this.currentBanner;")
      << QStringLiteral("  if (this.currentBanner == -1)")
      << QStringLiteral("     { this.currentBanner=0; ") << QStringLiteral("      oldBanner=0; }")
      << QStringLiteral("  else { this.currentBanner=this.currentBanner +1; }")
      << QStringLiteral("  if (this.currentBanner >= this.aNodes.length)")
      << QStringLiteral("    this.currentBanner=0;");
  else
    l << QStringLiteral("  if (this.currentBanner == null)")
      << QStringLiteral(
             "    this.currentBanner= "
             "this.currentBanner=Math.round((this.aNodes.length-1)*Math.random());")
      << QString() << QStringLiteral("  var oldBanner=this.currentBanner;") << QString()
      << QStringLiteral("  do{")
      << QStringLiteral("    this.currentBanner=Math.floor((this.aNodes.length)*Math.random())")
      << QStringLiteral("    }") << QStringLiteral("    while(this.currentBanner==oldBanner)");
  // On the first call nothing is visible yet, so the old banner is hidden only if its class says
  // it is shown. Hiding comes before showing, which also keeps the result right when both indexes
  // are the same, as in the first sequential call.
  l << QStringLiteral(
           "\tif "
           "(document.getElementById(this.aNodes[oldBanner].Name).className=='m_banner_show')")
    << QStringLiteral("\t{")
    << QStringLiteral(
           "\tdocument.getElementById(this.aNodes[oldBanner].Name).className = "
           "\"m_banner_hide\";")
    << QStringLiteral("\t}")
    << QStringLiteral(
           "\tdocument.getElementById(this.aNodes[this.currentBanner].Name).className = "
           "\"m_banner_show\";")
    << QStringLiteral("    }") << QStringLiteral("</script>");
  // From the second rotator on, the part that differs is enclosed in markers, so that
  // AdditionalCodeLines can find it. The style and the class script before it need to be on the
  // page only once.
  if (s.number > 1)
    l << kAdditionalStart
      << QStringLiteral(
             "<!-- Place between the first banner and the two line endcode for iefix.js -->");
  // The variable and the text handed to Banner must be the same name, because the timer calls the
  // object through that text.
  l << QStringLiteral("<script language=\"javascript\">")
    << QStringLiteral("//<!--Banner Rotator-->")
    << QStringLiteral("  banner") + n + QStringLiteral(" = new Banner('banner") + n +
           QStringLiteral("');");
  // The script writes the address, alt text and link into HTML attributes: each is escaped for
  // the attribute first, then for the string that carries it.
  for (size_t i = 0; i < banners.size(); ++i) {
    // The values follow the parameter order of the script's add: type, address, seconds, height,
    // width, alternative text, link. With 5 seconds, height 60 and width 468 the middle reads
    // 5,60,468. All banners share these three settings. A type missing from the list becomes an
    // empty string, which the script draws as an empty span; an empty link makes it leave out the
    // anchor.
    const TRotatorBanner& b = banners[i];
    // A link that would run code is left out: the banner shows without a link.
    const QString link = webpage::IsScriptAddress(b.link) ? QString() : b.link;
    // Built by joining: an address may hold "%1" and the like, which arg() would replace.
    l << QStringLiteral("  banner") + n + QStringLiteral(".add(\"") + types.value(qsizetype(i)) +
             QStringLiteral("\", \"") + webpage::JsHtmlAttr(b.address) + QStringLiteral("\", ") +
             QString::number(s.seconds) + u',' + QString::number(s.height) + u',' +
             QString::number(s.width) + QStringLiteral(", \"") + webpage::JsHtmlAttr(b.altText) +
             QStringLiteral("\", \"") + webpage::JsHtmlAttr(link) + QStringLiteral("\");");
  }
  // Writing has to come before starting, as start looks up the spans by id and they exist only
  // once document.write has put them into the page.
  l << QStringLiteral("  document.write(banner") + n + QStringLiteral(");")
    << QStringLiteral("  banner") + n + QStringLiteral(".start();") << QStringLiteral("</script>");
  if (s.number > 1) l << kAdditionalEnd;
  // These must remain the last three lines: AdditionalCodeLines drops exactly that many from the
  // end, since the iefix.js script is needed once per page.
  l << QStringLiteral(
           "<!-- The following line is only needed once in the html after the last </OBJECT> -->")
    << QStringLiteral("<script type=\"text/javascript\" src=\"iefix.js\"></script>")
    << QStringLiteral("<!-- End Quorvex Rotation-->");
  return l;
}

// Returns the marked block alone, or an empty list when the code has no start marker, as for
// rotator number 1. For rotator 2 with two banners, 14 lines follow from the marker on; without
// the last three, 11 remain, ending with the closing marker.
QStringList AdditionalCodeLines(const QStringList& code) {
  const qsizetype start = code.indexOf(kAdditionalStart);
  if (start < 0) return {};
  QStringList rest = code.mid(start);
  if (rest.size() > 3) rest.resize(rest.size() - 3);
  return rest;
}

QStringList TestPageLines(const QString& publisherSite, const QStringList& code,
                          const QStringList& failed) {
  QStringList l;
  l << QStringLiteral("<HTML>") << QStringLiteral("<HEAD>") << webpage::SavedFromUrl(publisherSite);
  l << code.mid(0, 11);
  l << QStringLiteral("</HEAD>") << QStringLiteral("<BODY>") << QStringLiteral("<BR>")
    << QStringLiteral("<H2>Quorvex - Banner Rotator Test</H2>")
    << QStringLiteral(
           "The banners and images should appear below. You can click on the banners to test "
           "make sure the links work properly. ")
    << QStringLiteral(
           "If you see nothing between the two lines instead of your banners, make sure that "
           "you have copied the images to your web server and they are spelled correctly. If "
           "the links do not work properly, make sure that the 'http://' is in included in the "
           "link.")
    << QStringLiteral("<HR>") << QStringLiteral("<BR>");
  l << code.mid(11);
  l << QStringLiteral("<BR>") << QStringLiteral("<HR>") << QStringLiteral("<BR>");
  // The list of files not found is added only when there are some. Their addresses are the user's
  // text, so each is escaped before it is placed in the page.
  if (!failed.isEmpty()) {
    l << QStringLiteral("<BR>")
      << QStringLiteral(
             "The following files could not be found - make sure that the files have been "
             "copied to your website and check the spelling of the file name and website.")
      << QStringLiteral("<BR>") << QStringLiteral("<BR>");
    for (const QString& address : failed) l << webpage::HtmlText(address) + QStringLiteral("<BR>");
    l << QStringLiteral("<HR>") << QStringLiteral("<BR>");
  }
  l << QStringLiteral("</BODY>") << QStringLiteral("</HTML>");
  return l;
}
}  // namespace bannerrotator
