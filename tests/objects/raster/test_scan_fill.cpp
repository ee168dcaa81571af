// The own aliased rasteriser against QPainter's: text outlines, wide strokes, odd shapes and paths
// off the device must set exactly the samples an aliased QPainter fill sets.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <cmath>
#include <cstring>

#include "objects/raster/scan_fill.h"
#include "objects/text/text_geometry.h"
#include "support/test_support.h"

namespace {
const QString kBold = "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf";
const QString kSerif = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";

// Draws as the renderer's passes do: aliased, on bytes, rows flipped onto bottom-up memory.
QImage QtMask(int w, int h, const std::function<void(QPainter&)>& draw) {
  QImage img(w, h, QImage::Format_Alpha8);
  img.fill(0);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setTransform(QTransform(1, 0, 0, -1, 0, h));
  draw(p);
  p.end();
  return img;
}

struct TOwnMask {
  std::vector<std::uint8_t> bits;
  TByteMask mask;
  TMaskBounds written;
  TOwnMask(int w, int h) : bits(std::size_t(w) * std::size_t(h), 0), mask{bits.data(), w, w, h} {}
};

// Compares bytes (any non-zero counts as set), reporting the first differing sample.
void ExpectSameMask(const QImage& want, const TOwnMask& got, const std::string& what) {
  int diffs = 0, fx = -1, fy = -1;
  for (int y = 0; y < want.height(); ++y)
    for (int x = 0; x < want.width(); ++x) {
      const bool a = want.constScanLine(y)[x] != 0;
      const bool b = got.bits[std::size_t(y) * std::size_t(got.mask.stride) + std::size_t(x)] != 0;
      if (a != b && diffs++ == 0) fx = x, fy = y;
    }
  EXPECT_EQ(diffs, 0) << what << ": first at " << fx << "," << fy;
}

void CheckFill(const QPainterPath& path, int w, int h, const std::string& what) {
  const QImage want = QtMask(w, h, [&](QPainter& p) { p.fillPath(path, QBrush(Qt::white)); });
  TOwnMask got(w, h);
  TScanFill fill;
  ASSERT_TRUE(
      fill.Fill(path, QTransform(1, 0, 0, -1, 0, h), got.mask, 1, {0, 0, w, h}, &got.written))
      << what;
  ExpectSameMask(want, got, what);
}

void CheckStroke(const QPainterPath& path, int pen, int w, int h, const std::string& what) {
  const QImage want = QtMask(w, h, [&](QPainter& p) {
    p.strokePath(path, QPen(QBrush(Qt::white), pen, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  });
  TOwnMask got(w, h);
  TScanFill fill;
  ASSERT_TRUE(fill.Fill(TScanFill::StrokeOutline(path, pen), QTransform(1, 0, 0, -1, 0, h),
                        got.mask, 1, {0, 0, w, h}, &got.written))
      << what;
  ExpectSameMask(want, got, what);
}

TTextFont Font(const QString& file, int height, bool italic = false, bool underline = false) {
  TLogFont lf;
  lf.faceName = file;
  lf.height = height;
  lf.italic = italic;
  lf.underline = underline;
  return TTextFont(lf);
}
}  // namespace

TEST(ScanFill, TextOutlinesAtManySizesAndAnglesMatchQPainter) {
  ASSERT_TRUE(testsupport::requireFile(kBold, "fonts-liberation2"));
  ASSERT_TRUE(testsupport::requireFile(kSerif, "fonts-dejavu-core"));
  struct Case {
    QString file, text;
    int height, escapement, extra;
    bool italic;
  };
  const Case cases[] = {
      {kBold, "Quorvex banner text", 240, 0, 24, false},
      {kBold, "gjpqy @&%", 96, 150, 8, false},
      {kBold, "Sale -50%", 37, 900, 0, true},
      {kSerif, "Oswald 0123456789", 160, -275, 16, false},
      {kSerif, "MW iil", 13, 1800, 2, false},
      {kSerif, "\u00c5\u00df\u00e9 \u03a9", 310, 2700, 0, true},
  };
  for (const Case& c : cases) {
    const TTextFont font = Font(c.file, c.height, c.italic);
    const QPainterPath path = font.TextPath(c.text, QPointF(37, 41), c.extra, c.escapement);
    const QRectF box = path.controlPointRect();
    const int w = int(box.right()) + 40, h = int(box.bottom()) + 40;
    const std::string what = c.text.toStdString() + " " + std::to_string(c.height);
    CheckFill(path, w, h, what);
    for (int pen : {2, 9, 24, 57})
      CheckStroke(path, pen, w, h, what + " pen " + std::to_string(pen));
  }
}

TEST(ScanFill, PathsCutByTheDeviceAndBothFillRulesMatchQPainter) {
  // Off every side, crossing corners, self-intersecting, odd-even and winding, tiny and huge.
  QRandomGenerator rng(28);
  for (int i = 0; i < 60; ++i) {
    const int w = 20 + int(rng.bounded(300)), h = 20 + int(rng.bounded(200));
    QPainterPath path;
    path.setFillRule(i % 2 ? Qt::OddEvenFill : Qt::WindingFill);
    const auto pt = [&] {
      return QPointF(rng.bounded(w * 1.6) - w * 0.3, rng.bounded(h * 1.6) - h * 0.3);
    };
    for (int sub = 0; sub < 1 + i % 3; ++sub) {
      path.moveTo(pt());
      for (int k = 0; k < 3 + i % 5; ++k) {
        if (k % 2)
          path.cubicTo(pt(), pt(), pt());
        else
          path.lineTo(pt());
      }
      if (sub % 2) path.closeSubpath();
    }
    const std::string what = "random " + std::to_string(i);
    CheckFill(path, w, h, what);
    CheckStroke(path, 2 + i % 19, w, h, what);
  }
  QPainterPath far;
  far.addEllipse(QRectF(-5000, -3000, 9000, 7000));
  CheckFill(far, 120, 90, "ellipse round the device");
  QPainterPath apart;
  apart.addEllipse(QRectF(200, 10, 40, 40));
  CheckFill(apart, 120, 90, "ellipse right of the device");
  QPainterPath sliver;
  sliver.addRect(QRectF(10.49, 3.2, 0.03, 60));
  sliver.addRect(QRectF(3.2, 20.51, 80, 0.02));
  CheckFill(sliver, 120, 90, "slivers at sample centres");
}

TEST(ScanFill, RefusesWhatItDoesNotReproduceAndKeepsToItsArea) {
  QPainterPath path;
  path.addEllipse(QRectF(5, 5, 50, 30));
  TOwnMask got(64, 40);
  TScanFill fill;
  EXPECT_FALSE(fill.Fill(path, QTransform().rotate(30), got.mask, 1, {0, 0, 64, 40}, nullptr));
  QPainterPath huge;
  huge.addRect(QRectF(0, 0, 2e7, 10));
  EXPECT_FALSE(fill.Fill(huge, QTransform(), got.mask, 1, {0, 0, 64, 40}, nullptr));
  EXPECT_TRUE(std::all_of(got.bits.begin(), got.bits.end(), [](std::uint8_t b) { return !b; }));

  // Only the given area is written, with the value asked for, and the bounds say where.
  ASSERT_TRUE(fill.Fill(path, QTransform(), got.mask, 7, {10, 8, 30, 20}, &got.written));
  EXPECT_EQ(got.written.left, 10);
  EXPECT_EQ(got.written.top, 8);
  EXPECT_EQ(got.written.right, 30);
  EXPECT_EQ(got.written.bottom, 20);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 64; ++x) {
      const std::uint8_t v = got.bits[std::size_t(y * 64 + x)];
      const bool inside = x >= 10 && x < 30 && y >= 8 && y < 20;
      EXPECT_TRUE(v == 0 || (v == 7 && inside)) << x << "," << y;
    }

  // The two shortcuts QPainter takes for a stroke or a clip are recognised.
  QPainterPath lines;
  lines.moveTo(1, 1);
  lines.lineTo(9, 9);
  QPainterPath rect;
  rect.addRect(QRectF(1, 2, 3, 4));
  EXPECT_TRUE(TScanFill::PainterTakesShortcut(lines));
  EXPECT_TRUE(TScanFill::PainterTakesShortcut(rect));
  EXPECT_FALSE(TScanFill::PainterTakesShortcut(path));
}

TEST(ScanFill, FaceAreaMatchesAGradientDrawnThroughTheOutlineAsAClip) {
  // The text face: an image drawn through the outline as a clip lands exactly on the fill's
  // samples inside the image's rectangle (memory rows counted from the bottom).
  ASSERT_TRUE(testsupport::requireFile(kBold, "fonts-liberation2"));
  const TTextFont font = Font(kBold, 200, true);
  const QPainterPath path = font.TextPath("Face Wq", QPointF(-13, 21), 8, 40);
  const int w = 700, h = 260;
  const QRect r(30, 17, 500, 180);
  const QImage want = QtMask(w, h, [&](QPainter& p) {
    QImage g(r.size(), QImage::Format_ARGB32_Premultiplied);
    g.fill(0xFFFFFFFFu);
    p.setClipPath(path);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(r.topLeft(), g);
  });
  TOwnMask got(w, h);
  TScanFill fill;
  ASSERT_TRUE(fill.Fill(path, QTransform(1, 0, 0, -1, 0, h), got.mask, 2,
                        {r.left(), h - (r.top() + r.height()), r.left() + r.width(), h - r.top()},
                        &got.written));
  ExpectSameMask(want, got, "face");
}

namespace {
// The samples a tracing sets, whatever the cut of its spans.
std::vector<std::uint8_t> SamplesOf(const TSpans& spans, int w, int h) {
  std::vector<std::uint8_t> bits(std::size_t(w) * std::size_t(h), 0);
  TScanFill::Paint(spans, {bits.data(), w, w, h}, 1, {0, 0, w, h}, nullptr);
  return bits;
}

// A text traced whole and part by part.
struct TTextCase {
  QString file, text;
  int height, escapement, extra;
  bool underline;
  QPointF at;
  QPainterPath Path() const {
    return Font(file, height, false, underline).TextPath(text, at, extra, escapement);
  }
};
}  // namespace

TEST(ScanFill, PartByPartTracingSetsTheWholeTracingsSamples) {
  // Texts whose glyphs overlap (each other and an underline through them all), that run right to
  // left or round a circle, reach past the device, or are mostly drawn where the last text was;
  // traced whole and part by part, once with the parts new and once found kept, and again on a
  // narrower device that cuts through the glyphs kept at its edge.
  ASSERT_TRUE(testsupport::requireFile(kBold, "fonts-liberation2"));
  ASSERT_TRUE(testsupport::requireFile(kSerif, "fonts-dejavu-core"));
  const TTextCase cases[] = {
      {kBold, "Quorvex banner 00", 320, 0, 8, false, {30, 20}},
      {kBold, "Quorvex banner 01", 320, 0, 8, false, {30, 20}},
      {kBold, "AVAWfi jjj", 240, 0, -40, false, {20, 10}},
      {kSerif, "Under Lined", 200, 0, 0, true, {12, 8}},
      {kSerif, "Right to left", 160, 1800, 4, false, {900, 200}},
      {kBold, "Off the edge", 200, 0, 0, false, {-150, -40}},
      // Letters repeated at origins off the whole samples.
      {kBold, "nnn eee nnn", 320, 0, 3, false, {30.25, 20.5}},
  };
  TScanFill whole, parts;
  for (const TTextCase& c : cases) {
    const QPainterPath path = c.Path();
    const QRectF box = path.controlPointRect();
    const int w = int(box.right()) + 40, h = int(box.bottom()) + 40;
    for (int width : {w, w / 2, w}) {
      const QTransform flip(1, 0, 0, -1, 0, h);
      TSpans want, got;
      ASSERT_TRUE(whole.Trace(path, flip, width, h, want));
      for (int turn = 0; turn < 2; ++turn) {
        ASSERT_TRUE(parts.TraceParts(path, flip, width, h, got));
        EXPECT_EQ(SamplesOf(got, width, h), SamplesOf(want, width, h))
            << c.text.toStdString() << " width " << width << " turn " << turn;
      }
    }
  }
  // A circle of separate glyphs in every direction, and any odd-even path at all.
  const TTextFont font = Font(kBold, 120);
  QPainterPath circle;
  circle.setFillRule(Qt::OddEvenFill);
  for (int i = 0; i < 12; ++i)
    circle.addPath(
        font.TextPath(QString(QChar(u'A' + i)),
                      QPointF(400 + 300 * std::cos(i * 0.52), 400 + 300 * std::sin(i * 0.52)), 0,
                      -i * 300, true));
  QRandomGenerator rng(56);
  std::vector<QPainterPath> paths{circle};
  for (int i = 0; i < 30; ++i) {
    QPainterPath p;
    p.setFillRule(Qt::OddEvenFill);
    for (int k = 0; k < 4; ++k) {
      p.moveTo(rng.bounded(800.0) - 50, rng.bounded(800.0) - 50);
      for (int j = 0; j < 3; ++j)
        p.cubicTo(rng.bounded(800.0), rng.bounded(800.0), rng.bounded(800.0), rng.bounded(800.0),
                  rng.bounded(800.0), rng.bounded(800.0));
    }
    paths.push_back(p);
  }
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const QTransform flip(1, 0, 0, -1, 0, 760);
    TSpans want, got;
    ASSERT_TRUE(whole.Trace(paths[i], flip, 780, 760, want));
    ASSERT_TRUE(parts.TraceParts(paths[i], flip, 780, 760, got));
    EXPECT_EQ(SamplesOf(got, 780, 760), SamplesOf(want, 780, 760)) << "path " << i;
  }
  // Flat edges clipped by the side of a narrower device, after the same parts on a wider one.
  for (int i = 0; i < 40; ++i) {
    QPainterPath p;
    p.setFillRule(Qt::OddEvenFill);
    const double y = 20 + rng.bounded(300.0);
    p.moveTo(10 + rng.bounded(50.0), y);
    p.lineTo(700 + rng.bounded(50.0), y + 2 + rng.bounded(40.0));
    p.lineTo(10 + rng.bounded(50.0), y + 30 + rng.bounded(40.0));
    p.closeSubpath();
    for (int width : {780, 300 + int(rng.bounded(200))}) {
      const QTransform flip(1, 0, 0, -1, 0, 400);
      TSpans want, got;
      ASSERT_TRUE(whole.Trace(p, flip, width, 400, want));
      ASSERT_TRUE(parts.TraceParts(p, flip, width, 400, got));
      EXPECT_EQ(SamplesOf(got, width, 400), SamplesOf(want, width, 400))
          << "flat " << i << " width " << width;
    }
  }
  // What the whole tracing refuses, tracing by parts refuses too.
  QPainterPath huge;
  huge.setFillRule(Qt::OddEvenFill);
  huge.addRect(QRectF(0, 0, 2e7, 10));
  huge.addRect(QRectF(3e7, 0, 10, 10));
  TSpans none;
  EXPECT_FALSE(parts.TraceParts(huge, QTransform(), 64, 40, none));
  EXPECT_FALSE(parts.TraceParts(circle, QTransform().rotate(30), 64, 40, none));
}

TEST(ScanFill, StrokesPartByPartSetTheWholeStrokesSamples) {
  // A text's stroke traced whole and part by part, with pens narrow and wide enough for the
  // letters' strokes to run into each other and into their own holes (where the windings of
  // their outlines sum), in both directions, at the device's edges and beyond them, twice (the
  // second time from the kept parts), then on a narrower device; and strokes of any paths.
  ASSERT_TRUE(testsupport::requireFile(kBold, "fonts-liberation2"));
  ASSERT_TRUE(testsupport::requireFile(kSerif, "fonts-dejavu-core"));
  const TTextCase cases[] = {
      {kBold, "Quorvex banner 00", 320, 0, 8, false, {60, 60}},
      {kBold, "AVAWfi jjj oeo", 240, 0, -40, false, {40, 40}},
      {kSerif, "Under Lined", 200, 0, 0, true, {40, 30}},
      {kSerif, "Right to left", 160, 1800, 4, false, {900, 200}},
      {kBold, "Off the edge", 200, 0, 0, false, {-150, -40}},
      // Letters repeated at origins off the whole samples.
      {kBold, "nnn eee nnn", 320, 0, 3, false, {30.25, 20.5}},
  };
  TScanFill whole, parts;
  for (const TTextCase& c : cases)
    for (int pen : {2, 9, 48, 130}) {
      const QPainterPath path = c.Path();
      const QRectF box = path.controlPointRect();
      const int w = int(box.right()) + 80, h = int(box.bottom()) + 80;
      for (int width : {w, w, w / 2}) {
        const QTransform flip(1, 0, 0, -1, 0, h);
        TSpans want, got;
        ASSERT_TRUE(whole.Trace(TScanFill::StrokeOutline(path, pen), flip, width, h, want));
        ASSERT_TRUE(parts.TraceStrokeParts(path, pen, flip, width, h, got));
        EXPECT_EQ(SamplesOf(got, width, h), SamplesOf(want, width, h))
            << c.text.toStdString() << " pen " << pen << " width " << width;
      }
    }
  std::vector<QPainterPath> paths;
  QRandomGenerator rng(91);
  for (int i = 0; i < 30; ++i) {
    QPainterPath p;
    p.setFillRule(Qt::OddEvenFill);
    for (int k = 0; k < 5; ++k) {
      p.moveTo(rng.bounded(800.0) - 50, rng.bounded(800.0) - 50);
      for (int j = 0; j < 3; ++j)
        if (rng.bounded(2))
          p.lineTo(rng.bounded(800.0), rng.bounded(800.0));
        else
          p.cubicTo(rng.bounded(800.0), rng.bounded(800.0), rng.bounded(800.0), rng.bounded(800.0),
                    rng.bounded(800.0), rng.bounded(800.0));
      if (rng.bounded(2)) p.closeSubpath();
    }
    paths.push_back(p);
  }
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const int pen = 2 + int(rng.bounded(60));
    const QTransform flip(1, 0, 0, -1, 0, 760);
    TSpans want, got;
    ASSERT_TRUE(whole.Trace(TScanFill::StrokeOutline(paths[i], pen), flip, 780, 760, want));
    ASSERT_TRUE(parts.TraceStrokeParts(paths[i], pen, flip, 780, 760, got));
    EXPECT_EQ(SamplesOf(got, 780, 760), SamplesOf(want, 780, 760)) << "path " << i;
  }
}

TEST(ScanFill, AFillMadeFromTheLastOneSetsTheWholeTracingsSamples) {
  // A text typed letter by letter, then cut back and changed in its middle and elsewhere,
  // filled and stroked in turn, on a device wider than any of the texts and on one as wide as
  // each (so the parts at its far side change every time): each fill made from the last one of
  // the same kind sets the samples of the whole tracing.
  ASSERT_TRUE(testsupport::requireFile(kBold, "fonts-liberation2"));
  const TTextFont font = Font(kBold, 160);
  std::vector<QString> texts;
  const QString typed = "Wavy jolly fox, AVA";
  for (int n = 1; n <= typed.size(); ++n) texts.push_back(typed.left(n));
  for (int n = typed.size() - 1; n >= typed.size() - 4; --n) texts.push_back(typed.left(n));
  texts.push_back("Wavy jelly fox");
  // Changed at the start, at both ends, and a right-to-left text whose digits come first.
  for (const char* text : {"Navy jelly fox", "Navy jelly fix", "Nav jelly fixes", "שלום לכם 17",
                           "שלום לכם 18", "שלום לכל 18"})
    texts.push_back(QString::fromUtf8(text));
  for (const bool asWide : {false, true}) {
    TScanFill parts;
    for (const QString& text : texts) {
      const QPainterPath path = font.TextPath(text, QPointF(20, 30), 4, 0);
      const int w = asWide ? int(path.controlPointRect().right()) + 30 : 2000, h = 260;
      const QTransform flip(1, 0, 0, -1, 0, h);
      for (int pen : {0, 9, 48}) {
        const QPainterPath outline = pen ? TScanFill::StrokeOutline(path, pen) : path;
        TSpans want;
        ASSERT_TRUE(TScanFill().Trace(outline, flip, w, h, want));
        auto got = std::make_shared<TSpans>();
        ASSERT_TRUE(pen ? parts.TraceStrokeParts(path, pen, flip, w, h, *got, got)
                        : parts.TraceParts(path, flip, w, h, *got, got));
        EXPECT_EQ(SamplesOf(*got, w, h), SamplesOf(want, w, h))
            << text.toStdString() << " pen " << pen << (asWide ? " as wide" : "");
      }
    }
  }
}
