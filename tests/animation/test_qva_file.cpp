// Animation list files: the writers' exact bytes, every version read, refusals and missing
// pictures.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "animation/qva_file.h"
#include "platform/convert_error.h"
#include "platform/text_file.h"

using namespace qva;

namespace {

// Answers the readers' question whether a picture is there, so the made-up /p/ paths in these
// tests count as present and no picture file is needed.
const PictureExists kAllExist = [](const QString&) { return true; };
// The empty optional means that no replacement was found; the reader then drops the row, as the
// last test of this file shows.
const LocatePicture kNeverLocate = [](const QString&) { return std::optional<QString>(); };

// A row is {index, speed as text, disposal, picture, frame}. Rows 0 and 2 name the same picture
// with different frames and row 1 has a blank in its path, so a list that merged repeated names or
// split at blanks would fail the comparisons.
FrameList ThreeFrames() {
  FrameList list;
  list.outputFile = "/home/u/Quorvex 9/anim.gif";
  list.transparent = true;
  list.transparentColor = clr::Lime;
  list.loop = "3";
  list.rows = {
      {0, "150", 0, "/p/a.gif", 0}, {1, "20", 2, "/p/b c.gif", 4}, {2, "5", 1, "/p/a.gif", 1}};
  return list;
}

QStringList Lines(const char* text) { return QString::fromUtf8(text).split('\n'); }

}  // namespace

// Seven header lines, three blocks of six and the closing tag give 7 + 3 * 6 + 1 = 26 lines, and
// the last one ends in CR LF too.
TEST(QvaWriter, ThreeFramesAreTwentySixUtf16LinesWithCrLf) {
  QTemporaryDir dir;
  const QString path = dir.filePath("anim.QVA");
  textfile::WriteLines(path, FrameListLines(ThreeFrames()));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  ASSERT_GE(bytes.size(), 2);
  // FF FE is the byte order mark of little-endian UTF-16; iconv, told only UTF-16 below, takes the
  // byte order from it.
  EXPECT_EQ(quint8(bytes[0]), 0xFF);
  EXPECT_EQ(quint8(bytes[1]), 0xFE);

  // Decoded by iconv, not by our own reader.
  QProcess iconv;
  // Needs the iconv program on the path; if it cannot be started, waitForFinished returns false
  // and the test stops there.
  iconv.start("iconv", {"-f", "UTF-16", "-t", "UTF-8", path});
  ASSERT_TRUE(iconv.waitForFinished(10000));
  const QByteArray text = iconv.readAllStandardOutput();
  const QByteArray expected =
      "<QVA>\r\nQVA Version 2.00\r\nFileName=/home/u/Quorvex 9/anim.gif\r\nTransparent=TRUE\r\n"
      "TransparentColor=clLime\r\nLoop=3\r\nType=Frame\r\n"
      "<File>\r\nName=/p/a.gif\r\nSpeed=150\r\nRefresh=0\r\nFrame=0\r\n</File>\r\n"
      "<File>\r\nName=/p/b c.gif\r\nSpeed=20\r\nRefresh=2\r\nFrame=4\r\n</File>\r\n"
      "<File>\r\nName=/p/a.gif\r\nSpeed=5\r\nRefresh=1\r\nFrame=1\r\n</File>\r\n</QVA>\r\n";
  EXPECT_EQ(text, expected);
  EXPECT_EQ(text.count("\r\n"), 26);
}

TEST(QvaWriter, SlideShowWritesFixedTransparencyAndTransitionNames) {
  SlideList list;
  list.outputFile = "/o/show.gif";
  list.loop = "0";
  list.rows = {{0, "200", "Alpha Blend", "/p/a.gif", 0}, {1, "100", "No Animation", "/p/b.gif", 2}};
  const QStringList lines = SlideListLines(list);
  ASSERT_EQ(lines.size(), 7 + 2 * 6 + 1);
  EXPECT_EQ(lines[3], "Transparent=FALSE");
  EXPECT_EQ(lines[4], "TransparentColor=clLime");
  EXPECT_EQ(lines[6], "Type=Transition");
  // The header fills 0 to 6 and the first block starts at 7, so its transition is at 10; the
  // second block starts at 13 and has its Frame line at 17.
  EXPECT_EQ(lines[10], "Animation=Alpha Blend");
  EXPECT_EQ(lines[17], "Frame=2");
  EXPECT_TRUE(OpensSlideShow(lines));
  EXPECT_FALSE(OpensSlideShow(FrameListLines(ThreeFrames())));
  // Too short to hold the Type line at index 6, so the answer has to be false without looking that
  // far.
  EXPECT_FALSE(OpensSlideShow({"<QVA>", "QVA Version 2.00"}));

  const std::optional<SlideList> back = ReadSlideList(lines, kAllExist, kNeverLocate);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->rows, list.rows);
  EXPECT_EQ(back->outputFile, "/o/show.gif");
}

TEST(QvaWriter, ListLiesInTheProjectFolderUnderTheGifsName) {
  // The GIF's folder is dropped and its extension replaced, while the blank in the name stays; a
  // name without an extension just gains .QVA.
  EXPECT_EQ(ListPathFor("/home/u/Q/", "/tmp/out/My Anim.gif"), "/home/u/Q/My Anim.QVA");
  EXPECT_EQ(ListPathFor("/q/", "noext"), "/q/noext.QVA");
}

TEST(QvaReader, FrameListRoundTripsThroughTheFile) {
  QTemporaryDir dir;
  const QString path = dir.filePath("anim.QVA");
  const FrameList list = ThreeFrames();
  textfile::WriteLines(path, FrameListLines(list));
  const std::optional<FrameList> back =
      ReadFrameList(textfile::ReadLines(path), kAllExist, kNeverLocate);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->outputFile, list.outputFile);
  EXPECT_TRUE(back->transparent);
  EXPECT_EQ(back->transparentColor, clr::Lime);
  EXPECT_EQ(back->loop, "3");
  EXPECT_EQ(back->rows, list.rows);
}

TEST(QvaReader, VersionOneHasFiveLineBlocksAndNoFrames) {
  // Without a Type line the blocks start at index 6, and without a Frame line the frame is 0.
  // $000000ff reads as red, so the lowest byte is the red one. Speed stays text, so even x is
  // kept.
  const QStringList lines = Lines(
      "<QVA>\nQVA Version 1.00\nFileName=/o/x.gif\nTransparent=FALSE\nTransparentColor=$000000ff\n"
      "Loop=2\n<File>\nName=/p/a.gif\nSpeed=40\nRefresh=1\n</File>\n<File>\nName=/p/b.gif\n"
      "Speed=x\nRefresh=2\n</File>\n</QVA>");
  const std::optional<FrameList> list = ReadFrameList(lines, kAllExist, kNeverLocate);
  ASSERT_TRUE(list);
  EXPECT_EQ(list->transparentColor, clr::Red);
  ASSERT_EQ(list->rows.size(), 2);
  EXPECT_EQ(list->rows[0], (FrameRow{0, "40", 1, "/p/a.gif", 0}));
  EXPECT_EQ(list->rows[1], (FrameRow{1, "x", 2, "/p/b.gif", 0}));
}

TEST(QvaReader, VersionOneTenStartsItsBlocksAtLineSix) {
  // There is still no Type line, but the blocks have a Frame line: where the blocks start and how
  // long they are change separately between versions.
  const QStringList lines = Lines(
      "<QVA>\nQVA Version 1.10\nFileName=/o/x.gif\nTransparent=TRUE\nTransparentColor=clRed\n"
      "Loop=1\n<File>\nName=/p/a.gif\nSpeed=7\nRefresh=2\nFrame=3\n</File>\n</QVA>");
  const std::optional<FrameList> list = ReadFrameList(lines, kAllExist, kNeverLocate);
  ASSERT_TRUE(list);
  ASSERT_EQ(list->rows.size(), 1);
  EXPECT_EQ(list->rows[0], (FrameRow{0, "7", 2, "/p/a.gif", 3}));
  const std::optional<SlideList> slides = ReadSlideList(lines, kAllExist, kNeverLocate);
  ASSERT_TRUE(slides);
  // Refresh=2 gives no transition name, so the slide show falls back to this one.
  EXPECT_EQ(slides->rows[0].transition, "No Animation");
}

TEST(QvaReader, EachEditorReadsTheOthersFile) {
  SlideList show;
  show.outputFile = "/o/s.gif";
  show.loop = "0";
  show.rows = {{0, "200", "Push Left", "/p/a.gif", 1}};
  // Both kinds of list have the same block layout, so the Animation line is read where a frame
  // list has Refresh.
  const std::optional<FrameList> asFrames =
      ReadFrameList(SlideListLines(show), kAllExist, kNeverLocate);
  ASSERT_TRUE(asFrames);
  EXPECT_FALSE(asFrames->transparent);
  EXPECT_EQ(asFrames->rows[0].disposal, 0);  // "Push Left" is no number
  EXPECT_EQ(asFrames->rows[0].frame, 1);

  const std::optional<SlideList> asSlides =
      ReadSlideList(FrameListLines(ThreeFrames()), kAllExist, kNeverLocate);
  ASSERT_TRUE(asSlides);
  ASSERT_EQ(asSlides->rows.size(), 3);
  for (const SlideRow& row : asSlides->rows) EXPECT_EQ(row.transition, "No Animation");
}

TEST(QvaReader, RefusalsAndTheTagRule) {
  // Holds neither tag, so that each case adds its own. A case that leaves out the opening tag puts
  // xx there to keep the later lines at their positions.
  const QString header =
      "QVA Version 2.00\nFileName=/o/x.gif\nTransparent=FALSE\nTransparentColor=clLime\nLoop=0\n"
      "Type=Frame\n<File>\nName=/p/a.gif\nSpeed=10\nRefresh=0\nFrame=0\n</File>";
  struct Case {
    QString text;
    bool accepted;
    const char* why;
  } cases[] = {
      {"<QVA>\n" + header, true, "opening tag alone"},
      {" <QVA> \n" + header + "\n</QVA>", true, "tags with blanks"},
      {"xx\n" + header + "\n</QVA>", true, "closing tag alone"},
      {"xx\n" + header, false, "no tags"},
      {"<QVA>", false, "one line"},
      {"", false, "empty"},
      {"<QVA>\nQVA Version 2.00\nFileName=/o/x.gif", false, "header cut short"},
      {"<QVA>\n" + header + "\n<File>\nName=/p/b.gif\nSpeed=1", false, "block cut short"},
  };
  for (const Case& c : cases) {
    // Splitting an empty string gives a list with one empty entry, so the case of no lines at all
    // is built separately.
    const QStringList lines = c.text.isEmpty() ? QStringList() : c.text.split('\n');
    EXPECT_EQ(ReadFrameList(lines, kAllExist, kNeverLocate).has_value(), c.accepted) << c.why;
    EXPECT_EQ(ReadSlideList(lines, kAllExist, kNeverLocate).has_value(), c.accepted) << c.why;
  }
}

TEST(QvaReader, ShortLinesAndOddValuesReadSafely) {
  // F, L, N, S and R are shorter than the keys expected there and give empty text, or 0 for the
  // disposal. Frame=-4, an empty Frame and Refresh=9 also end as 0.
  const QStringList lines = Lines(
      "<QVA>\nQVA Version 2.00\nF\nT\nTransparentColor=clBlack\nL\nType=Frame\n<File>\nN\nS\nR\n"
      "Frame=-4\n</File>\n<File>\nName=/p/b.gif\nSpeed=1\nRefresh=9\nFrame=\n</File>\n</QVA>");
  const std::optional<FrameList> list = ReadFrameList(lines, kAllExist, kNeverLocate);
  ASSERT_TRUE(list);
  EXPECT_EQ(list->outputFile, "");
  EXPECT_EQ(list->loop, "");
  ASSERT_EQ(list->rows.size(), 2);
  EXPECT_EQ(list->rows[0], (FrameRow{0, "", 0, "", 0}));
  EXPECT_EQ(list->rows[1], (FrameRow{1, "1", 0, "/p/b.gif", 0}));
}

TEST(QvaReader, AColourThatIsNoColourRaises) {
  QStringList lines = FrameListLines(ThreeFrames());
  // Index 4 is the header's colour line. A bad colour throws, unlike the malformed lists above,
  // which give an empty optional.
  lines[4] = "TransparentColor=greenish";
  EXPECT_THROW(ReadFrameList(lines, kAllExist, kNeverLocate), EConvertError);
  // The slide show does not read the colour.
  EXPECT_TRUE(ReadSlideList(lines, kAllExist, kNeverLocate).has_value());
}

TEST(QvaReader, MissingPicturesAreSkippedOrReplacedInOrder) {
  const QStringList lines = FrameListLines(ThreeFrames());
  QStringList asked;
  const PictureExists exists = [](const QString& name) { return name != "/p/b c.gif"; };
  // Records each question, which lets the check below prove that pictures already present are not
  // asked about.
  const LocatePicture decline = [&](const QString& name) {
    asked << name;
    return std::optional<QString>();
  };
  const std::optional<FrameList> skipped = ReadFrameList(lines, exists, decline);
  ASSERT_TRUE(skipped);
  EXPECT_EQ(asked, QStringList{"/p/b c.gif"});
  ASSERT_EQ(skipped->rows.size(), 2);
  EXPECT_EQ(skipped->rows[0], (FrameRow{0, "150", 0, "/p/a.gif", 0}));
  // The third row moves up and takes index 1, while its speed, disposal and frame stay its own.
  EXPECT_EQ(skipped->rows[1], (FrameRow{1, "5", 1, "/p/a.gif", 1}));

  const LocatePicture found = [](const QString&) { return std::optional<QString>("/q/b.gif"); };
  const std::optional<FrameList> replaced = ReadFrameList(lines, exists, found);
  ASSERT_TRUE(replaced);
  ASSERT_EQ(replaced->rows.size(), 3);
  // Only the path changes; speed 20, disposal 2 and frame 4 still come from the list.
  EXPECT_EQ(replaced->rows[1], (FrameRow{1, "20", 2, "/q/b.gif", 4}));
}
