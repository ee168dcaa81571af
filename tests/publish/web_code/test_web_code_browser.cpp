// The generated pages in a real browser (headless Chromium): the preview page shows the banner
// at its size, the mouse-over changes the picture, the rotator shows one banner at a time and
// changes it, and hostile file names and alt texts run no script and show as typed. A picture
// address that opens a comment and a script leaves the button in place; link targets that would
// run code are never live links (typed or from a project file), every other target stays as
// typed; non-Latin names arrive as typed from the 8-bit pages.
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMap>
#include <QRegularExpression>
#include <QUrl>

#include "editor/project/project_text.h"
#include "publish/web_code/banner_rotator.h"
#include "publish/web_code/frm_add_html.h"
#include "publish/web_code/link_code.h"
#include "publish/web_code/mouse_over.h"
#include "publish/web_code/preview_page.h"
#include "publish/web_code/web_page.h"
#include "support/test_support.h"

namespace {
// Typed by a user into a file name, an alt text or an address.
const QString kHostile = QStringLiteral("q\"'<>&");
const QString kScript = QStringLiteral("</script><script>top.pwned=1</script>");
// Picture addresses as typed: one that opens a comment and a script inside the script block,
// and one with non-Latin letters that the 8-bit page file cannot hold as they are.
const QString kCommentOpener = QStringLiteral("#<!--<script>");
const QString kNonLatin =
    QString::fromUtf16(u"https://www.example.com/\u56fe\u7247/caf\u00e9 \u0416.gif");
// Link targets that stay as typed, and ones that would run code, in every disguise.
const QStringList kSafeTargets = {"https://www.example.com/a?b=1&c=2",
                                  "http://www.example.com/",
                                  "ftp://ftp.example.com/x.gif",
                                  "mailto:me@example.com",
                                  "page.html",
                                  "../shop/index.html",
                                  "/abs/page.html",
                                  "#top"};
const QStringList kScriptTargets = {"javascript:top.pwned=1",
                                    "  JaVaScRiPt:top.pwned=1",
                                    QStringLiteral("\tjava\nscript:top.pwned=1"),
                                    QStringLiteral("\x01javascript:top.pwned=1"),
                                    "data:text/html,<script>top.pwned=1</script>",
                                    "VBScript:top.pwned=1"};

QString chromium() {
  for (const char* name : {"chromium", "chromium-browser"})
    if (testsupport::haveTool(name)) return QString::fromLatin1(name);
  return {};
}

bool makeGif(const QString& path, int w, int h, const char* color) {
  return testsupport::run("convert",
                          {QStringLiteral("-size"), QStringLiteral("%1x%2").arg(w).arg(h),
                           QStringLiteral("xc:") + color, QStringLiteral("GIF:") + path}) == 0;
}

// The pages and the harness that loads each in a frame, acts on it and reports key=value lines.
class BrowserPages : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const QString browser = chromium();
    if (browser.isEmpty()) {
      failure_ = "chromium is not installed (scripts/setup installs it)";
      return;
    }
    // Left in the output folder for a reviewer to open.
    const QString dir = testsupport::outputDir() + "/web_code_pages/";
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    const QString profile = testsupport::scratchDir() + "/profile";
    const QString banner = dir + "banner.gif";
    const QString hostileBanner = dir + kHostile + ".gif";
    for (auto [path, color] : {std::pair{banner, "red"},
                               {hostileBanner, "blue"},
                               {dir + "green.gif", "green"},
                               {dir + "over.gif", "yellow"}})
      if (!makeGif(path, 468, 60, color)) {
        failure_ = "ImageMagick could not make the test banners";
        return;
      }
    TPreviewPageInput in;
    in.imagePath = banner;
    in.height = 60;
    in.width = 468;
    in.programDirectory = QStringLiteral(QUORVEX_SOURCE_DIR "/assets/");
    in.publisherSite = "https://www.quorvex.example/";
    in.placeholderSite = "https://www.example.com/";
    in.fileSize = QFileInfo(banner).size();
    webpage::WritePage(dir + "preview.html", previewpage::PageLines(in));
    in.imagePath = hostileBanner;
    webpage::WritePage(dir + "preview_hostile.html", previewpage::PageLines(in));

    const QString red = webpage::FileAddress(banner);
    const QString over = webpage::FileAddress(dir + "over.gif");
    hostileAddress_ = "x');top.pwned=1;('" + kHostile + kScript + ".gif";
    webpage::WritePage(dir + "mouseover.html",
                       mouseover::PreviewPageLines(mouseover::CodeLines(
                           {"https://www.example.com/", red, over, hostileAddress_}, "aa123")));

    TRotatorSettings s;
    s.kind = TRotatorKind::RandomTimed;
    s.seconds = 1;
    const std::vector<TRotatorBanner> banners = {
        {red, "https://www.example.com/", "Red"},
        {webpage::FileAddress(dir + "green.gif"), "", kHostile + kScript},
        {webpage::FileAddress(hostileBanner), "https://www.example.com/?a=1&b='2'", "Blue"}};
    webpage::WritePage(dir + "rotator.html",
                       bannerrotator::TestPageLines(
                           "https://www.quorvex.example/",
                           bannerrotator::CodeLines(s, banners, {"IMAGE", "IMAGE", "IMAGE"}),
                           {kHostile + kScript}));
    QFile::copy(QStringLiteral(QUORVEX_SOURCE_DIR "/assets/iefix.js"), dir + "iefix.js");

    // The mouse-over button whose pictures hold a comment-and-script opener and non-Latin text.
    webpage::WritePage(
        dir + "mouseover_comment.html",
        mouseover::PreviewPageLines(mouseover::CodeLines(
            {"javascript:top.pwned=1", red, over + kCommentOpener, kNonLatin}, "aa456")));
    // Link code for every target, typed into the window, and a hostile project file's section.
    QStringList links = {"<HTML>", "<BODY>"};
    for (const QString& target : kSafeTargets + kScriptTargets) {
      TLinkCodeInput in;
      in.linkTo = target;
      in.imageLocation = QUrl::fromLocalFile(dir).toString() + QString::fromUtf16(u"\u56fe\u7247/");
      in.imageFileName = banner;
      links << "<div class=\"case\">" + linkcode::Generate(in).linkCode + "</div>";
    }
    links << "</BODY>"
          << "</HTML>";
    webpage::WritePage(dir + "links.html", links);
    {
      TfrmAddHTMLCode window;
      QvdHtmlCode fields;
      fields.linkTo = " javascript:top.pwned=1";
      fields.imageLocation = QUrl::fromLocalFile(dir).toString();
      fields.imageFileName = banner;
      fields.includeSize = true;
      fields.linkCode =
          "<A HREF=\"javascript:top.pwned=1\" onmouseover=\"top.pwned=1\"><IMG SRC=\"x\" "
          "border=0 width=468 height=60 ></a><script>top.pwned=1</script>";
      fields.imgCode = "[IMG]x[/IMG]";
      window.SetFields(fields);
      webpage::WritePage(dir + "linkcode_project.html",
                         linkcode::PreviewPageLines(window.LocalLinkCode, window.suiEdit4->text()));
    }
    TRotatorSettings once;
    webpage::WritePage(dir + "rotator_links.html",
                       bannerrotator::TestPageLines(
                           "https://www.quorvex.example/",
                           bannerrotator::CodeLines(once,
                                                    {{red, "javascript:top.pwned=1", "Red"},
                                                     {webpage::FileAddress(dir + "green.gif"),
                                                      "mailto:me@example.com", "Green"}},
                                                    {"IMAGE", "IMAGE"}),
                           {}));

    QFile harness(dir + "harness.html");
    QFile source(QStringLiteral(QUORVEX_SOURCE_DIR "/tests/publish/data/browser_harness.html"));
    if (!source.open(QIODevice::ReadOnly) || !harness.open(QIODevice::WriteOnly)) {
      failure_ = "the harness page could not be written";
      return;
    }
    QByteArray page = source.readAll();
    page.replace("@HOSTILE@", QUrl::toPercentEncoding(kHostile + kScript));
    page.replace("@HOSTILENAME@", QUrl::toPercentEncoding(kHostile + ".gif"));
    page.replace("@HOSTILEADDRESS@", QUrl::toPercentEncoding(hostileAddress_));
    page.replace("@COMMENTADDRESS@", QUrl::toPercentEncoding(over + kCommentOpener));
    page.replace("@NONLATIN@", QUrl::toPercentEncoding(kNonLatin));
    harness.write(page);
    harness.close();

    QByteArray out, err;
    const int rc = testsupport::run(
        browser,
        {"--headless", "--no-sandbox", "--disable-gpu", "--allow-file-access-from-files",
         "--user-data-dir=" + profile, "--virtual-time-budget=8000", "--dump-dom",
         QUrl::fromLocalFile(dir + "harness.html").toString()},
        &out, &err);
    const QRegularExpression result("<pre id=\"result\">(.*?)</pre>",
                                    QRegularExpression::DotMatchesEverythingOption);
    const auto match = result.match(QString::fromUtf8(out));
    if (rc != 0 || !match.hasMatch()) {
      failure_ = "chromium did not run the harness (exit " + std::to_string(rc) +
                 "): " + err.right(400).toStdString();
      return;
    }
    for (const QString& line : match.captured(1).split('\n', Qt::SkipEmptyParts)) {
      const qsizetype eq = line.indexOf('=');
      if (eq > 0) results_[line.left(eq)] = QUrl::fromPercentEncoding(line.mid(eq + 1).toUtf8());
    }
  }

  void SetUp() override {
    if (!failure_.empty()) FAIL() << failure_;
  }
  static QString r(const char* key) { return results_.value(QString::fromLatin1(key), "<none>"); }

  static inline std::string failure_;
  static inline QMap<QString, QString> results_;
  static inline QString hostileAddress_;
};
}  // namespace

// One test, so one browser run serves every check (ctest runs each test in its own process).
TEST_F(BrowserPages, GeneratedPagesWorkAndOutsideValuesStayText) {
  {
    SCOPED_TRACE("preview page shows the banner at its size");
    EXPECT_EQ(r("preview.loaded"), "true");
    EXPECT_EQ(r("preview.banner"), "468x60 shown 468x60");
    EXPECT_EQ(r("preview.heading"), "400x60");
    EXPECT_EQ(r("preview.title"), "Quorvex Preview - banner.gif");
    EXPECT_EQ(r("preview.bgcolor"), "rgb(215, 255, 255)");
  }
  {
    SCOPED_TRACE("a hostile file name shows as typed");
    EXPECT_EQ(r("hostile.banner"), "468x60 shown 468x60");
    EXPECT_EQ(r("hostile.title"), "Quorvex Preview - " + kHostile + ".gif");
    EXPECT_EQ(r("hostile.name"), "true");
    EXPECT_EQ(r("hostile.textarea"), "true");
  }
  {
    SCOPED_TRACE("mouse-over changes the picture");
    EXPECT_EQ(r("mouse.before"), "banner.gif");
    EXPECT_EQ(r("mouse.over"), "over.gif");
    EXPECT_EQ(r("mouse.out"), "banner.gif");
    EXPECT_EQ(r("mouse.click"), "true");  // the hostile address arrives as typed
  }
  {
    SCOPED_TRACE("rotator shows one banner at a time and changes it");
    const QStringList samples = r("rotator.samples").split(',');
    ASSERT_GE(samples.size(), 4) << r("rotator.samples").toStdString();
    int changes = 0;
    for (qsizetype i = 0; i < samples.size(); ++i) {
      EXPECT_TRUE(samples[i].startsWith("1:")) << "visible banners: " << samples[i].toStdString();
      if (i > 0 && samples[i] != samples[i - 1]) ++changes;
    }
    EXPECT_GE(changes, 2) << r("rotator.samples").toStdString();
    EXPECT_EQ(r("rotator.alt"), "true");
    EXPECT_EQ(r("rotator.link"), "https://www.example.com/?a=1&b='2'");
    EXPECT_EQ(r("rotator.failed"), "true");
  }
  {
    SCOPED_TRACE("a picture address opening a comment and a script leaves the button in place");
    EXPECT_EQ(r("comment.button"), "1 link, 1 picture, heading shown");
    EXPECT_EQ(r("comment.over"), "true");   // the address arrives as typed
    EXPECT_EQ(r("comment.click"), "true");  // non-Latin letters too, through the 8-bit page
    EXPECT_EQ(r("comment.href"), "none");   // its javascript: target is no live link
  }
  {
    SCOPED_TRACE("link targets: as typed, or no live link when they would run code");
    EXPECT_EQ(r("links.safe"), QStringList(kSafeTargets).join('\n'));
    EXPECT_EQ(r("links.dead"), QString::number(kScriptTargets.size()));
    EXPECT_EQ(r("links.pictures"), QString::number(kSafeTargets.size() + kScriptTargets.size()));
    EXPECT_EQ(r("links.src"), "true");
    EXPECT_EQ(r("project.links"), "0 live of 2, 2 pictures");
    EXPECT_EQ(r("rotator.links"), "mailto:me@example.com");
  }
  EXPECT_EQ(r("pwned"), "undefined") << "a script from an outside value ran";
}
