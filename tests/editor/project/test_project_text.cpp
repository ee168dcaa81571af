// The project text: byte-exact output, the encodings it is read from, round trips, the
// acceptance rule and the conversions of older versions.
#include <gtest/gtest.h>
#include <QFile>
#include <functional>

#include "editor/project/project_text.h"
#include "platform/text_file.h"
#include "support/test_support.h"
#include "tests/editor/project_fixture.h"

namespace {
const QString kGolden = QStringLiteral(QUORVEX_SOURCE_DIR "/tests/editor/data/fixture.qvd");

QByteArray readAll(const QString& path) {
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
  return f.readAll();
}

QvdProject readBack(const QStringList& lines) {
  const QvdReadResult r = qvd::ReadProjectLines(lines);
  EXPECT_TRUE(r.accepted);
  EXPECT_EQ(r.error, "");
  return r.project;
}

// The header of a file of an older version: no PNG lines below 8.00, no transparency lines
// below 6.00 except in 1.20.
QStringList headerOf(const QString& version) {
  QStringList l = {"<QVD>",
                   "QVD Version " + version,
                   "FileName=",
                   "Height=60",
                   "Width=468",
                   "BackgroundColor=clWhite",
                   "BackgroundImage=",
                   "<BORDER>",
                   "BevelInner=NOTUSED",
                   "BevelOuter=1",
                   "Border=0",
                   "BevelWidth=1",
                   "BorderWidth=0",
                   "BorderHilightColor=clWhite",
                   "BorderShadowColor=clGray"};
  if (version == "1.20" || version >= "6.00")
    l << "Transparent=TRUE"
      << "TransparentColor=clRed";
  if (version >= "8.00")
    l << "PNGTransparency=1"
      << "PNGTransparencyPercent=10";
  l << "</BORDER>";
  return l;
}

QStringList shapeBlock(const QString& version, const QString& shadow, int left, int top, int height,
                       int width) {
  QStringList l = {"<SHAPE>",
                   QString("Left=%1").arg(left),
                   QString("Top=%1").arg(top),
                   QString("Height=%1").arg(height),
                   QString("Width=%1").arg(width),
                   "Shape=Ellipse",
                   "ShapeColor=clRed",
                   "ShapeRoundPercent=10",
                   "Transparent=FALSE",
                   "Edge=Normal",
                   "EdgeWidth=1",
                   "EdgeColor=clBlack",
                   "EdgeShadowColor=",
                   "Shadow=" + shadow,
                   "ShadowDepth=5",
                   "ShadowColor=clGray"};
  if (version >= "6.00")
    l << "Gradient=vista"
      << "GradientBeginColor=clLime"
      << "GradientEndColor=clBlue"
      << "ColorCount=12"
      << "GradientStyle=2";
  if (version >= "7.00")
    l << "Transparency=100"
      << "Antialias=TRUE"
      << "ImageFill=true"
      << "FileName=/p.bmp"
      << "ShadowDirection=30";
  l << "</SHAPE>";
  return l;
}

// A text block with the lines a file of `version` holds.
QStringList textBlock(const QString& version, int left, int top, int size,
                      const QString& shadowStyle = "Diffuse") {
  QStringList l = {"<SMOOTHTEXT>",
                   "Text=Hello",
                   QString("Left=%1").arg(left),
                   QString("Top=%1").arg(top),
                   "Font=Arial",
                   "FontColor=clNavy",
                   QString("FontSize=%1").arg(size),
                   "FontStyle=Bold",
                   "Strikeout=TRUE",
                   "Underline=FALSE",
                   version >= "7.03" ? "ShadowDarkness=$00112233" : "ShadowDarkness=55",
                   "ShadowStyle=" + shadowStyle,
                   "ShadowHeight=2",
                   "Border=clRed",
                   "BorderHeight=1",
                   "LetterWidth=0",
                   "3DDirection=90",
                   "Gradient=FALSE",
                   "GradientBeginColor=clBlack",
                   "GradientEndColor=clWhite",
                   "GradientDirection=Horizontal",
                   "3DEffect=Raised",
                   "Antialiasing=FALSE"};
  if (version >= "1.20") l << "Bitmap='wood.bmp'";
  if (version >= "7.00")
    l << "Transparency=40"
      << "Angle=5"
      << "Radius=0"
      << "Circle=FALSE"
      << "BorderStyle=Flat";
  if (version >= "7.03") l << "ShadowTransparency=300";
  l << "</SMOOTHTEXT>";
  return l;
}

QStringList file(const QString& version, const QStringList& blocks) {
  return headerOf(version) + QStringList{"BackgroundType=0", "BackgroundAnim=-1"} + blocks +
         QStringList{"</QVD>"};
}

template <class T>
T only(const QvdProject& p) {
  EXPECT_EQ(p.objects.size(), 1u);
  return std::get<T>(p.objects.at(0));
}
}  // namespace

TEST(ProjectText, WritesTheFixedDocumentByteForByte) {
  const QByteArray bytes = textfile::EncodeLines(qvd::WriteProjectLines(FixtureProject()));
  EXPECT_EQ(bytes, readAll(kGolden));
  ASSERT_TRUE(testsupport::requireTool("file"));
  QByteArray out;
  testsupport::run("file", {"-b", kGolden}, &out);
  EXPECT_TRUE(out.contains("UTF-16, little-endian text, with CRLF line terminators")) << out.data();
}

TEST(ProjectText, ReadsTheSameDocumentFromEveryEncoding) {
  ASSERT_TRUE(testsupport::requireTool("iconv"));
  const QvdProject expected = readBack(textfile::ReadLines(kGolden));
  const QString dir = testsupport::scratchDir();
  struct Copy {
    const char* target;
    QByteArray mark;
  } copies[] = {{"UTF-16BE", "\xFE\xFF"}, {"UTF-8", "\xEF\xBB\xBF"}, {"WINDOWS-1252", ""}};
  for (const Copy& c : copies) {
    QByteArray converted;
    ASSERT_EQ(testsupport::run("iconv", {"-f", "UTF-16", "-t", c.target, kGolden}, &converted), 0);
    const QString path = dir + "/" + c.target + ".qvd";
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(c.mark + converted);
    f.close();
    textfile::Encoding enc{};
    EXPECT_EQ(readBack(textfile::ReadLines(path, &enc)), expected) << c.target;
    EXPECT_NE(enc, textfile::Encoding::Utf16LE);
  }
}

TEST(ProjectText, RoundTripKeepsEveryStoredValue) {
  QvdProject p = FixtureProject();
  QvdProject back = readBack(qvd::WriteProjectLines(p));
  // Reading clears the fill picture's name unless the picture is the fill.
  auto& shape = std::get<QvdShape>(p.objects[2]);
  EXPECT_EQ(std::get<QvdShape>(back.objects[2]).pictureFileName, "");
  shape.pictureFileName.clear();
  EXPECT_EQ(back, p);

  // The picture fill comes back as a colour fill with its file, for the caller to load.
  shape.fill = QvdFill::Picture;
  shape.pictureFileName = "/f.png";
  const QvdShape pic = std::get<QvdShape>(readBack(qvd::WriteProjectLines(p)).objects[2]);
  EXPECT_EQ(pic.fill, QvdFill::Color);
  EXPECT_EQ(pic.pictureFileName, "/f.png");

  // Without the optional blocks, and with the texts and alphas the percentages round.
  QvdProject bare;
  QvdText t;
  t.text = "x";
  t.alpha = 100;  // 39 % reads back as 99
  t.antialiasing = false;
  t.texture = "";
  t.shadowStyle = QvdShadowStyle::None;
  t.effect3D = QvdEffect3D::Raised;
  t.shadowAlpha = 255;
  bare.objects.emplace_back(t);
  bare.header.transparent = false;
  bare.header.pngTransparency = 0;
  bare.header.backgroundType = 0;
  bare.header.backgroundAnim = -1;
  QvdProject bareBack = readBack(qvd::WriteProjectLines(bare));
  EXPECT_EQ(std::get<QvdText>(bareBack.objects[0]).alpha, 99);
  std::get<QvdText>(bare.objects[0]).alpha = 99;
  EXPECT_EQ(bareBack, bare);
}

TEST(ProjectText, MultiLineTextKeepsItsBreaksAndDropsBlankLines) {
  QvdText t;
  t.text = "one\r\ntwo\r\nthree";
  QvdProject p;
  p.objects.emplace_back(t);
  EXPECT_EQ(only<QvdText>(readBack(qvd::WriteProjectLines(p))).text, "one\r\ntwo\r\nthree");

  QStringList lines = file("9.00", textBlock("9.00", 1, 2, 12));
  const qsizetype at = lines.indexOf("Text=Hello") + 1;
  lines.insert(at, "   ");
  lines.insert(at + 1, "<SHAPE>");  // a text line that looks like a tag stays text
  lines.insert(at + 2, "World");
  const QvdText read = only<QvdText>(readBack(lines));
  EXPECT_EQ(read.text, "Hello\r\n<SHAPE>\r\nWorld");
  EXPECT_EQ(read.left, 1);
  EXPECT_EQ(read.fontColor, clr::Navy);

  // A blank text makes no object; an empty one is never written.
  p.objects = {QvdText{}};
  EXPECT_TRUE(readBack(qvd::WriteProjectLines(p)).objects.empty());
  // The first line decides, whatever lines follow it.
  QStringList blankFirst = file("9.00", textBlock("9.00", 1, 2, 12));
  const qsizetype first = blankFirst.indexOf("Text=Hello");
  blankFirst[first] = "Text=  ";
  blankFirst.insert(first + 1, "World");
  EXPECT_TRUE(readBack(blankFirst).objects.empty());
}

TEST(ProjectText, AcceptsEitherTagAndRefusesNeither) {
  QStringList lines = file("9.00", textBlock("9.00", 1, 2, 12));
  QStringList noClose = lines.mid(0, lines.size() - 1);
  QStringList noOpen = lines;
  noOpen[0] = "  QVD file  ";
  QStringList neither = noOpen.mid(0, noOpen.size() - 1);
  EXPECT_EQ(readBack(noClose).objects.size(), 1u);
  EXPECT_EQ(readBack(noOpen).objects.size(), 1u);
  EXPECT_FALSE(qvd::ReadProjectLines(neither).accepted);
  EXPECT_FALSE(qvd::ReadProjectLines({"<QVD>"}).accepted);
  EXPECT_FALSE(qvd::ReadProjectLines({}).accepted);
  EXPECT_TRUE(qvd::ReadProjectLines({" <QVD> ", "QVD Version 9.00"}).accepted);
  // Tags themselves compare exactly: only the first and last lines are trimmed.
  QStringList padded = lines;
  padded[padded.indexOf("<SMOOTHTEXT>")] = "<SMOOTHTEXT> ";
  EXPECT_TRUE(readBack(padded).objects.empty());
}

TEST(ProjectText, BadColourStopsWithTheBlocksReadSoFar) {
  QStringList lines = file("9.00", textBlock("9.00", 1, 2, 12) + textBlock("9.00", 3, 4, 12));
  lines[lines.lastIndexOf("FontColor=clNavy")] = "FontColor=navy";
  const QvdReadResult r = qvd::ReadProjectLines(lines);
  EXPECT_TRUE(r.accepted);
  EXPECT_EQ(r.error, "'navy' is not a valid integer value");
  EXPECT_EQ(r.project.objects.size(), 1u);
}

// A project cut anywhere before its closing line is incomplete, whatever the cut leaves last: a
// partial key or tag at the top level, a block's half, a line between two blocks, the header.
// Cut at every twentieth of the file and before every line, as the program writes it.
TEST(ProjectText, AProjectCutAnywhereBeforeItsEndIsIncomplete) {
  QvdProject p = FixtureProject();
  QvdShape last;
  last.left = 200;
  p.objects.emplace_back(last);
  const QStringList lines = qvd::WriteProjectLines(p);
  const QByteArray whole = textfile::EncodeLines(lines);
  textfile::TTextLines wholeLines(whole);
  const QvdReadResult read = qvd::ReadProjectTextLines(wholeLines);
  ASSERT_FALSE(read.incomplete);
  ASSERT_EQ(read.project.objects.size(), 5u);

  std::vector<std::pair<std::string, QByteArray>> cuts;
  for (int k = 1; k < 20; ++k)
    cuts.emplace_back(std::to_string(k) + "/20 of the bytes", whole.left(whole.size() * k / 20));
  // A text of the tag line alone is no project, and refused as one.
  for (qsizetype i = 2; i < lines.size(); ++i)
    cuts.emplace_back("before line " + std::to_string(i) + " " + lines[i].toStdString(),
                      textfile::EncodeLines(lines.mid(0, i)));
  for (const auto& [where, bytes] : cuts) {
    SCOPED_TRACE(where);
    textfile::TTextLines text(bytes);
    const QvdReadResult cut = qvd::ReadProjectTextLines(text);
    EXPECT_TRUE(cut.accepted);
    EXPECT_TRUE(cut.incomplete) << cut.project.objects.size() << " objects read";
  }
  // What follows the closing line does not count.
  textfile::TTextLines trailing(whole + QByteArray("\r\0\n\0\r\0\n\0", 8));
  EXPECT_FALSE(qvd::ReadProjectTextLines(trailing).incomplete);
}

TEST(ProjectText, HeaderValuesByVersion) {
  const QvdHeader h9 = readBack(file("9.00", {})).header;
  EXPECT_EQ(h9.borderWidth, 1);
  EXPECT_EQ(h9.transparent, true);
  EXPECT_EQ(h9.transparentColor, clr::Red);
  EXPECT_EQ(h9.pngTransparency, 1);
  EXPECT_EQ(h9.pngTransparencyPercent, 10);
  EXPECT_EQ(h9.backgroundType, 0);
  EXPECT_EQ(h9.backgroundAnim, -1);

  const QvdHeader h7 = readBack(file("7.03", {})).header;
  EXPECT_EQ(h7.transparent, true);
  EXPECT_FALSE(h7.pngTransparency.has_value());

  const QvdHeader h5 = readBack(file("5.00", {})).header;
  EXPECT_FALSE(h5.transparent.has_value());
  EXPECT_EQ(readBack(file("1.20", {})).header.transparent, true);

  QStringList noTransparency = file("9.00", {});
  noTransparency[15] = "Transparent=FALSE";
  EXPECT_EQ(readBack(noTransparency).header.transparentColor, clr::Lime);

  // Missing sizes fall back to the default banner.
  QStringList bad = file("9.00", {});
  bad[3] = "Height=x";
  bad[4] = "Width=";
  EXPECT_EQ(readBack(bad).header.height, 60);
  EXPECT_EQ(readBack(bad).header.width, 468);
}

TEST(ProjectText, OlderShapesLoseTheShadowFromTheirSize) {
  struct Case {
    const char* version;
    const char* shadow;
    int left, top, height, width;
  } cases[] = {
      {"7.00", "Solid", 17, 5, 16, 87},    // the 3D shadow: width 100, left 10 -> 87, 17
      {"7.02", "Unknown", 17, 5, 16, 87},  // other names read as the 3D shadow
      {"6.00", "Dither", 12, 7, 23, 93},  {"7.00", "Glow", 10, 5, 30, 100},
      {"7.03", "Solid", 10, 5, 30, 100},  {"9.00", "Solid", 10, 5, 30, 100},
  };
  for (const Case& c : cases) {
    const QvdShape s =
        only<QvdShape>(readBack(file(c.version, shapeBlock(c.version, c.shadow, 10, 5, 30, 100))));
    EXPECT_EQ(s.left, c.left) << c.version << c.shadow;
    EXPECT_EQ(s.top, c.top) << c.version << c.shadow;
    EXPECT_EQ(s.height, c.height) << c.version << c.shadow;
    EXPECT_EQ(s.width, c.width) << c.version << c.shadow;
  }
}

TEST(ProjectText, OlderShapesReadOnlyTheKeysTheyHave) {
  const QvdShape s6 =
      only<QvdShape>(readBack(file("6.00", shapeBlock("6.00", "None", 1, 1, 5, 5))));
  EXPECT_EQ(s6.fill, QvdFill::Vista);
  EXPECT_EQ(s6.shapeColor, clr::Lime);  // the gradient start replaces the fill colour
  EXPECT_EQ(s6.colorCount, 12);
  EXPECT_FALSE(s6.hasExtendedLines);
  EXPECT_EQ(s6.transparency, 0);

  const QvdShape s5 =
      only<QvdShape>(readBack(file("5.00", shapeBlock("5.00", "None", 1, 1, 5, 5))));
  EXPECT_EQ(s5.fill, QvdFill::Color);
  EXPECT_EQ(s5.shapeColor, clr::Red);
  EXPECT_FALSE(s5.hasGradientLines);

  const QvdShape s8 =
      only<QvdShape>(readBack(file("8.00", shapeBlock("8.00", "None", 1, 1, 5, 5))));
  EXPECT_EQ(s8.transparency, 100);
  EXPECT_TRUE(s8.antialias);
  EXPECT_EQ(s8.pictureFileName, "/p.bmp");
  EXPECT_EQ(s8.shadowDirection, 30);
}

TEST(ProjectText, OlderTextsAreMovedAndConverted) {
  // 1.20: position and spacing converted, darkness number, texture inside the texture folder.
  const QvdText t1 = only<QvdText>(readBack(file("1.20", textBlock("1.20", 30, 20, 12))));
  EXPECT_EQ(t1.left, 20);
  EXPECT_EQ(t1.top, 11);
  EXPECT_EQ(t1.letterWidth, 1);
  EXPECT_EQ(t1.shadowColor, TColor::fromRGB(200, 200, 200));
  EXPECT_EQ(t1.shadowAlpha, 128);
  EXPECT_EQ(t1.texture, "wood.bmp");
  EXPECT_TRUE(t1.textureRelative);
  EXPECT_EQ(t1.alpha, 0);
  EXPECT_FALSE(t1.borderFlat);
  EXPECT_EQ(t1.antialiasing, false);
  EXPECT_TRUE(t1.bold && !t1.italic && t1.strikeout && !t1.underline);

  // Below 1.20 there is no texture line.
  EXPECT_FALSE(only<QvdText>(readBack(file("1.10", textBlock("1.10", 30, 20, 12)))).texture);

  // 7.00, size 12: +7/+8, size 11, then the 10..15 rule; a shadow raises the altitude by 3.
  const QvdText t7 = only<QvdText>(readBack(file("7.00", textBlock("7.00", 30, 20, 12))));
  EXPECT_EQ(t7.left, 38);
  EXPECT_EQ(t7.top, 29);
  EXPECT_EQ(t7.fontSize, 10);
  EXPECT_EQ(t7.letterWidth, 1);
  EXPECT_EQ(t7.shadowHeight, 5);
  EXPECT_EQ(t7.alpha, 102);
  EXPECT_TRUE(t7.borderFlat);
  EXPECT_FALSE(t7.textureRelative);

  // 7.00, size 40: -2 each, +7/+8, size 39, then +3 each for 25 and more.
  const QvdText t7big =
      only<QvdText>(readBack(file("7.00", textBlock("7.00", 30, 20, 40, "None"))));
  EXPECT_EQ(t7big.left, 38);
  EXPECT_EQ(t7big.top, 29);
  EXPECT_EQ(t7big.fontSize, 39);
  EXPECT_EQ(t7big.shadowHeight, 2);
  EXPECT_FALSE(t7big.shadowAlpha);

  const QvdText t72 = only<QvdText>(readBack(file("7.02", textBlock("7.02", 30, 20, 35))));
  EXPECT_EQ(t72.left, 29);
  EXPECT_EQ(t72.fontSize, 35);
  EXPECT_EQ(t72.shadowHeight, 2);

  // 7.03: the shadow colour itself and the shadow percentage taken modulo 256.
  const QvdText t73 = only<QvdText>(readBack(file("7.03", textBlock("7.03", 30, 20, 12))));
  EXPECT_EQ(t73.left, 30);
  EXPECT_EQ(t73.shadowColor, TColor(0x00112233));
  EXPECT_EQ(t73.shadowAlpha, 112);
  EXPECT_EQ(t73.shadowStyle, QvdShadowStyle::Diffuse);
}

TEST(ProjectText, OldAnimationNamesMapToTheirIndex) {
  const QStringList anim = {"<ANIMATION>",           "AnimationType=Fade", "AnimationSpeed=3",
                            "AnimationStep=4",       "AnimationLoop=0",    "AnimationLastFrame=100",
                            "AnimationReverse=TRUE", "</ANIMATION>"};
  const QvdAnimation a = *readBack(file("6.00", anim)).animation;
  EXPECT_EQ(a.type, 20);
  EXPECT_EQ(a.speed, "3");
  EXPECT_EQ(a.lastFrame, "100");
  EXPECT_EQ(a.reverse, true);
  EXPECT_FALSE(a.backColor);

  QStringList unknown = anim;
  unknown[1] = "AnimationType=Sparkle";
  EXPECT_FALSE(readBack(file("6.00", unknown)).animation->type);
  EXPECT_FALSE(readBack(file("1.10", anim)).animation->reverse);
}

// ---- hostile files --------------------------------------------------------------------------

namespace {
QStringList withShapes(qsizetype count) {
  QvdProject p;
  p.objects.emplace_back(QvdShape{});
  QStringList block = qvd::WriteProjectLines(p);
  const qsizetype first = block.indexOf("<SHAPE>");
  const qsizetype last = block.indexOf("</SHAPE>");
  const QStringList shape = block.mid(first, last - first + 1);
  QStringList out = block.mid(0, first);
  out.reserve(out.size() + count * shape.size() + 1);
  for (qsizetype i = 0; i < count; ++i) out += shape;
  out << "</QVD>";
  return out;
}
}  // namespace

// The reader of a file's bytes decodes lines only as it reads them: past the object limit the
// rest of the file is passed over. What it reads is what the reader of whole lines reads, in
// every encoding and line break.
TEST(ProjectText, PastTheObjectLimitTheRestOfTheFileIsNeverDecoded) {
  const auto utf16be = [](const QStringList& lines) {
    QByteArray out("\xFE\xFF", 2);
    for (QChar c : lines.join(u'\r')) out.append(char(c.unicode() >> 8)).append(char(c.unicode()));
    return out;
  };
  const struct {
    const char* name;
    std::function<QByteArray(const QStringList&)> encode;
  } encodings[] = {
      {"Windows-1252, CR LF",
       [](const QStringList& l) { return textfile::ToWindows1252(l.join("\r\n")); }},
      {"UTF-16LE, CR LF", [](const QStringList& l) { return textfile::EncodeLines(l); }},
      {"UTF-8, LF", [](const QStringList& l) { return "\xEF\xBB\xBF" + l.join(u'\n').toUtf8(); }},
      {"UTF-16BE, CR", utf16be},
  };
  QStringList cut = withShapes(3);
  cut.removeLast();  // no "</QVD>"
  cut.removeLast();  // the last shape has no closing tag: the file ends inside it
  QvdProject animated;
  animated.objects.emplace_back(QvdShape{});
  animated.animation = QvdAnimation{};
  animated.animation->type = 7;
  const struct {
    const char* name;
    QStringList lines;
  } files[] = {{"ten times the object limit", withShapes(10 * qvd::kMaxObjects)},
               {"cut inside a block", cut},
               {"objects and an animation", qvd::WriteProjectLines(animated)}};
  const qsizetype header = withShapes(0).size();
  const qsizetype shapeLines = withShapes(1).size() - header;
  for (const auto& f : files) {
    const QvdReadResult whole = qvd::ReadProjectLines(f.lines);
    for (const auto& e : encodings) {
      SCOPED_TRACE(std::string(e.name) + ", " + f.name);
      textfile::TTextLines lines(e.encode(f.lines));
      const QvdReadResult lazy = qvd::ReadProjectTextLines(lines);
      EXPECT_TRUE(lazy.accepted);
      EXPECT_EQ(lazy.project, whole.project);
      EXPECT_EQ(lazy.error, whole.error);
      EXPECT_EQ(lazy.incomplete, whole.incomplete);
      // What the reader passed is let go, and the objects past the limit are stepped over
      // mostly without their lines being made.
      EXPECT_LE(lines.Kept(), shapeLines);
      EXPECT_LE(lines.Decoded(),
                header + qvd::kMaxObjects * shapeLines + (f.lines.size() - header) / 2);
    }
  }
  EXPECT_EQ(qvd::ReadProjectLines(files[0].lines).error, qvd::TooManyObjectsMessage());
  EXPECT_TRUE(qvd::ReadProjectLines(cut).incomplete);
}

// Past the object limit the objects are stepped over unmade, each by its own length (a text
// line that looks like a tag stays text), and the blocks after them are read as usual.
TEST(ProjectText, PastTheObjectLimitObjectsAreSteppedOverAndTheBlocksAfterThemRead) {
  QvdProject p;
  for (int i = 0; i < qvd::kMaxObjects + 3000; ++i) {
    if (i % 3 == 0) {
      QvdShape s;
      s.left = i % 400;
      p.objects.emplace_back(s);
    } else if (i % 3 == 1) {
      QvdText t;
      // Read as a tag, the second line would give the project a background gradient.
      t.text = QStringLiteral("line %1\r\n<BACKGROUNDGRADIENT>\r\nGradientStart=clRed").arg(i);
      p.objects.emplace_back(t);
    } else {
      QvdImage m;
      m.fileName = QStringLiteral("/nowhere/%1.gif").arg(i);
      p.objects.emplace_back(m);
    }
  }
  p.animation = QvdAnimation{};
  p.animation->type = 7;
  p.animation->speed = "12";
  p.htmlCode = QvdHtmlCode{};
  p.htmlCode->linkTo = "http://example.com/";
  const QvdReadResult read = qvd::ReadProjectLines(qvd::WriteProjectLines(p));
  // What the same project cut at the limit reads as.
  QvdProject cut = p;
  cut.objects.resize(qvd::kMaxObjects);
  const QvdReadResult expected = qvd::ReadProjectLines(qvd::WriteProjectLines(cut));
  ASSERT_EQ(expected.error, "");
  ASSERT_TRUE(expected.project.animation && expected.project.htmlCode);
  EXPECT_TRUE(read.accepted);
  EXPECT_EQ(read.error, qvd::TooManyObjectsMessage());
  EXPECT_FALSE(read.incomplete);
  EXPECT_EQ(read.project.objects.size(), std::size_t(qvd::kMaxObjects));
  EXPECT_TRUE(read.project == expected.project);
  EXPECT_FALSE(read.project.backgroundGradient);
  EXPECT_EQ(read.project.animation, expected.project.animation);
  EXPECT_EQ(read.project.htmlCode, expected.project.htmlCode);
}

TEST(ProjectText, HostileFilesAreBoundedWithAMessage) {
  // 120,000 shapes: the first kMaxObjects are read, the others passed over, and it says so.
  const QvdReadResult many = qvd::ReadProjectLines(withShapes(120000));
  EXPECT_TRUE(many.accepted);
  EXPECT_EQ(many.project.objects.size(), std::size_t(qvd::kMaxObjects));
  EXPECT_EQ(many.error, qvd::TooManyObjectsMessage());
  EXPECT_EQ(qvd::ReadProjectLines(withShapes(qvd::kMaxObjects)).error, "");

  // The banner takes the Size tab's limits.
  QStringList big = withShapes(0);
  big[3] = "Height=32767";
  big[4] = "Width=32767";
  QvdHeader h = qvd::ReadProjectLines(big).project.header;
  EXPECT_EQ(h.height, qvd::kMaxBannerHeight);
  EXPECT_EQ(h.width, qvd::kMaxBannerWidth);
  big[3] = "Height=-5";
  EXPECT_EQ(qvd::ReadProjectLines(big).project.header.height, 0);

  // A text far beyond any banner is cut, with a message; the objects after it are still read.
  QvdProject p;
  QvdText t;
  t.text = QString(qvd::kMaxTextLength + 500, QLatin1Char('w'));
  p.objects.emplace_back(t);
  p.objects.emplace_back(QvdShape{});
  const QvdReadResult cut = qvd::ReadProjectLines(qvd::WriteProjectLines(p));
  ASSERT_EQ(cut.project.objects.size(), 2u);
  EXPECT_EQ(std::get<QvdText>(cut.project.objects[0]).text.size(), qvd::kMaxTextLength);
  EXPECT_EQ(cut.error, qvd::TextTooLongMessage());
}

TEST(ProjectText, NumbersNearTheEndsOfIntStayBoundedThroughTheConversions) {
  // Old versions add and subtract offsets to what they read; nothing may overflow.
  for (const QString& version : {QStringLiteral("6.00"), QStringLiteral("7.00")}) {
    for (const char* value : {"2147483647", "-2147483648"}) {
      QStringList l = headerOf(version);
      l << "<SHAPE>" << QStringLiteral("Left=%1").arg(value) << QStringLiteral("Top=%1").arg(value)
        << QStringLiteral("Height=%1").arg(value) << QStringLiteral("Width=%1").arg(value)
        << "Shape=Rectangle"
        << "ShapeColor=clRed"
        << "ShapeRoundPercent=33"
        << "Transparent=FALSE"
        << "Edge=Normal"
        << "EdgeWidth=2"
        << "EdgeColor=clBlack"
        << "EdgeShadowColor="
        << "Shadow=3D"
        << "ShadowDepth=2"
        << "ShadowColor=clGray"
        << "Gradient=false"
        << "GradientBeginColor=clRed"
        << "GradientEndColor=clBlack"
        << "ColorCount=48"
        << "GradientStyle=9"
        << "Transparency=0"
        << "Antialias=FALSE"
        << "ImageFill=false"
        << "FileName="
        << "ShadowDirection=45";
      l << "</SHAPE>"
        << "<SMOOTHTEXT>"
        << "Text=x" << QStringLiteral("Left=%1").arg(value) << QStringLiteral("Top=%1").arg(value)
        << "Font=Arial"
        << "FontColor=clBlack" << QStringLiteral("FontSize=%1").arg(value);
      l << "FontStyle=Plain"
        << "Strikeout=FALSE"
        << "Underline=FALSE"
        << "ShadowDarkness=0"
        << "ShadowStyle=None"
        << "ShadowHeight=2"
        << "Border=clBlack"
        << "BorderHeight=0" << QStringLiteral("LetterWidth=%1").arg(value) << "3DDirection=135"
        << "Gradient=FALSE"
        << "GradientBeginColor=clBlack"
        << "GradientEndColor=clWhite"
        << "GradientDirection=Horizontal"
        << "3DEffect=Raised"
        << "Antialiasing=TRUE"
        << "Bitmap=''"
        << "Transparency=0"
        << "Angle=0"
        << "Radius=0"
        << "Circle=FALSE"
        << "BorderStyle=3D"
        << "</SMOOTHTEXT>"
        << "</QVD>";
      const QvdReadResult r = qvd::ReadProjectLines(l);
      ASSERT_EQ(r.project.objects.size(), 2u) << version.toStdString() << r.error.toStdString();
      const auto& s = std::get<QvdShape>(r.project.objects[0]);
      const auto& t = std::get<QvdText>(r.project.objects[1]);
      for (int v : {s.left, s.top, s.width, s.height, t.left, t.top, t.fontSize, t.letterWidth}) {
        EXPECT_LE(std::abs(v), qvd::kMaxFileInteger + 100) << version.toStdString() << value;
      }
    }
  }
}
