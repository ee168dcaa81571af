// The generated pages and code, byte for byte for clean input, and escaped where a value from
// outside lands in HTML text, an attribute or a script string.
#include <gtest/gtest.h>
#include <QRegularExpression>

#include "publish/web_code/banner_rotator.h"
#include "publish/web_code/golden.h"
#include "publish/web_code/link_code.h"
#include "publish/web_code/mouse_over.h"
#include "publish/web_code/preview_page.h"
#include "publish/web_code/web_page.h"

namespace {
// Baseline input for the preview page tests. Each caller gets its own copy and changes the one
// field it is about, so a new value here also changes the golden pages. A file size of 3000 bytes
// is 2.93 KB and shows as 3KB.
TPreviewPageInput PreviewInput() {
  TPreviewPageInput in;
  in.imagePath = "/home/user/Quorvex 9/sale.gif";
  in.height = 60;
  in.width = 468;
  in.pageColor = TColor(0xFFFFD7);
  in.programDirectory = "/opt/quorvex/";
  in.publisherSite = "https://www.quorvex.example/";
  in.placeholderSite = "https://www.example.com/";
  in.fileSize = 3000;
  return in;
}

// The second banner has an empty link and a .swf address, so the generators meet both a linked
// picture and a Flash banner without a link. Callers pass the matching type list {"IMAGE",
// "FLASH"} in the same order, because the types are not part of the banner.
std::vector<TRotatorBanner> TwoBanners() {
  return {{"https://www.example.com/images/sale.gif", "https://www.example.com/sale.html", "Sale"},
          {"https://www.example.com/movies/intro.swf", "", "Intro"}};
}
}  // namespace

TEST(WebPage, EscapingAndAddresses) {
  EXPECT_EQ(webpage::HtmlText("a\"'<>&b"), "a&quot;&#39;&lt;&gt;&amp;b");
  // Code keeps what the user typed; only the 8-bit page file escapes what it cannot hold.
  EXPECT_EQ(webpage::HtmlText(QString::fromUtf16(u"caf\u00e9 \u20ac \u4e2d")),
            QString::fromUtf16(u"caf\u00e9 \u20ac \u4e2d"));
  // U+2028 ends a line in older JavaScript, which would break a string literal in two, so it has
  // to leave as an escape. The Chinese character has no such effect and stays as it is.
  EXPECT_EQ(webpage::JsString(QString::fromUtf16(u"\u4e2d\u2028")),
            QString::fromUtf16(u"\u4e2d") + "\\u2028");
  // Every "<", so neither "</script" nor "<!--" nor "<script" survives inside a string.
  EXPECT_EQ(webpage::JsString("a\\b'c\"d</script><!--<script>\n\x01"),
            "a\\\\b\\'c\\\"d\\x3C/script>\\x3C!--\\x3Cscript>\\n\\u0001");
  // Two layers, and their order matters. The script escape first gives x\'\"y, then the HTML
  // escape turns the quotes into references. A browser undoes them in reverse: it decodes the
  // attribute, and the script engine still finds a backslash before each quote.
  EXPECT_EQ(webpage::JsInAttr("x'\"y"), "x\\&#39;\\&quot;y");
  EXPECT_EQ(webpage::FileAddress("/tmp/my banner.gif"), "file:///tmp/my banner.gif");
  // The "é" exists in the page's 8-bit code page and stays, while U+4E2D does not and becomes its
  // UTF-8 bytes E4 B8 AD, percent-encoded. The space in the address above is kept as well.
  EXPECT_EQ(webpage::FileAddress(QString::fromUtf16(u"/tmp/caf\u00e9\u4e2d.gif")),
            QString::fromUtf16(u"file:///tmp/caf\u00e9%E4%B8%AD.gif"));
  EXPECT_EQ(webpage::FileAddress("/tmp/b.gif"), "file:///tmp/b.gif");
  EXPECT_EQ(webpage::SavedFromUrl("https://www.quorvex.example/"),
            "<!-- saved from url=(0028)https://www.quorvex.example/ -->");
  // TColor keeps red in its lowest byte, so 0xFFFFD7 is red D7, green FF, blue FF. HTML wants red
  // first, which gives #D7FFFF.
  EXPECT_EQ(webpage::HtmlColor(TColor(0xFFFFD7)), "#D7FFFF");
  EXPECT_EQ(webpage::FileNamePart("C:\\a\\b.gif"), "b.gif");
  EXPECT_EQ(webpage::FileNamePart("/a/b/c.gif"), "c.gif");
  EXPECT_EQ(webpage::EncodePage({"a", QString::fromUtf16(u"\u20ac")}), QByteArray("a\r\n\x80\r\n"));
  // What the code page lacks: a numeric reference in HTML, \uXXXX inside a script block.
  EXPECT_EQ(webpage::EncodePage({QString::fromUtf16(u"<p title=\"\u4e2d\">\u00e9\U0001F600</p>"),
                                 QString::fromUtf16(u"<SCRIPT>x='\u4e2d\U0001F600';"),
                                 QString::fromUtf16(u"y='\u0416';</script>\u0416")}),
            QByteArray("<p title=\"&#20013;\">\xe9&#128512;</p>\r\n"
                       "<SCRIPT>x='\\u4e2d\\ud83d\\ude00';\r\n"
                       "y='\\u0416';</script>&#1046;\r\n"));
}

TEST(WebPage, ScriptAddressesAndJoinedAddresses) {
  // Browsers drop leading control characters and spaces, remove tabs and line breaks inside the
  // scheme, and ignore case. The check has to see through the same disguises, or
  // "java\tscr\nipt:x" would pass here and still run when clicked.
  for (const QString& a :
       {QString("javascript:alert(1)"), QString("JaVaScRiPt:x"), QString("  javascript:x"),
        QString("\x01\x1f javascript:x"), QString("java\tscr\nipt:x"), QString("data:text/html,x"),
        QString("DATA:image/gif;base64,R0"), QString("vbscript:x"),
        QString::fromUtf16(u"\u00a0javascript:x")})
    EXPECT_TRUE(webpage::IsScriptAddress(a)) << a.toStdString();
  for (const QString& a :
       {QString("https://www.example.com/javascript:x"), QString("http://x/"), QString("ftp://x/"),
        QString("mailto:a@b.example"), QString("page.html"), QString("/a/b"), QString("#top"),
        QString("?javascript:x"), QString("javascript"), QString("")})
    EXPECT_FALSE(webpage::IsScriptAddress(a)) << a.toStdString();
  EXPECT_TRUE(webpage::ScriptAddressRefusal("javascript:x").contains("javascript:"));
}

// Stored code is searched for such targets the way a browser reads an attribute: quoted or not,
// with character references, and in forum tags.
TEST(ScriptAddress, FoundInStoredCode) {
  // The second field is the target as it is expected back: references decoded and leading space
  // removed, but control characters inside it kept. In "&#0000106avascript&#58;x", 106 is "j"
  // despite the zeros and 58 is the colon, giving "javascript:x". An empty string means that no
  // such target was found, which is also the answer for overlong or unfinished references.
  struct {
    QString code, found;
  } cases[] = {
      {"<a href=\" JaVaScript:alert(1)\"><img src=x></a>", "JaVaScript:alert(1)"},
      {"<A HREF='java\tscript:alert(1)'>", "java\tscript:alert(1)"},
      {QString("<a href=\"java\x01script:x\">"), QString("java\x01script:x")},
      {"<a title=a:b href=vbscript:msgbox(1)>", "vbscript:msgbox(1)"},
      {"<a href=\"&#106;ava&#x53;cript&colon;alert(1)\">", "javaScript:alert(1)"},
      {"<a href=\"&#0000106avascript&#58;x\">", "javascript:x"},
      {"<a href=\"jav&Tab;ascript:x\">", "jav\tascript:x"},
      {"[URL=data:text/html,x][IMG]https://x.example/a.gif[/IMG][/URL]", "data:text/html,x"},
      // No live link to such a target: kept.
      {"<A HREF=\"https://www.example.com/?a=1&amp;b=2\" title=\"Sale: 20% off\"><IMG SRC=\"x\" "
       "alt=\"Read about javascript: here\" border=0></a>",
       ""},
      {"<a href=\"https://www.example.com/javascript:x\">&#106;</a>", ""},
      {"[IMG]https://x.example/a.gif[/IMG]", ""},
      {"<a href=\"mailto:me@example.com\" onclick=\"return true\">", ""},
      {"&#99999999999999999999;&#x;&amp", ""},
      {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(webpage::ScriptAddressIn(c.code), c.found) << c.code.toStdString();
}

// The same input is rendered twice, so the two golden files differ just by what the image host
// links add. The "&" in the second address makes the escaping of a query string part of that
// golden file.
TEST(PreviewPage, GoldenWithAndWithoutImageHostLinks) {
  TPreviewPageInput in = PreviewInput();
  ExpectGolden("preview_page.html", previewpage::PageLines(in));
  in.host = TImageHostLinks{"https://img.host.example/i/sale.gif",
                            "https://img.host.example/done.php?l=sale.gif&x=1", 1536};
  ExpectGolden("preview_page_host.html", previewpage::PageLines(in));
}

TEST(PreviewPage, SizeRowsAndHostLinksThatCount) {
  // Sizes are divided by 1024 and ties go to the even number: 1536 is 1.5 and becomes 2, but 2560
  // is 2.5 and also becomes 2. A plain round-half-up would print 3KB for the last one.
  struct {
    std::optional<qint64> size;
    QString row;
  } cases[] = {{3000, "\t\t<td>3KB </td>"},
               {1536, "\t\t<td>2KB </td>"},
               {2560, "\t\t<td>2KB </td>"},
               {std::nullopt, ""}};
  for (const auto& c : cases) {
    TPreviewPageInput in = PreviewInput();
    in.fileSize = c.size;
    const QStringList lines = previewpage::PageLines(in);
    // For an unknown size the row is the empty string, so this line then demands that the page
    // holds no empty line at all. Adding a blank line to the page for looks would fail here.
    EXPECT_EQ(lines.contains(c.row), !c.row.isEmpty()) << c.row.toStdString();
    EXPECT_EQ(lines.filter("Size</font>").isEmpty(), c.row.isEmpty());
  }
  EXPECT_EQ(previewpage::KiloBytes(3000), 3);
  EXPECT_EQ(previewpage::KiloBytes(1536), 2);

  // The two addresses are judged differently. A done page that would run code is blanked while the
  // picture link stays usable, but a picture address that is empty or would run code makes the
  // whole set unusable. The flag in front has to be true as well.
  const TImageHostLinks links{"https://img.host.example/a.gif", "javascript:alert(1)", 10};
  EXPECT_FALSE(previewpage::UsableHostLinks(false, links));
  const auto usable = previewpage::UsableHostLinks(true, links);
  ASSERT_TRUE(usable);
  EXPECT_TRUE(usable->DonePage.isEmpty());
  EXPECT_FALSE(previewpage::UsableHostLinks(true, {"javascript:alert(1)", "", 1}));
  EXPECT_FALSE(previewpage::UsableHostLinks(true, {"", "", 1}));
}

TEST(PreviewPage, HostileFileNameStaysText) {
  TPreviewPageInput in = PreviewInput();
  // The name holds both kinds of quote, a tag with a handler, an ampersand and a text area tag, so
  // each place that prints it has something to break out with.
  in.imagePath = "/tmp/a\"'<img src=x onerror=alert(1)>&<textarea>.gif";
  const QString page = previewpage::PageLines(in).join('\n');
  EXPECT_FALSE(page.contains("<img src=x"));
  // The one text area counted is the page's own. A second one would mean that the file name had
  // become markup.
  EXPECT_EQ(page.count("<textarea"), 1);
  EXPECT_TRUE(
      page.contains("<TITLE>Quorvex Preview - a&quot;&#39;&lt;img src=x "
                    "onerror=alert(1)&gt;&amp;&lt;textarea&gt;.gif</TITLE>"));
  // In the text area the code is shown escaped once more, so the user reads the right code.
  EXPECT_TRUE(page.contains("<IMG SRC=\"a&amp;quot;&amp;#39;&amp;lt;img"));
  // Inside the file address the double quote and the angle brackets are percent-encoded first
  // (%22, %3C, %3E). The apostrophe and the ampersand are left by that step and get their HTML
  // references afterwards.
  EXPECT_TRUE(page.contains(
      "file:///tmp/a%22&#39;%3Cimg src=x onerror=alert(1)%3E&amp;%3Ctextarea%3E.gif"));
}

TEST(LinkCode, AddressTable) {
  // The last part of the file path is joined to the location with exactly one slash, whether or
  // not the location ends in one and whichever slash the path uses. With no location the bare name
  // is the address, and with no file name a location that already names a picture is used whole.
  struct {
    QString location, file, address;
  } cases[] = {
      {"https://www.example.com/images", "/home/user/pics/sale.gif",
       "https://www.example.com/images/sale.gif"},
      {"https://www.example.com/images/", "/home/user/pics/sale.gif",
       "https://www.example.com/images/sale.gif"},
      {"https://www.example.com/images", "C:\\pics\\sale.gif",
       "https://www.example.com/images/sale.gif"},
      {"", "/home/user/pics/sale.gif", "sale.gif"},
      {"https://www.example.com/images/sale.gif", "", "https://www.example.com/images/sale.gif"},
  };
  for (const auto& c : cases) {
    TLinkCodeInput in;
    in.linkTo = "https://www.example.com/";
    in.imageLocation = c.location;
    in.imageFileName = c.file;
    EXPECT_FALSE(linkcode::FileNameMissing(in));
    EXPECT_EQ(linkcode::WebAddress(in), c.address);
    const TLinkCode code = linkcode::Generate(in);
    EXPECT_EQ(code.linkCode,
              "<A HREF=\"https://www.example.com/\"><IMG SRC=\"" + c.address + "\" border=0></a>");
    EXPECT_EQ(code.imgCode, "[IMG]" + c.address + "[/IMG]");
  }
  TLinkCodeInput in;
  in.linkTo = "https://www.example.com/";
  in.imageLocation = "https://www.example.com/images";
  in.imageFileName = "/home/user/pics/sale.gif";
  in.newWindow = true;
  in.width = 468;
  in.height = 60;
  const TLinkCode code = linkcode::Generate(in);
  EXPECT_EQ(code.linkCode,
            "<A target = \"_blank\" HREF=\"https://www.example.com/\"><IMG "
            "SRC=\"https://www.example.com/images/sale.gif\" border=0 width=468 height=60 ></a>");
  EXPECT_EQ(code.localLinkCode,
            "<A target = \"_blank\" HREF=\"https://www.example.com/\"><IMG "
            "SRC=\"file:///home/user/pics/sale.gif\" border=0 width=468 height=60 ></a>");
  // This stays off for the rest of the test. The later copies of this input therefore expect code
  // without width and height, while the golden preview below uses the code generated before the
  // switch and still has them.
  in.includeSize = false;
  EXPECT_TRUE(linkcode::Generate(in).linkCode.endsWith("sale.gif\" border=0></a>"));
  ExpectGolden("link_preview.html", linkcode::PreviewPageLines(code.localLinkCode, code.linkCode));

  // With no file name the location itself must end in a picture name. A folder does not, and
  // neither does "a.GIF", while ".jpeg" is accepted.
  TLinkCodeInput blank;
  blank.imageLocation = "https://www.example.com/images";
  EXPECT_TRUE(linkcode::FileNameMissing(blank));
  blank.imageLocation = "https://www.example.com/images/a.GIF";  // the test is case-sensitive
  EXPECT_TRUE(linkcode::FileNameMissing(blank));
  blank.imageLocation = "https://www.example.com/images/a.jpeg";
  EXPECT_FALSE(linkcode::FileNameMissing(blank));

  // A target that would run code: the picture stays, without a live link.
  for (const bool newWindow : {false, true}) {
    // The space in front must not hide the scheme. The target attribute is harmless without a link
    // and stays, so the two rounds differ just in the opening tag.
    TLinkCodeInput script = in;
    script.linkTo = " javascript:alert(1)";
    script.newWindow = newWindow;
    const TLinkCode s = linkcode::Generate(script);
    EXPECT_EQ(s.linkCode, QString(newWindow ? "<A target = \"_blank\">" : "<A>") +
                              "<IMG SRC=\"https://www.example.com/images/sale.gif\" border=0></a>");
    EXPECT_FALSE(s.localLinkCode.contains("HREF"));
  }
  // Non-Latin names stay as typed in the code the user copies.
  TLinkCodeInput wide = in;
  wide.imageFileName = QString::fromUtf16(u"/home/user/\u6a2a\u5e45.gif");
  EXPECT_TRUE(linkcode::Generate(wide).linkCode.contains(
      QString::fromUtf16(u"/images/\u6a2a\u5e45.gif\"")));

  // The quote in the link would end the HREF attribute and let the script tag through, so it has
  // to come out as a reference. The file name tries the same on SRC.
  TLinkCodeInput hostile;
  hostile.linkTo = "https://x.example/\"><script>alert(1)</script>";
  hostile.imageFileName = "/tmp/a'b\".gif";
  const TLinkCode h = linkcode::Generate(hostile);
  EXPECT_FALSE(h.linkCode.contains("<script>"));
  EXPECT_TRUE(h.linkCode.contains("a&#39;b&quot;.gif"));
}

TEST(MouseOver, GoldenBlockAndPreview) {
  // The fields are the link, the normal picture, the mouse-over picture and the on-click picture.
  // A fixed image name is passed because the one the program makes is random and could not match a
  // golden file.
  const TMouseOverInput all{"https://www.example.com/", "https://www.example.com/images/b1.gif",
                            "https://www.example.com/images/b2.gif",
                            "https://www.example.com/images/b3.gif"};
  const QStringList code = mouseover::CodeLines(all, "aa123");
  ExpectGolden("mouse_over.txt", code);
  ExpectGolden("mouse_over_preview.html", mouseover::PreviewPageLines(code));

  // Only an on-click picture: preloaded as Image2, no onMouseOver.
  const QStringList click =
      mouseover::CodeLines({"https://www.example.com/", "d.gif", "", "c.gif"}, "aa000");
  // Preloaded pictures are numbered without gaps: with the mouse-over picture empty, the on-click
  // one moves up to Image2 and there is no Image3. Moving the mouse out still restores the normal
  // picture.
  EXPECT_TRUE(click.contains("Image2.src = 'c.gif';"));
  EXPECT_FALSE(click.filter("Image3").size());
  EXPECT_TRUE(click.filter("onMouseOver").isEmpty());
  EXPECT_TRUE(click.contains("onMouseOut=\"changeimage('aa000','d.gif');\""));
  EXPECT_TRUE(click.contains("onClick=\"changeimage('aa000','c.gif');\""));

  // A link that would run code is left out (the button stays); a picture address can neither open
  // a comment nor a script inside the script block.
  const QStringList script =
      mouseover::CodeLines({"javascript:x", "a<!--<script>.gif", "", ""}, "aa001");
  // The tag name stands on a line of its own and its attributes follow on others, so dropping the
  // link removes a line and leaves the opening tag whole.
  EXPECT_TRUE(script.contains("<A"));
  EXPECT_TRUE(script.filter("HREF").isEmpty());
  EXPECT_TRUE(script.contains("Image1.src = 'a\\x3C!--\\x3Cscript>.gif';"));

  // A memo without the header marker: no closing HEAD, no BODY, no heading.
  const QStringList page = mouseover::PreviewPageLines({"<p>edited</p>"});
  EXPECT_FALSE(page.contains("</HEAD>"));
  EXPECT_FALSE(page.contains("<BODY>"));
  EXPECT_EQ(page.last(), "</HTML>");

  // The name is random, so just its shape can be tested: "aa" and exactly three digits.
  const QString name = mouseover::RandomImageName();
  EXPECT_TRUE(QRegularExpression("^aa[0-9]{3}$").match(name).hasMatch()) << name.toStdString();
}

TEST(BannerRotator, GoldenCodeForEveryKindAndNumber) {
  // Three kinds times one or three rotators gives six golden files. The new window and the seconds
  // change with the kind, so those settings are covered without a file for each combination.
  for (int kind = 0; kind < 3; ++kind) {
    for (int number : {1, 3}) {
      TRotatorSettings s;
      s.kind = TRotatorKind(kind);
      s.number = number;
      s.newWindow = kind == 1;
      s.seconds = 1 + kind;
      const QStringList code = bannerrotator::CodeLines(s, TwoBanners(), {"IMAGE", "FLASH"});
      ExpectGolden(QStringLiteral("rotator_kind%1_n%2.txt").arg(kind).arg(number), code);
      const QStringList extra = bannerrotator::AdditionalCodeLines(code);
      // The first rotator's code is complete by itself, so the additional block is empty for one
      // rotator. For three it must begin and end with its markers and reach up to banner3.
      if (number == 1) {
        EXPECT_TRUE(extra.isEmpty());
      } else {
        ASSERT_FALSE(extra.isEmpty());
        EXPECT_EQ(extra.first(), bannerrotator::kAdditionalStart);
        EXPECT_EQ(extra.last(), bannerrotator::kAdditionalEnd);
        EXPECT_TRUE(extra.contains("  banner3 = new Banner('banner3');"));
      }
    }
  }
  // Everything but the kind keeps its default. The last argument is the list of addresses the test
  // page names as not found.
  TRotatorSettings s;
  s.kind = TRotatorKind::RandomTimed;
  ExpectGolden(
      "rotator_test_page.html",
      bannerrotator::TestPageLines("https://www.quorvex.example/",
                                   bannerrotator::CodeLines(s, TwoBanners(), {"IMAGE", "FLASH"}),
                                   {"https://www.example.com/movies/intro.swf"}));
}

TEST(BannerRotator, TypesNamesAndEscaping) {
  struct {
    QString address, type;
  } cases[] = {
      {"http://h/a.GiF", "IMAGE"}, {"http://h/a.jpg", "IMAGE"}, {"http://h/a.JPEG", "IMAGE"},
      {"http://h/a.bmp", "IMAGE"}, {"http://h/a.png", "IMAGE"}, {"http://h/a.Swf", "FLASH"},
      {"http://h/a.ico", "ERROR"}, {"http://h/", "ERROR"},      {"http://h.gif/a", "ERROR"}};
  for (const auto& c : cases)
    EXPECT_EQ(bannerrotator::BannerType(c.address), c.type) << c.address.toStdString();
  EXPECT_EQ(bannerrotator::ExtractUrlFileName("http://h/x/y.gif"), "y.gif");
  EXPECT_EQ(bannerrotator::ExtractUrlFileName("y.gif"), "y.gif");
  EXPECT_EQ(bannerrotator::DownloadName("http://h/x/y.gif?a=1"), "y.gif");
  // The name is cut at the last real slash and decoded afterwards, which brings
  // "../../etc/passwd.gif" back. Its slashes then become underscores and the leading dots go,
  // leaving "_.._etc_passwd.gif". Decoding must not come last, or the separators would return in a
  // name used for a file on disk.
  EXPECT_EQ(bannerrotator::DownloadName("http://h/x/..%2F..%2Fetc%2Fpasswd.gif"),
            "_.._etc_passwd.gif");
  EXPECT_EQ(bannerrotator::DownloadName("http://h/x/.."), "");
  EXPECT_EQ(bannerrotator::DownloadName("http://h/x/"), "");

  TRotatorSettings s;
  const QStringList code = bannerrotator::CodeLines(
      s, {{"http://h/a\".gif", "http://h/\"onmouseover=\"x", "</script><b>'\"&"}}, {"IMAGE"});
  const QString add = code.filter(".add(").value(0);
  // The values look like the place markers of QString::arg. Filling them in one call after another
  // would replace "%1" inside the address by the next value, so they must pass through unchanged.
  const QString percent =
      bannerrotator::CodeLines(s, {{"http://h/a%3C%1%2.gif", "%3", "%4"}}, {"IMAGE"})
          .filter(".add(")
          .value(0);
  EXPECT_EQ(percent,
            "  banner1.add(\"IMAGE\", \"http://h/a%3C%1%2.gif\", 5,60,468, \"%4\", \"%3\");");
  // The text comes before the link in the call, the reverse of their order in the banner. Writing
  // "<" as a reference keeps "</script>" in the text from ending the script block, and the quote
  // references keep the string closed.
  EXPECT_EQ(
      add,
      "  banner1.add(\"IMAGE\", \"http://h/a&quot;.gif\", 5,60,468, "
      "\"&lt;/script&gt;&lt;b&gt;&#39;&quot;&amp;\", \"http://h/&quot;onmouseover=&quot;x\");");
  // A link that would run code is left out: the banner shows without one.
  EXPECT_EQ(bannerrotator::CodeLines(s, {{"http://h/a.gif", "\tVBScript:x", "A"}}, {"IMAGE"})
                .filter(".add(")
                .value(0),
            "  banner1.add(\"IMAGE\", \"http://h/a.gif\", 5,60,468, \"A\", \"\");");
}
