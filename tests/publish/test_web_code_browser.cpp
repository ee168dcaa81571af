// The generated pages in a real browser (headless Chromium): the preview page shows the banner
// at its size, the mouse-over changes the picture, the rotator shows one banner at a time and
// changes it, and hostile file names and alt texts run no script and show as typed.
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QUrl>

#include "publish/banner_rotator.h"
#include "publish/mouse_over.h"
#include "publish/preview_page.h"
#include "publish/web_page.h"
#include "support/test_support.h"

namespace {
// Typed by a user into a file name, an alt text or an address.
const QString kHostile = QStringLiteral("q\"'<>&");
// Closes the script element it lands in and opens a new one. The pages run inside frames, so top
// is the harness window and one flag there serves every page. The slash rules this text out for
// file names, so those use kHostile alone.
const QString kScript = QStringLiteral("</script><script>top.pwned=1</script>");

// Tries the names in order and gives back the first one found. An empty string means neither is
// there, and SetUpTestSuite turns that into a failure.
QString chromium() {
  for (const char* name : {"chromium", "chromium-browser"})
    if (testsupport::haveTool(name)) return QString::fromLatin1(name);
  return {};
}

// True only when convert exits with 0. Sizes 468 and 60 become "-size 468x60", and the GIF: prefix
// fixes the output format independently of the file name.
bool makeGif(const QString& path, int w, int h, const char* color) {
  return testsupport::run("convert",
                          {QStringLiteral("-size"), QStringLiteral("%1x%2").arg(w).arg(h),
                           QStringLiteral("xc:") + color, QStringLiteral("GIF:") + path}) == 0;
}

// The pages and the harness that loads each in a frame, acts on it and reports key=value lines.
class BrowserPages : public ::testing::Test {
 protected:
  // Runs once before the tests. A problem is stored in failure_ and ends the setup early; SetUp
  // then reports it.
  static void SetUpTestSuite() {
    const QString browser = chromium();
    if (browser.isEmpty()) {
      failure_ = "chromium is not installed (scripts/setup installs it)";
      return;
    }
    // Left in the output folder for a reviewer to open.
    const QString dir = testsupport::outputDir() + "/web_code_pages/";
    // QFile::copy does not overwrite, so iefix.js from an earlier run has to go first.
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    const QString profile = testsupport::scratchDir() + "/profile";
    const QString banner = dir + "banner.gif";
    const QString hostileBanner = dir + kHostile + ".gif";
    // The first entry spells out std::pair so the list's element type can be deduced; the braced
    // entries convert to it.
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
    // Read from disk, so the GIF must already have been made.
    in.fileSize = QFileInfo(banner).size();
    webpage::WritePage(dir + "preview.html", previewpage::PageLines(in));
    // Only the path changes: the width and height still hold because both GIFs are drawn at
    // 468x60.
    in.imagePath = hostileBanner;
    webpage::WritePage(dir + "preview_hostile.html", previewpage::PageLines(in));

    const QString red = webpage::FileAddress(banner);
    const QString over = webpage::FileAddress(dir + "over.gif");
    // The start would end a single-quoted string and its call, run the assignment, then reopen a
    // call so that the rest still parses. Kept in a static member because the harness page needs
    // the same value below.
    hostileAddress_ = "x');top.pwned=1;('" + kHostile + kScript + ".gif";
    webpage::WritePage(dir + "mouseover.html",
                       mouseover::PreviewPageLines(mouseover::CodeLines(
                           {"https://www.example.com/", red, over, hostileAddress_}, "aa123")));

    TRotatorSettings s;
    s.kind = TRotatorKind::RandomTimed;
    // A short period, so that several changes fit into the 8000 ms of virtual time Chromium gets
    // below.
    s.seconds = 1;
    // The second banner has no link and a hostile alt text; the third has a hostile file name and
    // a link with an ampersand and quotes.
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

    QFile harness(dir + "harness.html");
    QFile source(QStringLiteral(QUORVEX_SOURCE_DIR "/tests/publish/data/browser_harness.html"));
    if (!source.open(QIODevice::ReadOnly) || !harness.open(QIODevice::WriteOnly)) {
      failure_ = "the harness page could not be written";
      return;
    }
    QByteArray page = source.readAll();
    // Percent-encoding leaves no quotes, angle brackets or @ in the value, so it cannot break the
    // harness markup or form another placeholder. For example, kHostile becomes q%22%27%3C%3E%26.
    page.replace("@HOSTILE@", QUrl::toPercentEncoding(kHostile + kScript));
    page.replace("@HOSTILENAME@", QUrl::toPercentEncoding(kHostile + ".gif"));
    page.replace("@HOSTILEADDRESS@", QUrl::toPercentEncoding(hostileAddress_));
    harness.write(page);
    // Flushes the page to disk before Chromium, a separate process, reads it.
    harness.close();

    QByteArray out, err;
    // The harness may reach into the framed file pages only with --allow-file-access-from-files.
    // The finished DOM comes back on standard output through --dump-dom.
    const int rc = testsupport::run(
        browser,
        {"--headless", "--no-sandbox", "--disable-gpu", "--allow-file-access-from-files",
         "--user-data-dir=" + profile, "--virtual-time-budget=8000", "--dump-dom",
         QUrl::fromLocalFile(dir + "harness.html").toString()},
        &out, &err);
    // The report spans several lines, so the dot must match line breaks too; the lazy group stops
    // at the first closing tag.
    const QRegularExpression result("<pre id=\"result\">(.*?)</pre>",
                                    QRegularExpression::DotMatchesEverythingOption);
    const auto match = result.match(QString::fromUtf8(out));
    if (rc != 0 || !match.hasMatch()) {
      failure_ = "chromium did not run the harness (exit " + std::to_string(rc) +
                 "): " + err.right(400).toStdString();
      return;
    }
    for (const QString& line : match.captured(1).split('\n', Qt::SkipEmptyParts)) {
      // Splits at the first equals sign, so "a=b=c" gives key a and value b=c. Lines without a key
      // are dropped. Decoding comes after splitting, so a value may itself hold line breaks.
      const qsizetype eq = line.indexOf('=');
      if (eq > 0) results_[line.left(eq)] = QUrl::fromPercentEncoding(line.mid(eq + 1).toUtf8());
    }
  }

  void SetUp() override {
    // A fatal failure here keeps the test body from running.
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
      // Compares neighbours only: "1:a,1:a,1:b,1:a" counts two changes.
      if (i > 0 && samples[i] != samples[i - 1]) ++changes;
    }
    EXPECT_GE(changes, 2) << r("rotator.samples").toStdString();
    EXPECT_EQ(r("rotator.alt"), "true");
    EXPECT_EQ(r("rotator.link"), "https://www.example.com/?a=1&b='2'");
    EXPECT_EQ(r("rotator.failed"), "true");
  }
  // Expects the literal text "undefined", so a missing report fails as well.
  EXPECT_EQ(r("pwned"), "undefined") << "a script from an outside value ran";
}
