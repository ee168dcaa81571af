// The canvas panel's surface painting, its repaint rule, and the banner render over children.
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QTest>

#include <memory>

#include "objects/art_panel.h"
#include "objects/canvas_object.h"
#include "objects/pictures/image_control.h"

namespace {
const QRgb kH = qRgb(255, 255, 255);  // highlight
const QRgb kS = qRgb(0, 0, 0);        // shadow
const QRgb kC = qRgb(128, 128, 128);  // panel colour

std::unique_ptr<TArtPanel> plainPanel(int w, int h, TColor color) {
  auto p = std::make_unique<TArtPanel>();
  p->resize(w, h);
  p->SetColor(color);
  p->SetBevelOuter(bvNone);
  p->SetBevelInner(bvNone);
  return p;
}

// The image as rows of letters, H/S/C for the three colours, '?' for anything else.
std::vector<std::string> letters(const QImage& image) {
  std::vector<std::string> rows;
  for (int y = 0; y < image.height(); ++y) {
    std::string row;
    for (int x = 0; x < image.width(); ++x) {
      const QRgb c = image.pixel(x, y) | 0xFF000000u;
      row += c == kH ? 'H' : c == kS ? 'S' : c == kC ? 'C' : '?';
    }
    rows.push_back(row);
  }
  return rows;
}

// A banner object that fills itself with one colour and remembers what it was painted over.
// Paints one colour; with `blends`, keeps what it was given of the banner below it.
class SolidObject : public QWidget, public TCanvasObject {
 public:
  SolidObject(QWidget* parent, QRect geometry, QRgb color, bool blends = true)
      : QWidget(parent), color_(color), blends_(blends) {
    setGeometry(geometry);
  }
  void PaintCanvasObject(QPainter& painter, const QImage& below) override {
    below_ = below;
    ++paints;
    painter.fillRect(0, 0, width(), height(), QColor::fromRgb(color_));
  }
  bool BlendsWithBelow() const override { return blends_; }
  QImage below_;
  int paints = 0;

 private:
  QRgb color_;
  bool blends_;
};
}  // namespace

TEST(ArtPanel, DefaultsAreTheDeclaredOnes) {
  TArtPanel p;
  EXPECT_EQ(p.Color(), syscolor::BtnFace);
  EXPECT_EQ(p.BevelOuter(), bvRaised);
  EXPECT_EQ(p.BevelInner(), bvNone);
  EXPECT_EQ(p.BevelWidth(), 1);
  EXPECT_EQ(p.BorderWidth(), 0);
  EXPECT_EQ(p.AlignmentHorz(), TAlignment::taCenter);
  EXPECT_EQ(p.AlignmentVert(), tavCenter);
  EXPECT_TRUE(p.EdgesTransparent());
  EXPECT_EQ(p.ColorHighlight(), syscolor::BtnHighlight);
  EXPECT_EQ(p.ColorShadow(), syscolor::BtnShadow);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(p.Edge(i).isNull());
}

TEST(ArtPanel, PlainPanelIsExactlyItsColourEverywhere) {
  auto p = plainPanel(37, 11, TColor::fromRGB(12, 200, 7));
  const QImage image = p->RenderBanner();
  ASSERT_EQ(image.size(), QSize(37, 11));
  EXPECT_EQ(image.format(), QImage::Format_ARGB32);
  for (int y = 0; y < 11; ++y)
    for (int x = 0; x < 37; ++x) ASSERT_EQ(image.pixel(x, y), qRgb(12, 200, 7)) << x << "," << y;
}

TEST(ArtPanel, BevelsFollowTheColourRuleWithOnlyTopLeftInTheTopColour) {
  struct Case {
    TBevelCut outer, inner;
    int bevelWidth, borderWidth;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {bvRaised, bvNone, 2, 0, {"HHHHHS", "HHHHSS", "HHCCSS", "HHCCSS", "HSSSSS", "SSSSSS"}},
      {bvLowered, bvNone, 2, 0, {"SSSSSH", "SSSSHH", "SSCCHH", "SSCCHH", "SHHHHH", "HHHHHH"}},
      {bvSpace, bvNone, 1, 0, {"HHHHHS", "HCCCCS", "HCCCCS", "HCCCCS", "HCCCCS", "SSSSSS"}},
      {bvLowered, bvRaised, 1, 1, {"SSSSSH", "SCCCCH", "SCHSCH", "SCSSCH", "SCCCCH", "HHHHHH"}},
  };
  for (const Case& c : cases) {
    TArtPanel p;
    p.resize(6, 6);
    p.SetColor(TColor::fromRGB(128, 128, 128));
    p.SetColorHighlight(clr::White);
    p.SetColorShadow(clr::Black);
    p.SetBevelOuter(c.outer);
    p.SetBevelInner(c.inner);
    p.SetBevelWidth(c.bevelWidth);
    p.SetBorderWidth(c.borderWidth);
    EXPECT_EQ(letters(p.RenderBanner()), c.expected) << "outer " << c.outer << " inner " << c.inner;
  }
}

TEST(ArtPanel, CornerBitmapsSitOnTheClientRectShrunkByOne) {
  auto p = plainPanel(20, 12, clr::White);
  p->SetBevelOuter(bvRaised);
  p->SetBevelWidth(3);  // the corners ignore the bevels
  const QImage bare = p->RenderBanner();
  const QRgb key = qRgb(1, 2, 3);
  const QRgb colors[4] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 0)};
  for (int i = 0; i < 4; ++i) {
    QImage e(3, 2, QImage::Format_RGB32);
    e.fill(colors[i]);
    e.setPixel(0, 1, key);  // bottom-left: the transparent colour
    e.setPixel(2, 0, key);  // the same colour elsewhere is transparent too
    p->SetEdge(i, e);
  }
  p->SetEdge(7, QImage(3, 3, QImage::Format_RGB32));  // outside 0..3: ignored
  const QPoint origin[4] = {{1, 1}, {16, 1}, {1, 9}, {16, 9}};
  for (bool transparent : {true, false}) {
    p->SetEdgesTransparent(transparent);
    const QImage image = p->RenderBanner();
    for (int i = 0; i < 4; ++i) {
      const QPoint o = origin[i];
      EXPECT_EQ(image.pixel(o + QPoint(1, 0)), colors[i]) << i;
      EXPECT_EQ(image.pixel(o + QPoint(2, 1)), colors[i]) << i;
      for (const QPoint keyed : {QPoint(0, 1), QPoint(2, 0)})
        EXPECT_EQ(image.pixel(o + keyed), transparent ? bare.pixel(o + keyed) : key) << i;
    }
  }
}

TEST(ArtPanel, CornerBitmapLargerThanThePanelIsPlacedByTheRuleAndClipped) {
  auto p = plainPanel(20, 12, clr::White);
  QImage big(30, 20, QImage::Format_RGB32);
  big.fill(qRgb(200, 0, 0));
  big.setPixel(0, 19, qRgb(0, 0, 0));
  p->SetEdgesTransparent(false);
  p->SetEdge(1, big);  // top-right: right edge at x 18, top at y 1, so it runs from x -11
  const QImage image = p->RenderBanner();
  EXPECT_EQ(image.pixel(0, 1), qRgb(200, 0, 0));
  EXPECT_EQ(image.pixel(18, 11), qRgb(200, 0, 0));
  EXPECT_EQ(image.pixel(19, 5), qRgb(255, 255, 255));  // right of the reference rectangle
  EXPECT_EQ(image.pixel(5, 0), qRgb(255, 255, 255));   // above it
}

TEST(ArtPanel, CaptionFollowsItsAlignment) {
  struct Case {
    TAlignment horz;
    TAlignmentVert vert;
    QRect inside;  // where the ink must lie
  };
  const Case cases[] = {{TAlignment::taLeftJustify, tavTop, {0, 0, 100, 40}},
                        {TAlignment::taRightJustify, tavBottom, {200, 60, 100, 40}},
                        {TAlignment::taCenter, tavCenter, {100, 20, 100, 60}}};
  for (const Case& c : cases) {
    auto p = plainPanel(300, 100, clr::White);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(14);
    p->SetFont(f);
    p->SetFontColor(clr::Black);
    p->SetCaption(QStringLiteral("Ab\tc"));
    p->SetAlignmentHorz(c.horz);
    p->SetAlignmentVert(c.vert);
    const QImage image = p->RenderBanner();
    int ink = 0;
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 300; ++x)
        if (image.pixel(x, y) != qRgb(255, 255, 255)) {
          ++ink;
          ASSERT_TRUE(c.inside.contains(x, y))
              << "alignment " << int(c.horz) << "/" << c.vert << " at " << x << "," << y;
        }
    EXPECT_GT(ink, 10);
  }
}

TEST(ArtPanel, SameValueWritesDoNotRepaintButSetEdgeAlwaysDoes) {
  TArtPanel p;
  p.resize(50, 20);
  p.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&p));
  // A repaint is asked for with a posted request: once the posted events are handled every
  // repaint asked for so far has been painted, so a count that stays the same proves none was.
  // The writes that must repaint check the same way.
  auto settle = [&] {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    return p.PaintCount();
  };
  ASSERT_TRUE(QTest::qWaitFor([&] { return p.PaintCount() > 0; }, 5000));
  const int start = settle();
  p.SetAlignmentHorz(p.AlignmentHorz());
  p.SetAlignmentVert(p.AlignmentVert());
  p.SetEdgesTransparent(p.EdgesTransparent());
  p.SetColorHighlight(p.ColorHighlight());
  p.SetColorShadow(p.ColorShadow());
  p.SetColor(p.Color());
  EXPECT_EQ(settle(), start);

  const QImage corner = p.Edge(0);
  p.SetEdge(0, corner);
  const int afterEdge = settle();
  EXPECT_GT(afterEdge, start);
  p.SetColorShadow(clr::Red);
  EXPECT_GT(settle(), afterEdge);
}

TEST(ArtPanelRender, ChildrenPaintBottomMostFirstAtTheirPositionOverWhatLiesBelow) {
  auto p = plainPanel(40, 20, clr::White);
  auto* low = new SolidObject(p.get(), {0, 0, 20, 20}, qRgb(255, 0, 0));
  auto* high = new SolidObject(p.get(), {10, 5, 20, 10}, qRgb(0, 0, 255));
  auto* hidden = new SolidObject(p.get(), {0, 0, 40, 20}, qRgb(0, 255, 0));
  hidden->hide();

  QImage image = p->RenderBanner();
  EXPECT_EQ(image.pixel(5, 5), qRgb(255, 0, 0));
  EXPECT_EQ(image.pixel(15, 10), qRgb(0, 0, 255));  // the higher one wins the overlap
  EXPECT_EQ(image.pixel(29, 14), qRgb(0, 0, 255));
  EXPECT_EQ(image.pixel(30, 10), qRgb(255, 255, 255));  // clipped to the child's own rectangle
  EXPECT_EQ(hidden->paints, 0);
  // What the higher object was given: the surface and the lower sibling, in canvas coordinates.
  EXPECT_EQ(high->below_.pixel(15, 10), qRgb(255, 0, 0));
  EXPECT_EQ(high->below_.pixel(25, 10), qRgb(255, 255, 255));
  EXPECT_EQ(p->RenderBelow(high), high->below_);
  QImage asked;  // the way a blending child asks its parent on screen
  ASSERT_TRUE(QMetaObject::invokeMethod(p.get(), "RenderBelow", Qt::DirectConnection,
                                        Q_RETURN_ARG(QImage, asked), Q_ARG(const QWidget*, high)));
  EXPECT_EQ(asked, high->below_);
  EXPECT_EQ(low->below_.pixel(5, 5), qRgb(255, 255, 255));
  // An object that does not blend is given no copy of the banner, and paints the same.
  auto* plain = new SolidObject(p.get(), {30, 0, 10, 20}, qRgb(0, 0, 255), false);
  image = p->RenderBanner();
  EXPECT_TRUE(plain->below_.isNull());
  EXPECT_EQ(image.pixel(35, 10), qRgb(0, 0, 255));
  delete plain;

  low->raise();  // stacking order is the child order
  image = p->RenderBanner();
  EXPECT_EQ(image.pixel(15, 10), qRgb(255, 0, 0));
}

TEST(ArtPanelRender, DeletedObjectsStayOutOfTheRenderEvenWhenShown) {
  auto p = plainPanel(30, 10, clr::White);
  auto* gone = new SolidObject(p.get(), {0, 0, 30, 10}, qRgb(9, 9, 9));
  MarkDeleted(gone);
  EXPECT_TRUE(IsDeleted(gone));
  EXPECT_EQ(gone->x(), kDeletedLeft);
  EXPECT_TRUE(gone->isHidden());
  gone->move(0, 0);
  gone->show();  // a stray show must not bring it back into a save
  EXPECT_EQ(p->RenderBanner().pixel(5, 5), qRgb(255, 255, 255));

  // A live object placed at -500 by the user is not deleted.
  auto* far = new SolidObject(p.get(), {kDeletedLeft, 0, 600, 10}, qRgb(7, 7, 7));
  EXPECT_FALSE(IsDeleted(far));
  EXPECT_EQ(p->RenderBanner().pixel(5, 5), qRgb(7, 7, 7));

  MarkUndeleted(gone, 0);
  EXPECT_FALSE(IsDeleted(gone));
  gone->raise();
  EXPECT_EQ(p->RenderBanner().pixel(5, 5), qRgb(9, 9, 9));
}

TEST(ArtPanelRender, PlainWidgetsRenderAsOnScreen) {
  auto p = plainPanel(30, 10, clr::White);
  auto* plain = new QWidget(p.get());
  plain->setGeometry(10, 0, 10, 10);
  QPalette pal;
  pal.setColor(QPalette::Window, QColor(0, 128, 0));
  plain->setPalette(pal);
  plain->setAutoFillBackground(true);
  const QImage image = p->RenderBanner();
  EXPECT_EQ(image.pixel(15, 5), qRgb(0, 128, 0));
  EXPECT_EQ(image.pixel(5, 5), qRgb(255, 255, 255));
}

TEST(ImageControl, StretchesAndKeysOutTheBottomLeftColourOfABitmap) {
  auto p = plainPanel(10, 4, clr::White);
  auto* image = new TImage(p.get());
  SetAlignClient(image, true);
  QImage bits(2, 2, QImage::Format_RGB32);
  bits.setPixel(0, 0, qRgb(255, 0, 0));
  bits.setPixel(1, 0, qRgb(0, 0, 255));
  bits.setPixel(0, 1, qRgb(0, 255, 0));  // bottom-left: the key when transparent
  bits.setPixel(1, 1, qRgb(0, 0, 255));
  auto graphic = std::make_unique<TBitmapGraphic>();
  graphic->AssignImage(bits);
  image->Picture().SetGraphic(std::move(graphic));

  QImage out = p->RenderBanner();  // not stretched: the picture at its own size
  EXPECT_EQ(out.pixel(0, 0), qRgb(255, 0, 0));
  EXPECT_EQ(out.pixel(5, 0), qRgb(255, 255, 255));

  image->SetStretch(true);
  out = p->RenderBanner();
  EXPECT_EQ(out.pixel(4, 0), qRgb(255, 0, 0));
  EXPECT_EQ(out.pixel(5, 1), qRgb(0, 0, 255));
  EXPECT_EQ(out.pixel(0, 3), qRgb(0, 255, 0));

  image->SetTransparent(true);
  out = p->RenderBanner();
  EXPECT_EQ(out.pixel(0, 3), qRgb(255, 255, 255));
  EXPECT_EQ(out.pixel(9, 3), qRgb(0, 0, 255));

  p->resize(20, 8);  // an aligned child follows the canvas, hidden or not
  out = p->RenderBanner();
  EXPECT_EQ(image->geometry(), QRect(0, 0, 20, 8));
  EXPECT_EQ(out.pixel(19, 7), qRgb(0, 0, 255));
}
