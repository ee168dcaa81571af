// The image view layer: load and save by extension, the colour commands the compress dialogs
// use, and the zoom view widget.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <random>

#include "editor/compress/image_view_widget.h"
#include "tests/codecs/ie_test_util.h"

using ietest::makeRgb;

// Every name goes out and back through the format its extension selects; the mixed-case names show
// that case must not matter. An unknown extension has to fail without creating a file.
TEST(IEImageView, LoadAndSaveByExtension) {
  const QString dir = testsupport::scratchDir();
  TIEImage source;
  // The channels stop at 220 and 200, so nothing overflows, and 23 × 11 pixels give 253 distinct
  // colours. That fits a GIF palette of 256, which is why the GIF can be compared pixel for pixel.
  source.Bitmap = makeRgb(23, 11, [](int x, int y) { return TIERGB::FromRGB(x * 10, y * 20, 77); });
  for (const char* name : {"a.gif", "b.PNG", "c.jpg", "d.JPEG", "e.bmp"}) {
    const QString path = QDir(dir).filePath(name);
    ASSERT_TRUE(source.SaveToFile(path)) << name;
    TIEImage back;
    ASSERT_TRUE(back.LoadFromFile(path)) << name;
    EXPECT_EQ(back.Bitmap.Width(), 23);
    EXPECT_EQ(back.Bitmap.Height(), 11);
    // "jp" matches both c.jpg and d.JPEG. JPEG is lossy, so those two are checked by size alone.
    if (!QString(name).contains("jp", Qt::CaseInsensitive)) {
      EXPECT_EQ(ietest::rgbaOf(back.Bitmap), ietest::rgbaOf(source.Bitmap)) << name;
    }
  }
  EXPECT_FALSE(source.SaveToFile(QDir(dir).filePath("f.xyz")));
  EXPECT_FALSE(QFileInfo::exists(QDir(dir).filePath("f.xyz")));
  TIEImage missing;
  // The bitmap is filled before the failing load, so the width of 23 afterwards shows that a
  // failed load leaves the old picture in place.
  missing.Bitmap = source.Bitmap;
  EXPECT_FALSE(missing.LoadFromFile(QDir(dir).filePath("nothing.gif")));
  EXPECT_EQ(missing.Bitmap.Width(), 23);
}

TEST(IEImageView, AbortedSaveKeepsTheOldFile) {
  const QString dir = testsupport::scratchDir();
  const QString path = QDir(dir).filePath("keep.gif");
  TIEImage img;
  img.Bitmap = makeRgb(40, 40, ietest::photoish);
  ASSERT_TRUE(img.SaveToFile(path));
  const QByteArray before = ietest::readAll(path);
  for (const char* ext : {"gif", "png"}) {
    const QString target = QDir(dir).filePath(QString("keep.") + ext);
    // keep.gif exists from the save above, so only the PNG is written here. An aborted save needs
    // a complete earlier file to leave untouched.
    if (!QFileInfo::exists(target)) {
      ASSERT_TRUE(img.SaveToFile(target));
    }
    const QByteArray old = ietest::readAll(target);
    img.Bitmap = makeRgb(40, 40, [](int x, int) { return TIERGB::FromRGB(x, 0, 0); });
    // The callback runs inside SaveToFile and stops it from 30 percent on. The test never clears
    // Aborting itself, so the full PNG save in the next pass succeeds only if a flag left from an
    // earlier save is not honoured.
    img.Progress.OnProgress = [&](int percent) {
      if (percent >= 30) img.Progress.Aborting = true;
    };
    EXPECT_FALSE(img.SaveToFile(target)) << ext;
    EXPECT_EQ(ietest::readAll(target), old) << ext;
    img.Progress.OnProgress = nullptr;
  }
  EXPECT_EQ(ietest::readAll(path), before);
  // Just keep.gif and keep.png may remain; a partly written temporary file left in the folder
  // would raise the count.
  EXPECT_EQ(QDir(dir).entryList(QDir::Files).size(), 2);
}

TEST(IEImageView, ColourCountReductionAndBlackAndWhite) {
  TIEImage img;
  // Blue is 9 in every row, so the three rows are identical and the count comes from x alone: red
  // runs from 0 to 224 in steps of 4, which makes 57 colours.
  img.Bitmap =
      makeRgb(57, 3, [](int x, int y) { return TIERGB::FromRGB(x * 4, 255 - x * 4, y ? 9 : 9); });
  EXPECT_EQ(img.CalcColorCount(), 57);
  TIEImage copy;
  copy.Assign(img);
  copy.ReduceColors(42);  // the dialog's proposal, Trunc(57 × 0.75)
  EXPECT_LE(copy.CalcColorCount(), 42);
  // The lower bound catches a reduction that meets the limit of 42 by throwing away far too many
  // colours.
  EXPECT_GT(copy.CalcColorCount(), 20);
  // Assign has to copy the pixels: reducing the copy must not change the source.
  EXPECT_EQ(img.CalcColorCount(), 57);

  // Asking for one colour gives the same result as asking for two: a 1-bit bitmap in which both
  // black and white occur.
  for (const int n : {1, 2}) {
    TIEImage bw;
    bw.Assign(img);
    bw.ReduceColors(n);
    EXPECT_EQ(bw.Bitmap.Format(), TIEPixelFormat::Bw1);
    EXPECT_EQ(bw.CalcColorCount(), 2);
  }
  TIEImage one;
  one.Bitmap = makeRgb(5, 5, [](int, int) { return TIERGB::FromRGB(1, 2, 3); });
  EXPECT_EQ(one.CalcColorCount(), 1);
}

TEST(IEImageView, TransparentColourSurvivesTheGifRoad) {
  // The still-GIF export: one colour made transparent, saved, loaded, reduced, saved again.
  const QString dir = testsupport::scratchDir();
  const TIERGB key = TIERGB::FromRGB(255, 0, 255);
  TIEImage banner;
  banner.Bitmap = makeRgb(60, 20, [&](int x, int y) {
    // Blue is 100 in the other pixels and 255 in the key, so none of them can turn transparent by
    // accident. The 1200 pixels hold far more than 256 colours, so saving as GIF must reduce them,
    // and the checks compare transparency instead of exact colours.
    return (x + y) % 7 == 0 ? key : TIERGB::FromRGB(x * 4, y * 12, 100);
  });
  banner.SetTransparentColor(key);
  banner.SetTransparentColor(TIERGB::FromRGB(1, 1, 1));  // absent: changes nothing
  const QString first = QDir(dir).filePath("banner.gif");
  ASSERT_TRUE(banner.SaveToFile(first));
  TIEImage loaded;
  ASSERT_TRUE(loaded.LoadFromFile(first));
  EXPECT_TRUE(loaded.Params.GIF_FlagTranspColor);
  ASSERT_TRUE(loaded.Bitmap.HasAlpha());
  // A GIF pixel is either transparent or opaque, so alpha must come back as exactly 0 or 255, in
  // the same diagonal pattern.
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 60; ++x)
      ASSERT_EQ(loaded.Bitmap.AlphaScanline(y)[x], (x + y) % 7 == 0 ? 0 : 255);

  const int count = loaded.CalcColorCount();
  TIEImage reduced;
  reduced.Assign(loaded);
  reduced.ReduceColors(count * 3 / 4);
  const QString second = QDir(dir).filePath("reduced.gif");
  ASSERT_TRUE(reduced.SaveToFile(second));
  TIEImage back;
  ASSERT_TRUE(back.LoadFromFile(second));
  EXPECT_LE(back.CalcColorCount(), count * 3 / 4 + 1);  // + the transparent entry's colour
  ASSERT_TRUE(back.Bitmap.HasAlpha());
  // Pixel 0 has x + y = 0, a multiple of 7, and was transparent; pixel 1 was not. Both must
  // survive the second reduction and save.
  EXPECT_EQ(back.Bitmap.AlphaScanline(0)[0], 0);
  EXPECT_EQ(back.Bitmap.AlphaScanline(0)[1], 255);
}

TEST(IEImageView, ZoomViewScrollsAndFits) {
  const QString dir = testsupport::scratchDir();
  TIEImage source;
  source.Bitmap = makeRgb(300, 200, ietest::photoish);
  ASSERT_TRUE(source.SaveToFile(QDir(dir).filePath("big.png")));

  TImageViewWidget view;
  view.resize(160, 120);
  view.show();
  EXPECT_TRUE(view.IsEmpty());
  ASSERT_TRUE(view.LoadFromFile(QDir(dir).filePath("big.png")));
  EXPECT_FALSE(view.IsEmpty());
  QSignalSpy changed(&view, &TImageViewWidget::ViewChanged);
  view.SetZoom(200);
  // At 200 percent the picture is 600 × 400 in a view of about 160 × 120, so (100, 50) lies inside
  // the scroll range and is not clamped.
  view.SetViewXY(100, 50);
  EXPECT_EQ(view.ViewX(), 100);
  EXPECT_EQ(view.ViewY(), 50);
  EXPECT_GE(changed.count(), 2);
  view.Fit();
  // The half pixel allows for rounding in the zoom. Width is the tighter side here: 160 / 300 is
  // about 53 percent, against 60 percent for the height.
  EXPECT_LE(view.IO().Bitmap.Width() * view.Zoom() / 100, view.viewport()->width() + 0.5);
  EXPECT_LE(view.IO().Bitmap.Height() * view.Zoom() / 100, view.viewport()->height() + 0.5);
  EXPECT_EQ(view.ViewX(), 0);

  TImageViewWidget other;
  other.Assign(view);
  EXPECT_EQ(other.IO().Bitmap.Width(), 300);
  // Making the corner pixel's colour transparent gives the bitmap an alpha plane, so that
  // switching the channel off has something to remove.
  other.IO().SetTransparentColor(other.IO().Bitmap.PixelRGB(0, 0));
  other.SetEnableAlphaChannel(true);
  EXPECT_TRUE(other.EnableAlphaChannel());
  EXPECT_TRUE(other.IO().Bitmap.HasAlpha());
  other.SetEnableAlphaChannel(false);
  EXPECT_FALSE(other.IO().Bitmap.HasAlpha());
  const QImage shot = other.grab().toImage();
  EXPECT_FALSE(shot.isNull());
  other.Clear();
  EXPECT_TRUE(other.IsEmpty());
}

// Damaged files of every format load or fail, never crash or hang; a failed load keeps the
// image.
TEST(IEImageView, DamagedFilesNeverCrash) {
  TIEImage source;
  source.Bitmap = makeRgb(37, 29, ietest::photoish);
  source.Bitmap.AddAlpha();
  source.Bitmap.AlphaScanline(3)[3] = 0;
  // The fixed seed makes the same damage on every run, so a failure can be repeated.
  std::mt19937 rng(11);
  for (const char* ext : {"gif", "png", "jpg"}) {
    for (const bool interlaced : {false, true}) {
      source.Params.GIF_Interlaced = source.Params.PNG_Interlaced = interlaced;
      source.Params.JPEG_Progressive = interlaced;
      QBuffer out;
      out.open(QIODevice::WriteOnly);
      ASSERT_TRUE(source.SaveToStream(out, ext));
      const QByteArray good = out.data();
      for (int round = 0; round < 150; ++round) {
        QByteArray bad = good;
        const int edits = 1 + int(rng() % 6);
        for (int e = 0; e < edits; ++e) bad[qsizetype(rng() % bad.size())] = char(rng());
        // Every fifth round also cuts the file. The new length is always below the old one and can
        // be 0, which covers an empty stream.
        if (round % 5 == 0) bad.truncate(qsizetype(rng() % bad.size()));
        TIEImage view;
        // The 2 × 3 picture is a marker: after a failed load its height of 3 must still be there.
        // Damage may also miss anything vital, so a successful load is accepted if it yields a
        // picture.
        view.Bitmap = makeRgb(2, 3, ietest::photoish);
        QBuffer in;
        in.setData(bad);
        in.open(QIODevice::ReadOnly);
        if (!view.LoadFromStream(in, ext)) {
          ASSERT_EQ(view.Bitmap.Height(), 3) << ext;
        } else {
          ASSERT_FALSE(view.Bitmap.Empty()) << ext;
        }
      }
    }
  }
}
