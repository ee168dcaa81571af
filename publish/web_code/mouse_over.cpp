// Mouse-over code and its test page.
#include "publish/web_code/mouse_over.h"

#include <QDateTime>
#include <QRandomGenerator>

#include "publish/web_code/web_page.h"

namespace mouseover {

QString RandomImageName() {
  // Seeded from the clock in milliseconds, so calls within the same millisecond return the same
  // name. The result is "aa" and three digits, such as "aa407", one of 1000 possible names.
  QRandomGenerator random{quint32(QDateTime::currentMSecsSinceEpoch())};
  QString name = QStringLiteral("aa");
  for (int i = 0; i < 3; ++i) name += QChar(u'0' + int(random.bounded(10)));
  return name;
}

// Writes a header part with the script and a body part with the button. The name n is put into the
// handlers and the picture tag without escaping or quotes around the attribute, so it must be
// plain letters and digits, as RandomImageName returns. An empty mouse-over or on-click address
// leaves out that picture's lines in both parts.
QStringList CodeLines(const TMouseOverInput& in, const QString& n) {
  using webpage::HtmlAttr;
  using webpage::JsInAttr;
  using webpage::JsString;
  const bool over = !in.overImage.isEmpty();
  const bool click = !in.clickImage.isEmpty();
  QStringList l;
  // Addresses in the script block need only JsString. The handlers further down sit inside
  // double-quoted attributes and use JsInAttr, which has to suit both the script string and the
  // attribute around it.
  l << QStringLiteral("<!-- Add this code to the <HEAD> </HEAD> section. -->") << QString()
    << QStringLiteral("<script LANGUAGE=\"JavaScript\">") << QString()
    << QStringLiteral("Image1 = new Image();")
    << QStringLiteral("Image1.src = '") + JsString(in.defaultImage) + QStringLiteral("';");
  if (over)
    l << QStringLiteral("Image2 = new Image();")
      << QStringLiteral("Image2.src = '") + JsString(in.overImage) + QStringLiteral("';");
  if (click) {
    // The preloaded pictures are numbered without a gap, so the on-click picture is Image3 after a
    // mouse-over picture and Image2 without one. The handlers pass addresses, not these variables,
    // so the numbering does not affect them.
    const QString slot = over ? QStringLiteral("Image3") : QStringLiteral("Image2");
    l << slot + QStringLiteral(" = new Image();")
      << slot + QStringLiteral(".src = '") + JsString(in.clickImage) + QStringLiteral("';");
  }
  // The end-of-header marker must remain a line of its own, because PreviewPageLines compares
  // whole lines with it. The link tag begun at the end of this block stays open so that the
  // handlers below become its attributes.
  l << QString() << QStringLiteral("function changeimage(imagenum,newfilename)")
    << QStringLiteral("{") << QStringLiteral("   document.images[imagenum].src=newfilename;")
    << QStringLiteral("}") << QString() << QStringLiteral("</script>") << QString() << kEndOfHeader
    << QString() << QString()
    << QStringLiteral("<!-- Add this code to the <BODY> </BODY> section. -->")
    << QString()
    // A target that would run code is left out; the button still changes its picture.
    << (webpage::IsScriptAddress(in.link)
            ? QStringLiteral("<A")
            : QStringLiteral("<A HREF=\"") + HtmlAttr(in.link) + QStringLiteral("\""));
  if (over)
    l << QStringLiteral("onMouseOver=\"changeimage('") + n + QStringLiteral("','") +
             JsInAttr(in.overImage) + QStringLiteral("');\"");
  // Written even without a mouse-over picture, since it also brings back the default picture after
  // a click has changed it.
  l << QStringLiteral("onMouseOut=\"changeimage('") + n + QStringLiteral("','") +
           JsInAttr(in.defaultImage) + QStringLiteral("');\"");
  if (click)
    l << QStringLiteral("onClick=\"changeimage('") + n + QStringLiteral("','") +
             JsInAttr(in.clickImage) + QStringLiteral("');\"");
  // The leading bracket closes the link tag opened before the handlers, so this line has to come
  // after them.
  l << QStringLiteral("><IMG src=\"") + HtmlAttr(in.defaultImage) + QStringLiteral("\" name=") + n +
           QStringLiteral(" border=\"0\"></A>")
    << QString() << QStringLiteral("<!-- End of body section -->");
  return l;
}

QStringList PreviewPageLines(const QStringList& code) {
  QStringList l;
  l << QStringLiteral("<HTML>") << QStringLiteral("<!-- saved from url=(0014)about:internet -->")
    << QStringLiteral("<HEAD>");
  for (const QString& line : code) {
    l << line;
    // The code holds both parts in one list, and this line is where the page changes from head to
    // body. Without it the heading and the start of the body would not be written.
    if (line == kEndOfHeader)
      l << QStringLiteral("</HEAD>") << QStringLiteral("<BODY>") << QStringLiteral("<BR>")
        << QStringLiteral("<H2>Quorvex - Mouse-Over Test</H2>")
        << QStringLiteral(
               "The buttons should appear below. You can click on the buttons to test make sure "
               "the links work properly and that the mouse-over is working correctly. ")
        << QStringLiteral(
               "If you see a red 'X' instead of your buttons, make sure that you have copied the "
               "images to your web server and they are spelled correctly. If the links do not "
               "work properly, make sure that the 'http://' is in included in the link.")
        << QStringLiteral("<HR>") << QStringLiteral("<BR>");
  }
  l << QStringLiteral("</BODY>") << QStringLiteral("</HTML>");
  return l;
}
}  // namespace mouseover
