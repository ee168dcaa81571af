// Pictures made by other programs (Pillow, ImageMagick, gifsicle, cjpeg, pngquant) and by small
// exact writers, read by every reader of the program: the picture registry, the compress
// dialogs' views, Add Image and the animation lists, each held against Pillow's, ImageMagick's
// or giflib's reading of the same file. Here because the lists' library is the one that links
// all four readers.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTimer>
#include <functional>

#include "animation/animation_grid.h"
#include "animation/animation_list_commands.h"
#include "codecs/image_views/image_view.h"
#include "codecs/picture.h"
#include "editor/compress/gif_compress_dialog.h"
#include "editor/compress/jpeg_compress_dialog.h"
#include "editor/compress/png_compress_dialog.h"
#include "objects/pictures/name_image.h"
#include "objects/pictures/trans_image.h"
#include "support/test_support.h"
#include "tests/codecs/gif_oracle.h"
#include "tests/codecs/ie_test_util.h"
#include "tests/editor/editing_form.h"

namespace {

const QString kWriter =
    QStringLiteral(QUORVEX_SOURCE_DIR "/tests/animation/data/outside_pictures.py");

// The largest difference of one channel between two RGBA pictures; -1 when their sizes differ.
int largestDifference(const QByteArray& a, const QByteArray& b) {
  if (a.size() != b.size() || a.isEmpty()) return -1;
  int most = 0;
  for (qsizetype i = 0; i < a.size(); ++i)
    most = std::max(most, std::abs(int(quint8(a[i])) - int(quint8(b[i]))));
  return most;
}

::testing::AssertionResult samePicture(const QByteArray& ours, const QByteArray& theirs,
                                       int tolerance) {
  const int d = largestDifference(ours, theirs);
  if (d >= 0 && d <= tolerance) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << (d < 0 ? "sizes differ: " + std::to_string(ours.size()) + " bytes against " +
                         std::to_string(theirs.size())
                   : "a channel differs by " + std::to_string(d));
}

// Pixels of a 24 x 16 RGBA picture at least three pixels inside each of its quarters.
QByteArray quarterInsides(const QByteArray& rgba) {
  if (rgba.size() != 24 * 16 * 4) return {};
  QByteArray out;
  for (int y : {2, 5, 10, 13})
    for (int x : {3, 8, 15, 20}) out += rgba.mid((y * 24 + x) * 4, 4);
  return out;
}

// Runs the exact writer (or Pillow) with these arguments; the file named last.
QString write(const QStringList& args) {
  EXPECT_EQ(testsupport::run("python3", QStringList{kWriter} + args), 0)
      << args.join(' ').toStdString();
  return args.last();
}

QString convert(const QStringList& args) {
  EXPECT_EQ(testsupport::run("convert", args), 0) << args.join(' ').toStdString();
  return args.last();
}

QByteArray pillowRgba(const QString& path) {
  QByteArray out;
  testsupport::run("python3", {kWriter, "rgba", path}, &out);
  return out;
}

QByteArray magickRgba(const QString& path) {
  QByteArray out;
  testsupport::run("convert", {path + "[0]", "-auto-orient", "-depth", "8", "rgba:-"}, &out);
  return out;
}

// giflib's frames of a file, as RGBA (the frames of these files cover their screen).
std::vector<QByteArray> giflibFrames(const QString& path, bool* read = nullptr) {
  const giforacle::Gif gif = giforacle::Decode(ietest::readAll(path));
  if (read) *read = gif.ok;
  std::vector<QByteArray> out;
  for (const giforacle::Frame& f : gif.frames) {
    QByteArray rgba;
    for (std::uint8_t p : f.pixels) {
      const QRgb c = p < f.palette.size() ? f.palette[p] : 0;
      rgba.append(char(qRed(c))).append(char(qGreen(c))).append(char(qBlue(c)));
      rgba.append(char(p == f.transparent ? 0 : 255));
    }
    out.push_back(rgba);
  }
  return out;
}

::testing::AssertionResult havePillow() {
  if (testsupport::run("python3", {"-c", "import PIL"}) == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "Python's PIL is missing; scripts/setup installs it (Debian package python3-pil)";
}

// The frame choice of Add Image, recorded and answered.
class PicturesForm : public EditingForm {
 public:
  int framesOffered = 0;
  int frameAnswer = 1;
  bool AskGifFrame(int frameCount, int& frame) override {
    framesOffered = frameCount;
    frame = frameAnswer;
    return frame >= 1 && frame <= frameCount;
  }
};

class OutsidePictures : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testsupport::requireTools({"python3", "convert", "gifsicle", "cjpeg", "pngquant"}));
    ASSERT_TRUE(havePillow());
    const QString program = testsupport::scratchDir();
    QDir().mkpath(program + "/textures");
    QDir().mkpath(program + "/backgrounds");
    SetProgramDirectory(program);
    DataModule1 = new TDataModule1;
    form = std::make_unique<PicturesForm>();
    form->TempDirectory = testsupport::scratchDir() + "/";
    form->QvdDirectory = testsupport::scratchDir();
    form->Preview->resize(468, 120);
    testsupport::clearPrompts();
    dir = testsupport::scratchDir();
  }
  void TearDown() override {
    form.reset();
    delete DataModule1;
    DataModule1 = nullptr;
  }

  QString at(const QString& name) const { return dir + "/" + name; }

  // What Add Image put on the canvas: the picture of the object it added, or nothing.
  std::optional<QImage> addImage(const QString& file) {
    const int before = form->ImageCounter;
    form->framesOffered = 0;
    form->fileAnswers.push_back(file);
    form->Button8Click();
    if (form->ImageCounter == before) return std::nullopt;
    const TPicture& picture = form->CurrentTransImage && form->CurrentTransImage->FileName == file
                                  ? form->CurrentTransImage->Picture()
                                  : form->CurrentImage->Picture();
    if (!picture.Graphic()) return std::nullopt;
    return picture.Graphic()->ToImage();
  }

  QStringList promptTexts() const { return testsupport::promptTexts(); }

  std::unique_ptr<PicturesForm> form;
  QString dir;
};

// The readers a case goes through.
enum : unsigned { kRegistry = 1, kView = 2, kAddImage = 4, kLists = 8 };

struct Case {
  QString name;
  QString file;
  QByteArray expected;  // the other program's RGBA of the (first) picture
  int tolerance = 0;
  unsigned readers = kRegistry | kView | kAddImage;
  int frames = 1;  // the pictures the lists and Add Image find
};

}  // namespace

TEST_F(OutsidePictures, EveryReaderReadsThemAsOtherProgramsDo) {
  std::vector<Case> cases;
  // Photos turned by their EXIF orientation: four coloured quarters, so any turn shows.
  const QString upright =
      convert({"-size", "24x16", "xc:white", "-fill", "red", "-draw", "rectangle 0,0 11,7", "-fill",
               "lime", "-draw", "rectangle 12,0 23,7", "-fill", "blue", "-draw",
               "rectangle 0,8 11,15", at("upright.png")});
  // ImageMagick writes the tag into an EXIF block it was given: one of Pillow's, orientation 1.
  const QString withExif = write({"orient", "1", upright, at("exif-base.jpg")});
  const struct {
    int k;
    QStringList turn;
    const char* name;
  } turns[] = {{1, {}, "TopLeft"},
               {2, {"-flop"}, "TopRight"},
               {3, {"-rotate", "180"}, "BottomRight"},
               {4, {"-flip"}, "BottomLeft"},
               {5, {"-transpose"}, "LeftTop"},
               {6, {"-rotate", "-90"}, "RightTop"},
               {7, {"-transverse"}, "RightBottom"},
               {8, {"-rotate", "90"}, "LeftBottom"}};
  for (const auto& t : turns) {
    const QString pillow = write({"orient", QString::number(t.k), upright,
                                  at(QStringLiteral("pillow-orientation-%1.jpg").arg(t.k))});
    const QString magick =
        convert(QStringList{withExif} + t.turn +
                QStringList{"-orient", t.name, "-quality", "95",
                            at(QStringLiteral("magick-orientation-%1.jpg").arg(t.k))});
    for (const QString& file : {pillow, magick}) {
      // Both readings, Pillow's and ImageMagick's, agree with the upright picture.
      EXPECT_TRUE(samePicture(magickRgba(file), pillowRgba(file), 12)) << file.toStdString();
      cases.push_back({QFileInfo(file).fileName(), file, pillowRgba(file), 12});
    }
  }
  const QString cjpeg = at("cjpeg.jpg");
  ASSERT_EQ(testsupport::run("cjpeg", {"-quality", "90", "-outfile", cjpeg,
                                       convert({upright, at("upright.ppm")})}),
            0);
  cases.push_back({"cjpeg, no EXIF", cjpeg, pillowRgba(cjpeg), 2});

  // 16-bit BMPs at full brightness, as ImageMagick reads them.
  for (const QString kind : {"555", "565"}) {
    const QString exact = write({"bmp16", kind, at("exact" + kind + ".bmp")});
    const QString magick =
        convert({upright, "-define", "bmp:subtype=RGB" + kind, at("magick" + kind + ".bmp")});
    for (const QString& file : {exact, magick})
      cases.push_back({QFileInfo(file).fileName(), file, ietest::magickRgba(file)});
  }
  // A plain 32-bit BMP whose fourth byte is 0 in all but one of its 1,035 pixels: opaque, as
  // Pillow shows it.
  const QString stray = write({"bmp32-stray", at("stray.bmp")});
  cases.push_back({"32-bit BMP, a stray fourth byte", stray, pillowRgba(stray)});

  // A still GIF with a block after its only picture is one picture.
  const QString still =
      convert({"-size", "30x20", "gradient:red-blue", "-colors", "16", at("still.gif")});
  for (const QString kind : {"comment", "text", "app"}) {
    const QString file = write({"gif-after", kind, still, at("still-" + kind + ".gif")});
    const std::vector<QByteArray> frames = giflibFrames(file);
    ASSERT_EQ(frames.size(), 1u) << kind.toStdString();
    cases.push_back({"still GIF, " + kind + " after", file, frames[0], 0,
                     kRegistry | kView | kAddImage | kLists});
  }
  // LZW code size 1, read as giflib reads it.
  const QString codeSize1 = write({"gif-codesize1", at("codesize1.gif")});
  cases.push_back({"LZW code size 1", codeSize1, giflibFrames(codeSize1).at(0), 0,
                   kRegistry | kView | kAddImage | kLists});

  // sRGB or iCCP beside a gAMA that contradicts it: the colour space stands, as in Pillow.
  for (const QString kind : {"srgb-first", "srgb-after", "iccp-first"}) {
    const QString file = write({"png-gamma", kind, at("gamma-" + kind + ".png")});
    cases.push_back({"PNG " + kind, file, pillowRgba(file)});
  }
  // pngquant's palette file of the same picture, with its own chunks.
  const QString quant = at("gamma-srgb-first-fs8.png");
  ASSERT_EQ(testsupport::run("pngquant",
                             {"--force", "--output", quant, "16", at("gamma-srgb-first.png")}),
            0);
  cases.push_back({"pngquant", quant, pillowRgba(quant)});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    ASSERT_FALSE(c.expected.isEmpty());
    if (c.readers & kRegistry) {
      TPicture picture;
      try {
        picture.LoadFromFile(c.file);
        EXPECT_TRUE(
            samePicture(ietest::rgbaOf(picture.Graphic()->ToImage()), c.expected, c.tolerance))
            << "the picture registry";
      } catch (const std::exception& e) {
        ADD_FAILURE() << "the picture registry: " << e.what();
      }
    }
    if (c.readers & kView) {
      TIEImage view;
      EXPECT_TRUE(view.LoadFromFile(c.file)) << "the compress dialogs' view";
      EXPECT_TRUE(samePicture(ietest::rgbaOf(view.Bitmap), c.expected, c.tolerance))
          << "the compress dialogs' view";
    }
    if (c.readers & kAddImage) {
      testsupport::clearPrompts();
      const std::optional<QImage> added = addImage(c.file);
      ASSERT_TRUE(added) << promptTexts().join('\n').toStdString();
      EXPECT_EQ(form->framesOffered, c.frames > 1 ? c.frames : 0) << "Add Image";
      EXPECT_TRUE(samePicture(ietest::rgbaOf(*added), c.expected, c.tolerance)) << "Add Image";
    }
    if (c.readers & kLists) {
      TAnimationList list;
      const TAnimationList::TAdded added = list.AddFile(c.file);
      EXPECT_EQ(added.count, c.frames) << "the lists";
      EXPECT_EQ(added.animated, c.frames > 1) << "the lists";
      EXPECT_TRUE(samePicture(ietest::rgbaOf(list.Row(0).thumbnail), c.expected, c.tolerance))
          << "the lists";
    }
  }
}

// A GIF cut inside its last frame keeps the frames that arrived whole, and the user is told;
// cut inside its first picture it holds none. giflib reads the uncut file.
TEST_F(OutsidePictures, AGifCutShortKeepsItsWholeFramesAndSaysSo) {
  QStringList frames;
  for (const char* g : {"gradient:red-blue", "gradient:lime-yellow", "gradient:navy-orange"})
    frames << convert(
        {"-size", "40x30", g, "-colors", "32", at(QStringLiteral("f%1.gif").arg(frames.size()))});
  const QString whole = at("whole.gif");
  ASSERT_EQ(testsupport::run("gifsicle", QStringList{"--loopcount=forever", "-d20"} + frames +
                                             QStringList{"-o", whole}),
            0);
  const std::vector<QByteArray> expected = giflibFrames(whole);
  ASSERT_EQ(expected.size(), 3u);
  const QString cut = write({"gif-cut", whole, at("cut.gif")});
  bool giflibRead = true;
  giflibFrames(cut, &giflibRead);
  EXPECT_FALSE(giflibRead) << "giflib refuses the cut file";
  const QString told = CutShortMessage(QDir::toNativeSeparators(cut));

  TPicture picture;
  picture.LoadFromFile(cut);
  auto* gif = dynamic_cast<TGIFImage*>(picture.Graphic());
  ASSERT_NE(gif, nullptr);
  EXPECT_TRUE(gif->CutShort());
  ASSERT_EQ(gif->Frames().GetCount(), 2) << "the picture registry";
  for (int i = 0; i < 2; ++i) {
    gif->FixedFrameIndex = i;
    EXPECT_TRUE(samePicture(ietest::rgbaOf(gif->ToImage()), expected[size_t(i)], 0)) << i;
  }

  TIEImage view;
  EXPECT_TRUE(view.LoadFromFile(cut));
  EXPECT_TRUE(samePicture(ietest::rgbaOf(view.Bitmap), expected[0], 0)) << "the view";
  {
    TfrmGifCompress dialog;
    dialog.OpenDialog1.Choose = [&](QWidget*, const QString&, QString& chosen) {
      chosen = cut;
      return true;
    };
    dialog.suiButton4Click();
    EXPECT_TRUE(promptTexts().contains(told)) << "the GIF compress dialog";
    EXPECT_TRUE(samePicture(ietest::rgbaOf(dialog.ImageView1->IO().Bitmap), expected[0], 0))
        << "the GIF compress dialog";
    testsupport::clearPrompts();
  }

  form->frameAnswer = 2;
  const std::optional<QImage> added = addImage(cut);
  ASSERT_TRUE(added);
  EXPECT_EQ(form->framesOffered, 2) << "Add Image offers the whole frames";
  EXPECT_TRUE(samePicture(ietest::rgbaOf(*added), expected[1], 0));
  EXPECT_EQ(promptTexts(), QStringList{told});

  testsupport::clearPrompts();
  DataModule1->OpenBackgroundPictureDialog1.FileName = cut;
  form->SetBackgroundToImage();
  EXPECT_EQ(promptTexts(), QStringList{told}) << "the background picture";

  testsupport::clearPrompts();
  TAnimationGrid grid(TAnimationGridColumns{}, {});
  const std::optional<TAnimationList::TAdded> listed = animlist::AddFileOrTell(grid, cut);
  ASSERT_TRUE(listed);
  EXPECT_EQ(listed->count, 2) << "the lists";
  EXPECT_TRUE(samePicture(ietest::rgbaOf(grid.List().Row(1).thumbnail), expected[1], 0));
  EXPECT_EQ(promptTexts(), QStringList{told});

  // Cut inside the first picture: nothing to show, and every reader says why.
  const QString first = at("first.gif");
  ietest::writeAll(first, ietest::readAll(frames[0]).chopped(20));
  EXPECT_THROW(picture.LoadFromFile(first), EInvalidGraphic);
  EXPECT_FALSE(view.LoadFromFile(first));
  testsupport::clearPrompts();
  EXPECT_FALSE(addImage(first));
  EXPECT_EQ(promptTexts(), QStringList{"The file was cut short: it ends inside its first "
                                       "picture, so it holds no whole picture."});
}

// A GIF header followed by nothing but zeros holds no picture, whichever reader takes it.
TEST_F(OutsidePictures, AGifOfZerosHoldsNoPictureInEveryReader) {
  const QString zeros = at("zeros.gif");
  QByteArray bytes = ietest::readAll(convert({"-size", "4x4", "xc:red", at("red.gif")}));
  bytes.truncate(13 + 6);  // the header and its 2-entry table
  ietest::writeAll(zeros, bytes + QByteArray(200000, '\0'));
  const QString message = QStringLiteral("The file holds no picture.");

  TPicture picture;
  try {
    picture.LoadFromFile(zeros);
    ADD_FAILURE() << "the picture registry read it";
  } catch (const EInvalidGraphic& e) {
    EXPECT_EQ(QString::fromUtf8(e.what()), message);
  }
  TIEImage view;
  EXPECT_FALSE(view.LoadFromFile(zeros));
  EXPECT_EQ(view.Progress.Failure, message);
  EXPECT_FALSE(addImage(zeros));
  EXPECT_EQ(promptTexts(), QStringList{message});
  TAnimationList list;
  try {
    list.AddFile(zeros);
    ADD_FAILURE() << "the lists took it";
  } catch (const std::exception& e) {
    EXPECT_TRUE(QString::fromUtf8(e.what()).contains("holds no picture")) << e.what();
  }
}

// Every orientation, from Pillow and from ImageMagick, stands upright on the canvas (as a
// background picture and as an image object) and in the saved banner; a JPEG written from such a
// photo carries no turn of its own.
TEST_F(OutsidePictures, PhotosStandUprightOnTheCanvasAndInTheSavedBanner) {
  TfrmpngCompress png;
  TfrmJpegCompress jpeg;
  frmpngCompress = &png;
  frmJpegCompress = &jpeg;
  const QString upright =
      convert({"-size", "24x16", "xc:white", "-fill", "red", "-draw", "rectangle 0,0 11,7", "-fill",
               "lime", "-draw", "rectangle 12,0 23,7", "-fill", "blue", "-draw",
               "rectangle 0,8 11,15", at("upright.png")});
  const QByteArray expected = pillowRgba(upright);
  const QString withExif = write({"orient", "1", upright, at("exif-base.jpg")});
  const QStringList magickTurns[] = {{},
                                     {"-flop", "-orient", "TopRight"},
                                     {"-rotate", "180", "-orient", "BottomRight"},
                                     {"-flip", "-orient", "BottomLeft"},
                                     {"-transpose", "-orient", "LeftTop"},
                                     {"-rotate", "-90", "-orient", "RightTop"},
                                     {"-transverse", "-orient", "RightBottom"},
                                     {"-rotate", "90", "-orient", "LeftBottom"}};
  form->Preview->resize(24, 16);
  for (int k = 1; k <= 8; ++k) {
    const QString files[] = {
        write({"orient", QString::number(k), upright, at(QStringLiteral("p%1.jpg").arg(k))}),
        convert(QStringList{withExif} + magickTurns[k - 1] +
                QStringList{"-quality", "95", at(QStringLiteral("m%1.jpg").arg(k))})};
    for (const QString& file : files) {
      SCOPED_TRACE(file.toStdString());
      form->ChangesMade = false;
      form->NewDocument();
      form->Preview->resize(24, 16);
      DataModule1->OpenBackgroundPictureDialog1.FileName = file;
      form->SetBackgroundToImage();
      EXPECT_TRUE(samePicture(ietest::rgbaOf(form->RenderBannerBitmap()), expected, 12))
          << "background";
      ASSERT_TRUE(addImage(file));
      EXPECT_TRUE(samePicture(ietest::rgbaOf(form->RenderBannerBitmap()), expected, 12))
          << "canvas";
      const QString banner = at(QStringLiteral("banner%1.png").arg(k));
      DataModule1->SaveDialog1.FileName = banner;
      QTimer::singleShot(0, &png, [&png] { png.suiButton2->click(); });
      form->SavePngBanner();
      EXPECT_TRUE(samePicture(pillowRgba(banner), expected, 12)) << "saved banner";
    }
    // The JPEG dialog writes the photo again upright, its EXIF saying so.
    const QString copy = at(QStringLiteral("copy%1.jpg").arg(k));
    QFile::copy(files[0], copy);
    jpeg.OpenDialog1.Choose = [&](QWidget*, const QString&, QString& chosen) {
      chosen = copy;
      return true;
    };
    jpeg.suiButton4Click();
    jpeg.suiButton1Click();
    // Subsampled chroma blurs the quarters' edges: their inner pixels tell the turn.
    EXPECT_TRUE(samePicture(quarterInsides(pillowRgba(copy)), quarterInsides(expected), 16))
        << "compressed copy " << k;
    EXPECT_TRUE(samePicture(quarterInsides(ietest::magickRgba(copy)), quarterInsides(expected), 16))
        << "not turned again " << k;
  }
  frmpngCompress = nullptr;
  frmJpegCompress = nullptr;
}

// A compress dialog that cannot show a file says why, in the picture registry's words; a GIF of
// LZW code size 1 opens in the GIF dialog as giflib reads it.
TEST_F(OutsidePictures, TheCompressDialogsSayWhyTheyCannotOpenAFile) {
  TfrmGifCompress gifDialog;
  TfrmJpegCompress jpegDialog;
  TfrmpngCompress pngDialog;
  const QString twelveBits = write({"jpeg12", at("twelve.jpg")});
  const QString zeros = at("zeros.gif");
  ietest::writeAll(
      zeros, ietest::readAll(convert({"-size", "4x4", "xc:red", at("red.gif")})).left(13 + 6) +
                 QByteArray(5000, '\0'));
  const QString firstCut = at("first-cut.gif");
  ietest::writeAll(firstCut, ietest::readAll(convert({"-size", "40x30", "gradient:red-blue",
                                                      "-colors", "32", at("gradient.gif")}))
                                 .chopped(40));
  const QString badPng = at("bad.png");
  ietest::writeAll(badPng,
                   ietest::readAll(convert({"-size", "8x8", "xc:red", at("red.png")})).left(40));
  QString registrySays;
  try {
    TPicture picture;
    picture.LoadFromFile(badPng);
  } catch (const std::exception& e) {
    registrySays = QString::fromUtf8(e.what());
  }
  ASSERT_FALSE(registrySays.isEmpty());

  const struct {
    TCompressDialog* dialog;
    QString file, reason;
  } cases[] = {
      {&jpegDialog, twelveBits, "JPEG files with 12 bits per sample are not supported."},
      {&gifDialog, zeros, "The file holds no picture."},
      {&gifDialog, firstCut,
       "The file was cut short: it ends inside its first picture, so it holds no whole picture."},
      {&pngDialog, badPng, registrySays},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file.toStdString());
    testsupport::clearPrompts();
    c.dialog->OpenDialog1.Choose = [&](QWidget*, const QString&, QString& chosen) {
      chosen = c.file;
      return true;
    };
    c.dialog->suiButton4Click();
    EXPECT_EQ(promptTexts(), QStringList{TCompressDialog::CannotOpenMessage(c.file, c.reason)});
    EXPECT_TRUE(c.dialog->ImageView1->IO().Bitmap.Empty());
  }

  const QString codeSize1 = write({"gif-codesize1", at("codesize1.gif")});
  testsupport::clearPrompts();
  gifDialog.OpenDialog1.Choose = [&](QWidget*, const QString&, QString& chosen) {
    chosen = codeSize1;
    return true;
  };
  gifDialog.suiButton4Click();
  EXPECT_EQ(promptTexts(), QStringList{});
  EXPECT_TRUE(samePicture(ietest::rgbaOf(gifDialog.ImageView1->IO().Bitmap),
                          giflibFrames(codeSize1).at(0), 0));
}
