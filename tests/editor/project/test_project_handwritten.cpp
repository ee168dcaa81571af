// Project files written by hand, line by line as the file format lays them out (not by our
// writer), opened through the window in each accepted encoding.
#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QRadioButton>
#include <QStringEncoder>

#include "editor/main_window/main_window.h"
#include "editor/project/shape_names.h"
#include "editor/settings/data_module.h"
#include "objects/art_panel.h"
#include "objects/shapes/smoot_shape3d.h"
#include "objects/text/smooth_label.h"
#include "platform/folders.h"
#include "platform/registry.h"
#include "support/test_support.h"

namespace {

// The test checks these values one by one in the window, so a value changed here needs its check
// changed too. The order counts: the shape comes before the text and so lies beneath it. "second
// line" has no key because it continues the Text= value above it. The lines hold ASCII only, which
// lets each encoding carry the same text.
const QStringList kProject = {
    "<QVD>",
    "QVD Version 9.00",
    "FileName=",
    "Height=120",
    "Width=300",
    "BackgroundColor=$00ecf5ff",
    "BackgroundImage=",
    "<BORDER>",
    "BevelInner=NOTUSED",
    "BevelOuter=2",
    "Border=0",
    "BevelWidth=2",
    "BorderWidth=0",
    "BorderHilightColor=clWhite",
    "BorderShadowColor=clGray",
    "Transparent=TRUE",
    "TransparentColor=clFuchsia",
    "PNGTransparency=1",
    "PNGTransparencyPercent=25",
    "</BORDER>",
    "BackgroundType=0",
    "BackgroundAnim=-1",
    "<SHAPE>",
    "Left=200",
    "Top=70",
    "Height=40",
    "Width=60",
    "Shape=Rectangle",
    "ShapeColor=clLime",
    "ShapeRoundPercent=33",
    "Transparent=FALSE",
    "Edge=Normal",
    "EdgeWidth=2",
    "EdgeColor=clBlack",
    "EdgeShadowColor=",
    "Shadow=None",
    "ShadowDepth=2",
    "ShadowColor=clGray",
    "Gradient=false",
    "GradientBeginColor=clLime",
    "GradientEndColor=clBlack",
    "ColorCount=48",
    "GradientStyle=9",
    "Transparency=0",
    "Antialias=FALSE",
    "ImageFill=false",
    "FileName=",
    "ShadowDirection=45",
    "</SHAPE>",
    "<SMOOTHTEXT>",
    "Text=Sale today",
    "second line",
    "Left=12",
    "Top=5",
    "Font=Liberation Sans",
    "FontColor=clRed",
    "FontSize=18",
    "FontStyle=Bold",
    "Strikeout=FALSE",
    "Underline=TRUE",
    "ShadowDarkness=$00202020",
    "ShadowStyle=Sharp",
    "ShadowHeight=3",
    "Border=clBlue",
    "BorderHeight=1",
    "LetterWidth=2",
    "3DDirection=90",
    "Gradient=FALSE",
    "GradientBeginColor=clRed",
    "GradientEndColor=clYellow",
    "GradientDirection=Horizontal",
    "3DEffect=Raised",
    "Antialiasing=TRUE",
    "Bitmap=''",
    "Transparency=20",
    "Angle=0",
    "Radius=0",
    "Circle=FALSE",
    "BorderStyle=Flat",
    "ShadowTransparency=50",
    "</SMOOTHTEXT>",
    "</QVD>",
};

// Gives the bytes of the file in the named encoding. The three Unicode forms start with a byte
// order mark, which tells them apart: "<" follows as 3C 00 in utf16le, as 00 3C in utf16be and as
// 3C in utf8bom.
QByteArray encode(const QStringList& lines, const char* encoding) {
  const QString text = lines.join("\r\n") + "\r\n";
  // Wrapped so that == compares the characters; between two plain char pointers it would compare
  // addresses.
  const QByteArray e(encoding);
  if (e == "utf16le") {
    QStringEncoder enc(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    return enc(text);
  }
  if (e == "utf16be") {
    QStringEncoder enc(QStringEncoder::Utf16BE, QStringEncoder::Flag::WriteBom);
    return enc(text);
  }
  if (e == "utf8bom") {
    QStringEncoder enc(QStringEncoder::Utf8, QStringEncoder::Flag::WriteBom);
    return enc(text);
  }
  // Any name not matched above ends here too. Letters outside Latin-1 would be lost, so kProject
  // has to stay within it.
  return text.toLatin1();  // no mark: 8-bit text
}

// The parameter is the encoding name handed to encode(). Each run gets a new data module and a new
// window, so values left by the run before cannot satisfy the checks.
class HandWrittenProjectTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    testsupport::clearPrompts();
    // Prompts and queued answers outlive a single test, so an answer left over could be given to a
    // prompt of this one.
    testsupport::queuedAnswers().clear();
    dir = testsupport::scratchDir() + "/";
    QDir().mkpath(dir + "textures");
    QDir().mkpath(dir + "backgrounds");
    SetProgramDirectory(dir);
    delete DataModule1;
    DataModule1 = new TDataModule1;
    // Removed before the window is built, so that no settings stored by an earlier test can reach
    // it.
    QFile::remove(TRegistry::DefaultFile());
    form = std::make_unique<TForm1>();
    // Drops what building the window may have prompted; the test's check for no prompts then
    // covers the opening alone.
    testsupport::clearPrompts();
  }
  void TearDown() override { form.reset(); }

  QString dir;
  std::unique_ptr<TForm1> form;
};

}  // namespace

TEST_P(HandWrittenProjectTest, OpensEveryValueIntoTheWindow) {
  const QString file = dir + "hand.qvd";
  {
    // The inner block closes the file, and so flushes it, before the window opens it.
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(encode(kProject, GetParam()));
  }
  form->openfilefrommenuclick(nullptr, file);
  EXPECT_TRUE(testsupport::prompts().empty());
  // Filling the controls from the file must not count as an edit by the user.
  EXPECT_FALSE(form->ChangesMade);

  // Header.
  EXPECT_EQ(form->Preview->size(), QSize(300, 120));
  EXPECT_EQ(form->Preview->Color(), TColor(0x00ECF5FF));
  // The file's BorderWidth= line holds 0, so this 2 cannot be that line copied over.
  EXPECT_EQ(form->ProjectTabValues.BorderWidth, 2);
  EXPECT_EQ(DataModule1->BorderColor2.Color, clr::Gray);
  EXPECT_TRUE(form->suiCheckBox18->isChecked());
  EXPECT_EQ(DataModule1->TransparentColorDialog.Color, clr::Fuchsia);
  EXPECT_TRUE(form->suiRadioButton9->isChecked());

  // The shape, bottom-most, then the text above it.
  const auto shapes = form->Preview->findChildren<TSmootShape3D*>(Qt::FindDirectChildrenOnly);
  const auto texts = form->Preview->findChildren<TSmoothLabel3D*>(Qt::FindDirectChildrenOnly);
  // Both counts are asserted, not just expected, because first() below needs a list that is not
  // empty.
  ASSERT_EQ(shapes.size(), 1);
  ASSERT_EQ(texts.size(), 1);
  const TSmootShape3D& shape = *shapes.first();
  // QRect takes left, top, width, height, while the file gives Height=40 before Width=60.
  EXPECT_EQ(shape.geometry(), QRect(200, 70, 60, 40));
  EXPECT_EQ(GetShapeName(shape.Shape()), "Rectangle");
  EXPECT_EQ(shape.Brush().Color(), clr::Lime);

  const TSmoothLabel3D& text = *texts.first();
  EXPECT_EQ(form->CurrentText, &text);
  EXPECT_EQ(text.CaptionW(), "Sale today\r\nsecond line");
  EXPECT_EQ(text.pos(), QPoint(12, 5));
  EXPECT_EQ(text.Font().Name(), "Liberation Sans");
  EXPECT_EQ(text.Font().Size(), 18);
  EXPECT_TRUE(text.Font().Style().bold);
  EXPECT_TRUE(text.Font().Style().underline);
  EXPECT_TRUE(form->suiCheckBox11->isChecked());
  EXPECT_EQ(text.Font3D().Shadow().Style(), TSmoothFontShadowStyle::sfssSharp);
  EXPECT_EQ(text.Font3D().Shadow().Color(), TColor(0x00202020));
  EXPECT_EQ(text.Font3D().Shadow().Alpha(), 128);  // 50 % of 255, halves to even
  // 20 % of 255 is exactly 51, so no rounding comes into it.
  EXPECT_EQ(text.Font3D().Alpha(), 51);
  EXPECT_EQ(text.Font3D().CharacterMargin(), 2);
  EXPECT_EQ(text.Font3D().ViewDirection(), 90);
  EXPECT_EQ(text.Font3D().Border().BorderStyle(), TBorderStyle::sbsFlat);

  // Drawn on one line, the line break as a space, and sized to that: red pixels inside its
  // rectangle.
  EXPECT_GT(text.width(), 150);
  // At 96 dpi 18 points are 24 pixels, so two lines set one under the other would not fit below
  // 40.
  EXPECT_LT(text.height(), 40);
  const QImage banner = form->Preview->RenderBanner();
  int red = 0;
  // Also held to the banner's own size, as the label may reach past its edge, where there is no
  // pixel to read.
  for (int y = text.y(); y < text.y() + text.height() && y < banner.height(); ++y)
    for (int x = text.x(); x < text.x() + text.width() && x < banner.width(); ++x) {
      const QColor c = banner.pixelColor(x, y);
      // Limits instead of pure red, because the text is smoothed and 20 % transparent: with a
      // fifth of the background's green of 245 showing through, green comes to about 49, well
      // under 120.
      red += c.red() > 150 && c.green() < 120 && c.blue() < 120;
    }
  EXPECT_GT(red, 100);
  // The shape covers x 200 to 259 and y 70 to 109, so this point is its middle, clear of the
  // 2-pixel edge.
  EXPECT_EQ(banner.pixelColor(230, 90), QColor(0, 255, 0));  // inside the shape

  // Undo to the empty document and Redo back give the same pixels.
  form->UndoButtonClick();
  // The picture compared with was rendered before the Undo, so anything the restored objects lose
  // in drawing shows up here.
  form->RedoButtonClick();
  EXPECT_EQ(form->Preview->RenderBanner(), banner);
}

// The names have to match those encode() compares with; "plain" matches none and so takes its
// 8-bit branch, as a misspelt name would.
INSTANTIATE_TEST_SUITE_P(Encodings, HandWrittenProjectTest,
                         ::testing::Values("utf16le", "utf16be", "utf8bom", "plain"));
