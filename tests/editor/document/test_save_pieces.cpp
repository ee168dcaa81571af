// The Save command's pieces that need no window: names, filters, writers by extension, the
// recent-file list and the BMP and JPEG files (read back by ImageMagick where installed).
#include <gtest/gtest.h>
#include <QFile>
#include <QImage>

#include "editor/document/bmp_writer.h"
#include "editor/document/jpeg_banner.h"
#include "editor/document/save_routing.h"
#include "editor/settings/recent_files.h"
#include "support/test_support.h"

using namespace saverouting;

TEST(SaveRouting, ProposedNameKeepsLettersAndSpacesOnly) {
  // The spaces on both sides of "50%" stay when the digits and the sign between them go, so the
  // result holds two spaces in a row.
  EXPECT_EQ(FilterFileName(QString("big sale 50% off!").toLower()), "big sale  off");
  // Only the plain letters survive here: the accented e goes just like the hyphen, the digit and
  // the euro sign, and the trailing space is not trimmed.
  EXPECT_EQ(FilterFileName(QString::fromUtf16(u"Caf\u00E9-2 \u20AC")), "Caf ");
  EXPECT_EQ(FilterFileName(""), "");
}

TEST(SaveRouting, FilterIndexFromMemorySettingAndPreviousName) {
  // With -99 as the remembered filter the setting decides: 0 to 4 give 3, 4, 5, 2 and 6, and the
  // out-of-range 9 gives 1.
  EXPECT_EQ(DefaultFilterIndex(-99, 2), 5);
  EXPECT_EQ(DefaultFilterIndex(-99, 0), 3);
  EXPECT_EQ(DefaultFilterIndex(-99, 1), 4);
  EXPECT_EQ(DefaultFilterIndex(-99, 3), 2);
  EXPECT_EQ(DefaultFilterIndex(-99, 4), 6);
  EXPECT_EQ(DefaultFilterIndex(-99, 9), 1);
  EXPECT_EQ(DefaultFilterIndex(6, 2), 6);
  EXPECT_EQ(DefaultFilterIndex(7, 0), 3);  // the project-only filter is not remembered
  EXPECT_EQ(FilterIndexForFile("/x/a.png", 5), 6);
  EXPECT_EQ(FilterIndexForFile("/x/a.Jpeg", 5), 3);
  EXPECT_EQ(FilterIndexForFile("/x/a.qvd", 5), 7);
  // An extension without a filter of its own gives back the second argument, and so does a name
  // whose only dot is in its folder.
  EXPECT_EQ(FilterIndexForFile("/x/a.tiff", 4), 4);
  EXPECT_EQ(FilterIndexForFile("/x.png/a", 4), 4);
}

TEST(SaveRouting, WriterByExtensionInAnyCase) {
  struct Case {
    const char* name;
    TBannerWriter writer;
  } cases[] = {{"a.gif", TBannerWriter::Gif},         {"a.GIF", TBannerWriter::Gif},
               {"a.jpg", TBannerWriter::Jpeg},        {"a.JPEG", TBannerWriter::Jpeg},
               {"a.Bmp", TBannerWriter::Bmp},         {"a.png", TBannerWriter::Png},
               {"a.QVD", TBannerWriter::ProjectOnly}, {"a.tif", TBannerWriter::Unknown},
               {"noext", TBannerWriter::Unknown}};
  for (const Case& c : cases) EXPECT_EQ(WriterForFile(c.name), c.writer) << c.name;
  EXPECT_EQ(ProjectPathFor("/pics/sale.gif", "/home/u/Quorvex 9/"), "/home/u/Quorvex 9/sale.QVD");
  EXPECT_EQ(ProjectPathFor("/pics/sale", "/q/"), "/q/sale.QVD");
  // A name that already ends in the project extension keeps its own folder and spelling; other
  // names move to the project folder and get .QVD.
  EXPECT_EQ(ProjectPathFor("/pics/Sale.qvd", "/q/"), "/pics/Sale.qvd");
}

TEST(RecentFiles, SlotsFillThenShiftAndKnownPathsStay) {
  TRecentFiles f;
  EXPECT_TRUE(AddRecentPath(f, "/a.QVD"));
  EXPECT_FALSE(AddRecentPath(f, "/a.QVD"));
  EXPECT_EQ(f, (TRecentFiles{"/a.QVD", "", "", ""}));
  // The first three paths fill the empty slots; the fourth finds the list full, so "/a.QVD" drops
  // out at the front and the rest move up.
  for (const char* p : {"/b.QVD", "/c.QVD", "/d.QVD", "/e.QVD"}) AddRecentPath(f, p);
  EXPECT_EQ(f, (TRecentFiles{"/b.QVD", "/c.QVD", "/d.QVD", "/e.QVD"}));
  EXPECT_FALSE(AddRecentPath(f, "/c.QVD"));
  EXPECT_TRUE(AddRecentPath(f, "/C.QVD"));  // case counts
  EXPECT_EQ(f, (TRecentFiles{"/c.QVD", "/d.QVD", "/e.QVD", "/C.QVD"}));
  // An empty slot never duplicates a path held by another slot.
  TRecentFiles gap{"", "/x", "", ""};
  // The search for a known path has to cover all slots before an empty one is filled, or "/x"
  // would land in slot 0 as well.
  AddRecentPath(gap, "/x");
  EXPECT_EQ(gap, (TRecentFiles{"", "/x", "", ""}));
  AddRecentPath(gap, "/y");
  EXPECT_EQ(gap, (TRecentFiles{"/y", "/x", "", ""}));
}

namespace {
QImage banner() {
  QImage img(37, 11, QImage::Format_ARGB32);
  // The colour changes with both x and y, so a flipped or shifted row shows up in a comparison.
  // The largest values, 36 * 6 = 216 and 10 * 20 = 200, still fit a byte.
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) img.setPixel(x, y, qRgb(x * 6, y * 20, 200));
  return img;
}

QString identify(const QString& format, const QString& path) {
  QByteArray out;
  testsupport::run("identify", {"-format", format, path}, &out);
  return QString::fromUtf8(out).trimmed();
}
}  // namespace

TEST(BannerFiles, BmpHoldsThirtyTwoBitsBottomUp) {
  const QString path = testsupport::scratchDir() + "/b.bmp";
  bmp::Save32(banner(), path);
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  // 54 bytes of headers plus 1628 of pixels; a row of 37 * 4 = 148 bytes is already a multiple of
  // four, so there is no padding.
  ASSERT_EQ(bytes.size(), 54 + 37 * 11 * 4);
  EXPECT_EQ(bytes.mid(0, 2), "BM");
  EXPECT_EQ(bytes[28], 32);
  // First stored row is the bottom one: pixel (0, 10) = R 0, G 200, B 200.
  EXPECT_EQ(bytes.mid(54, 4), QByteArray("\xC8\xC8\x00\xFF", 4));
  const QImage back(path);
  // QImage equality also compares the format, so the picture read back is converted first.
  EXPECT_EQ(back.convertToFormat(QImage::Format_ARGB32), banner());
  ASSERT_TRUE(testsupport::requireTool("identify"));
  EXPECT_EQ(identify("%w %h", path), "37 11");
  // Four 8-bit channels: 32 bits per pixel.
  EXPECT_EQ(identify("%[channels] %z", path), "srgba 8");
}

TEST(BannerFiles, JpegQualityReadsBack) {
  const QString dir = testsupport::scratchDir();
  jpegbanner::Save(banner(), dir + "/q100.jpg", 100, false);
  jpegbanner::Save(banner(), dir + "/q40.jpg", 40, true);
  // JPEG is lossy, so the size is compared and not the pixels.
  EXPECT_EQ(QImage(dir + "/q100.jpg").size(), QSize(37, 11));
  ASSERT_TRUE(testsupport::requireTool("identify"));
  EXPECT_EQ(identify("%Q", dir + "/q100.jpg"), "100");
  // ImageMagick reports "JPEG" as the interlace of a progressive file, which the last argument of
  // Save asked for.
  EXPECT_EQ(identify("%Q %[interlace]", dir + "/q40.jpg"), "40 JPEG");
}
