// The shape renderer: layout, supersampled fill and pen, shadows, compositing.
#include "objects/shapes/shape_smoot.h"

#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "objects/raster/band_fill.h"
#include "objects/shapes/shape_outline.h"

using raster::TWorkImage;

namespace {

int rnd(double v) { return raster::RoundHalfEven(v); }
int NonNeg(int v) { return v < 0 ? 0 : v; }

// Black would read as an empty pixel, so it is drawn as RGB 0, 0, 1.
TColor NotBlack(TColor c) {
  // The mask drops the top byte, so the test for black looks at the three colour bytes alone.
  const TColor rgb(ColorToRGB(c).value & 0xFFFFFF);
  return rgb.value == 0 ? TColor::fromRGB(0, 0, 1) : rgb;
}

GdiRect Shrunk(const GdiRect& r, int dx, int dy) { return r.Inflated(-dx, -dy); }
GdiRect Scaled(const GdiRect& r, int f) {
  return {sat::Mul(r.Left, f), sat::Mul(r.Top, f), sat::Mul(r.Right, f), sat::Mul(r.Bottom, f)};
}
QRect ToQRect(const GdiRect& r) { return QRect(r.Left, r.Top, r.Width(), r.Height()); }

// The painter of a work image, in screen coordinates.
class WorkPainter {
 public:
  // Callers must check ok() before drawing. They also keep the object in a scope of its own, so
  // that painting has ended before the pixels are read or changed directly.
  explicit WorkPainter(TWorkImage& img) { ok_ = img.BeginPaint(p_, holder_); }
  bool ok() const { return ok_; }
  QPainter* operator->() { return &p_; }
  QPainter& operator*() { return p_; }

 private:
  // Declared before the painter on purpose: members are destroyed in reverse order, so the painter
  // ends while the image it may be drawing on still exists.
  QImage holder_;
  QPainter p_;
  bool ok_ = false;
};

// Copies `content` into `work` wherever a winding fill of `path` covers a pixel: the clip
// region of the fills.
void CopyInside(TWorkImage& work, const TWorkImage& content, const QPainterPath& path) {
  // The three images are walked with one index, so `content` must have the same size as `work`. If
  // the mask cannot be made or painted, `work` stays as it was.
  TWorkImage mask;
  if (!mask.Create(work.Width(), work.Height())) return;
  {
    WorkPainter p(mask);
    if (!p.ok()) return;
    p->fillPath(path, Qt::white);
  }
  const std::int64_t n = work.PixelCount();
  const std::uint32_t* m = mask.Bits();
  const std::uint32_t* c = content.Bits();
  std::uint32_t* w = work.Bits();
  // A pixel is taken whole or not at all; none is blended here. Smooth edges come from reducing
  // the supersampled image afterwards.
  for (std::int64_t i = 0; i < n; ++i)
    if (m[i] != 0) w[i] = c[i];
}

// DrawPen passes a width already multiplied by the supersampling factor. A one-pixel pen at factor
// 4 arrives as 4 and is drawn solid, so dashes appear there only when pen width times factor is at
// most 1.
QPen StrokePen(TColor colour, int width, TPenStyle style) {
  QPen pen(toQColor(colour));
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  if (width > 1) {
    // A geometric pen wider than one pixel draws solid whatever its dash style.
    pen.setWidth(width);
    pen.setStyle(Qt::SolidLine);
    return pen;
  }
  // Width 0 is Qt's cosmetic pen, one device pixel wide whatever the transform.
  pen.setWidth(0);
  switch (style) {
    case psDash:
      pen.setStyle(Qt::DashLine);
      break;
    case psDot:
      pen.setStyle(Qt::DotLine);
      break;
    case psDashDot:
      pen.setStyle(Qt::DashDotLine);
      break;
    case psDashDotDot:
      pen.setStyle(Qt::DashDotDotLine);
      break;
    default:
      pen.setStyle(Qt::SolidLine);
  }
  return pen;
}

// The image scaled by a constant alpha, ready for a premultiplied source-over draw.
QImage WithConstantAlpha(QImage img, int alpha) {
  if (alpha >= 255) return img;
  for (int y = 0; y < img.height(); ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(img.scanLine(y));
    for (int x = 0; x < img.width(); ++x) {
      const std::uint32_t p = row[x];
      std::uint32_t out = 0;
      // All four bytes are scaled, alpha included, because premultiplied colours must shrink
      // together with their alpha. Opaque white, 0xFFFFFFFF, at alpha 128 becomes 0x80808080.
      for (int sh = 0; sh < 32; sh += 8)
        out |= raster::Div255(((p >> sh) & 0xFF) * std::uint32_t(alpha)) << sh;
      row[x] = out;
    }
  }
  return img;
}

}  // namespace

void TShapeSmoot::SetSettings(const ShapeRenderSettings& s) {
  // The old pen style is put back before the new one goes through SetPenStyle, so a style out of
  // range leaves the previous one in force while the other settings still change.
  const TPenStyle keep = s_.penStyle;
  s_ = s;
  s_.penStyle = keep;
  SetPenStyle(s.penStyle);
}

void TShapeSmoot::SetPenStyle(int style) {
  if (style >= psSolid && style <= psInsideFrame) s_.penStyle = TPenStyle(style);
}

// Works out, in unscaled pixels, where the shape and its shadow lie inside the client rectangle.
// Shape and shadow each give way by half of the shadow's displacement, in opposite directions, so
// that both fit. It reads nothing but its arguments, and Render stores the result for the drawing
// methods and Paint.
ShapeLayout TShapeSmoot::LayOut(const ShapeRenderSettings& s, int F) {
  ShapeLayout l;
  l.factor = F;
  const int P = s.penWidth, D = s.depth;
  const bool glowOrDiffuse = s.shadowStyle == ssDiffuse || s.shadowStyle == ssGlow;
  const bool offset = s.shadowStyle == ss3d || s.shadowStyle == ssDiffuse;
  // Blurred shadows get a margin of 16 rows above and below in their image; RenderShadow allocates
  // them and Paint allows for them.
  const int M = glowOrDiffuse ? 16 : 0;
  l.margin = M;
  l.shapeRect = s.client;

  // Half the pen width lies outside the outline, so the outline moves in by at least that much. A
  // glow needs room on all sides: pen 2 and depth 5 give 1 + 8 + 5 = 14.
  double e = offset ? M / (2.0 * F) + P / 2.0 : P / 2.0 + M / 2.0;
  if (s.shadowStyle == ssGlow) e += D;
  // Adding 0.5 before truncating rounds halves up, so a pen of width 1 gets an inset of 1 rather
  // than 0.
  const int inset = raster::TruncChecked(e + 0.5);

  int dx = 0, dy = 0;
  if (offset) {
    const double a = s.direction * std::numbers::pi / 180;
    const double sh = D - M / (2.0 * F);
    // Direction 0 points down and 90 to the right. Each offset is half the distance, as shape and
    // shadow move apart: depth 9 at direction 0 with a 3D shadow gives dy = 4.5 + 0.5 = 5.
    dx = rnd(std::sin(a) * sh / 2 + 0.5);
    dy = rnd(std::cos(a) * sh / 2 + 0.5);
  }
  const int extra = s.shadowStyle == ssDiffuse ? 3 : 0;
  // Shrinking by the offset and then shifting by it keeps one edge in place. With dy = 5 and a
  // client height of 100, a 3D shape spans rows 0 to 90 and its shadow 10 to 100. The absolute
  // values are needed because directions to the left or upwards give negative offsets.
  l.shapeRect = Shrunk(l.shapeRect, std::abs(dx) + extra, std::abs(dy) + extra).Offset(-dx, -dy);
  l.outlineRect = Shrunk(l.shapeRect, inset, inset);
  l.shadowRect = Shrunk(s.client, std::abs(dx), std::abs(dy)).Offset(dx, dy - M / (4 * F));
  l.shadowOutlineRect = l.shadowRect;
  if (s.shadowStyle == ssGlow)
    l.shadowOutlineRect = Shrunk(l.shadowRect, M / (2 * F) + 1, M / (2 * F) + 1);
  if (s.shadowStyle == ssDiffuse)
    l.shadowOutlineRect = Shrunk(l.shadowRect, M / (2 * F) + 2, M / (2 * F) + 2);
  return l;
}

GdiRect TShapeSmoot::Render() {
  int F = s_.antiAliasing ? 4 : 1;
  // The work images must fit the pixel cap; a lower factor, or nothing at all, if not.
  F = raster::FitFactor(NonNeg(s_.client.Width()), std::int64_t(NonNeg(s_.client.Height())) + 16,
                        F);
  // When no factor fits, the layout is still refreshed and both images are dropped, so Paint draws
  // nothing instead of an earlier result.
  if (F == 0) {
    layout_ = LayOut(s_, 1);
    shape_.Free();
    shadow_.Free();
    return s_.client;
  }
  layout_ = LayOut(s_, F);
  // The shadow is left out unless twice the pen width plus the depth is below both sides of the
  // shape. Pen 2 and depth 10 need 14, so a shape 14 pixels wide has none. The sum is taken in 64
  // bits to avoid overflow.
  const std::int64_t needed = 2 * std::int64_t(s_.penWidth) + s_.depth;
  if (s_.shadowStyle != ssNone && needed < layout_.shapeRect.Width() &&
      needed < layout_.shapeRect.Height())
    RenderShadow();
  else
    shadow_.Free();  // a skipped shadow must not show the one of an earlier render
  RenderShape();
  return s_.client;
}

void TShapeSmoot::RenderShape() {
  // The colours are set before any drawing because the fill and pen methods read them from these
  // members.
  fill_ = begin_ = NotBlack(s_.color);
  pen_ = NotBlack(s_.penColor);
  end_ = NotBlack(s_.endColor);
  const int F = layout_.factor;
  const int w = NonNeg(layout_.shapeRect.Width()), h = NonNeg(layout_.shapeRect.Height());
  TWorkImage work;
  // The size is checked in 64 bits first, so the products passed to Create as int cannot overflow
  // unnoticed.
  if (w == 0 || h == 0 || !raster::WithinWorkLimit(std::int64_t(w) * F, std::int64_t(h) * F) ||
      !work.Create(w * F, h * F)) {
    shape_.Free();
    return;
  }
  // The outline is made relative to the shape's own corner before scaling, since the work image
  // starts at that corner and not at the client's.
  const GdiRect R =
      Scaled(layout_.outlineRect.Offset(-layout_.shapeRect.Left, -layout_.shapeRect.Top), F);
  // The fill goes first: the stroke is centred on the outline, and its inner half has to cover the
  // fill.
  FillShape(work, R);
  if (s_.penWidth > 0) DrawPen(work, R);
  raster::MakeOpaque(work);
  if (!raster::Reduce(shape_, work, F)) shape_.Free();
}

void TShapeSmoot::FillShape(TWorkImage& work, const GdiRect& r) const {
  if (s_.brushStyle == brsClear) return;
  const QPainterPath path = BuildOutline(r, s_.shape, s_.roundPercent).ToPath();
  if (s_.brushStyle == brsColor) {
    WorkPainter p(work);
    if (p.ok()) p->fillPath(path, toQColor(fill_));
    return;
  }
  // The other brushes paint an image of their own without regard to the outline, even past its
  // rectangle; CopyInside then cuts it to the shape.
  TWorkImage content;
  if (!content.Create(work.Width(), work.Height())) return;
  FillContent(content, r);
  CopyInside(work, content, path);
}

void TShapeSmoot::FillContent(TWorkImage& content, const GdiRect& r) const {
  switch (s_.brushStyle) {
    case brsGradient:
      // `r` is in supersampled units, so the number of bands is compared with samples, not pixels.
      // At factor 4, 100 colours on a shape about 50 pixels wide still make bands. A count of zero
      // or one too large for either side gives the smooth gradient.
      if (s_.colorCount > 0 && s_.colorCount < r.Width() && s_.colorCount < r.Height()) {
        WorkPainter p(content);
        if (p.ok()) DrawBandGradient(*p, s_.gradientType, r, begin_, s_.colorCount, end_);
      } else {
        FillSmoothGradient(content, r);
      }
      break;
    case brsVistaGradient:
      FillSmoothGradient(content, r);
      FillVeil(content, r, false);
      break;
    case brsGlassGradient:
      FillSmoothGradient(content, r);
      FillVeil(content, r, true);
      break;
    case brsImageFillStretch:
    case brsImageFillTile:
      FillPicture(content, r);
      break;
    default:
      break;
  }
}

void TShapeSmoot::FillSmoothGradient(TWorkImage& img, const GdiRect& r) const {
  if (s_.gradientType == gtElliptical) return FillRadialGradient(img, r, 24);
  if (s_.gradientType == gtSquare) return FillRadialGradient(img, r, 4);
  const std::uint32_t B = std::uint32_t(begin_.value), E = std::uint32_t(end_.value);
  const std::uint32_t mean =
      TColor::fromRGB((begin_.red() + end_.red()) / 2, (begin_.green() + end_.green()) / 2,
                      (begin_.blue() + end_.blue()) / 2)
          .value;
  using raster::Vertex;
  // Every corner starts with the end colour, and the cases below recolour the ones that differ.
  raster::TTriVertex TL = Vertex(r.Left, r.Top, E), BL = Vertex(r.Left, r.Bottom, E),
                     BR = Vertex(r.Right, r.Bottom, E), TR = Vertex(r.Right, r.Top, E);
  const raster::TPixelView view = img.View();
  auto colour = [](raster::TTriVertex& v, std::uint32_t c) { v = Vertex(v.x, v.y, c); };
  // The corner(s) that take the begin colour (and the means), and the diagonal that splits the
  // rectangle into the two shaded triangles.
  bool splitTopLeft = true;
  switch (s_.gradientType) {
    case gtHorizontal:
    case gtVertical:
      colour(TL, B);
      // Two opposite corners are enough here, as the colour changes along one axis.
      raster::GradientFillRect(view, TL, BR, s_.gradientType == gtVertical);
      return;
    case gtTopLeft:
      colour(TL, B);
      break;
    case gtBottomRight:
      colour(BR, B);
      break;
    case gtBottomLeft:
      colour(BL, B);
      splitTopLeft = false;
      break;
    case gtTopRight:
      colour(TR, B);
      splitTopLeft = false;
      break;
    // The mean colour sits on both ends of the shared diagonal, so that diagonal has one colour
    // and the blend runs straight from corner to corner. Splitting the other way would put a
    // crease in it. In the corner gradients above, the diagonal starts at the corner with the
    // begin colour instead.
    case gtTopLeftDiagonal:
      colour(TL, B);
      colour(BL, mean);
      colour(TR, mean);
      splitTopLeft = false;
      break;
    case gtTopRightDiagonal:
      colour(TR, B);
      colour(TL, mean);
      colour(BR, mean);
      break;
    default:
      return;
  }
  if (splitTopLeft) {
    raster::GradientFillTriangle(view, TL, BL, BR);
    raster::GradientFillTriangle(view, TL, TR, BR);
  } else {
    raster::GradientFillTriangle(view, TR, TL, BL);
    raster::GradientFillTriangle(view, TR, BR, BL);
  }
}

// Draws a fan of n triangles from the end colour at the centre to the begin colour on the rim. The
// rectangle is first filled with the begin colour, so whatever lies outside the rim continues it
// without a seam.
void TShapeSmoot::FillRadialGradient(TWorkImage& img, const GdiRect& r, int n) const {
  {
    WorkPainter p(img);
    if (!p.ok()) return;
    p->fillRect(ToQRect(r.Inflated(1, 1)), toQColor(begin_));
  }
  const int cx = (r.Left + r.Right) / 2, cy = (r.Top + r.Bottom) / 2;
  double a = cx - r.Left, b = cy - r.Top;
  // The four rim points lie on the diagonals, at about 0.707 of the radius, so the radii are
  // enlarged to reach the edges. A half width of 100 becomes 147, which puts the corners 104 from
  // the centre.
  if (n == 4) {
    const double c45 = std::cos(std::numbers::pi / 4);
    a += rnd(c45 * a * 2 / 3);
    b += rnd(c45 * b * 2 / 3);
  }
  const auto B = std::uint32_t(begin_.value);
  const raster::TTriVertex centre = raster::Vertex(cx, cy, std::uint32_t(end_.value));
  std::vector<raster::TTriVertex> rim;
  for (int i = 0; i < n; ++i) {
    const double ang = i * 2 * std::numbers::pi / n + std::numbers::pi / 4;
    rim.push_back(raster::Vertex(cx + rnd(a * std::cos(ang)), cy + rnd(b * std::sin(ang)), B));
  }
  const raster::TPixelView view = img.View();
  // The modulo joins the last rim point to the first and closes the fan.
  for (int i = 0; i < n; ++i) raster::GradientFillTriangle(view, centre, rim[i], rim[(i + 1) % n]);
}

// The veil is drawn from its own origin at the size of `r` and placed at r's corner only when
// blended.
void TShapeSmoot::FillVeil(TWorkImage& img, const GdiRect& r, bool glass) const {
  const int W = r.Width(), H = r.Height();
  TWorkImage veil;
  if (W <= 0 || H <= 0 || !veil.Create(W, H)) return;
  int blur = 0;
  {
    WorkPainter p(veil);
    if (!p.ok()) return;
    p->setPen(QPen(Qt::black, 0));
    p->setBrush(Qt::white);
    if (!glass) {
      // Qt's drawRect with a one-pixel pen covers one pixel more than the given size each way,
      // hence the subtractions: 100 x 80 passes 99 x 39 and covers 100 x 40.
      if (W > 1 && H / 2 > 1) p->drawRect(QRect(0, 0, W - 1, H / 2 - 1));
    } else {
      // Glass uses a ninth of the shorter side as its unit. At 180 x 90, m is 10, the bar runs
      // from row 10 to 35 and from column 15 to 170, and the clip ends it at row 22, leaving its
      // rounded upper part.
      const double m = std::min(H / 9.0, W / 9.0);
      blur = m >= 16 ? 16 : rnd(m);
      const int top = rnd(m), bottom = rnd(3.5 * m);
      const int left = rnd(blur / 2.0 + m), right = W - rnd(m);
      p->setClipRect(QRect(0, 0, W, (top + bottom) / 2));
      const double corner = (bottom - top) / 2.0;
      if (right - left > 1 && bottom - top > 1)
        p->drawRoundedRect(QRectF(left, top, right - left - 1, bottom - top - 1), corner, corner);
    }
  }
  raster::MakeOpaque(veil);
  if (blur > 0) raster::Blur(veil, veil.Width(), blur);
  raster::AlphaBlend(img.View(), r.Left, r.Top, veil.View(), glass ? 120 : 80);
}

void TShapeSmoot::FillPicture(TWorkImage& img, const GdiRect& r) const {
  const int F = layout_.factor;
  const TGraphic* g = s_.picture ? s_.picture->Graphic() : nullptr;
  if (g && !s_.picture->Empty()) {
    WorkPainter p(img);
    if (p.ok()) {
      // `r` is inset equally on both sides of the image, so Left + Right is the full image width:
      // 8 + 392 = 400. The picture is thus laid out over the whole image and not just the outline.
      const int w = r.Right + r.Left, h = r.Bottom + r.Top;
      if (s_.brushStyle == brsImageFillStretch) {
        g->Draw(*p, QRect(0, 0, w, h));
      } else {
        // Tiles grow with the factor so that they return to the picture's own size after
        // reduction. The loops include the last index to cover a remainder: a width of 250 with
        // tiles of 100 draws three.
        const int tw = F * g->Width(), th = F * g->Height();
        for (int j = 0; j <= h / th; ++j)
          for (int i = 0; i <= w / tw; ++i) g->Draw(*p, QRect(i * tw, j * th, tw, th));
      }
    }
  }
  // Black and empty pixels of the picture image (all of them without a picture) would read as
  // holes; GDI leaves their alpha 0, so they are the pixels whose value is 0.
  std::uint32_t* px = img.Bits();
  // The value 1 is blue 1 with no red or green, the same near-black that NotBlack uses.
  for (std::int64_t i = 0, n = img.PixelCount(); i < n; ++i)
    if (!raster::HasColour(px[i])) px[i] = 1;
}

void TShapeSmoot::DrawPen(TWorkImage& work, const GdiRect& r) const {
  if (s_.penStyle == psClear) return;
  WorkPainter p(work);
  if (!p.ok()) return;
  // The outline is rebuilt from the same rectangle as the fill, so the stroke is centred exactly
  // on its edge.
  p->strokePath(BuildOutline(r, s_.shape, s_.roundPercent).ToPath(),
                StrokePen(pen_, s_.penWidth * layout_.factor, s_.penStyle));
}

void TShapeSmoot::RenderShadow() {
  const TColor colour = NotBlack(s_.shadowColor);
  const int F = layout_.factor, M = layout_.margin;
  const GdiRect& sr = layout_.shadowRect;
  const int w = std::max(0, sr.Width()), h = std::max(0, sr.Height());
  if (w == 0 || !raster::WithinWorkLimit(w, std::int64_t(h) + 2 * M) ||
      !shadow_.Create(w, h + 2 * M)) {
    shadow_.Free();
    return;
  }
  // Brings the outline into the shadow image's own coordinates, one row further down.
  GdiRect R = layout_.shadowOutlineRect.Offset(-sr.Left, 1 - sr.Top);
  auto draw = [&](TWorkImage& target, const GdiRect& rr) {
    WorkPainter p(target);
    if (!p.ok()) return;
    const QPainterPath path = BuildOutline(rr, s_.shape, s_.roundPercent).ToPath();
    p->strokePath(path, StrokePen(colour, s_.penWidth, psSolid));
    // A shape without a brush casts the shadow of its stroke alone.
    if (s_.brushStyle != brsClear) p->fillPath(path, toQColor(colour));
  };
  // A 3D shadow is drawn supersampled and reduced, for a sharp edge. The blurred kinds are drawn
  // straight at final size, since the blur softens their edges anyway. The margin is 0 for a 3D
  // shadow, so its image has no extra rows.
  if (s_.shadowStyle == ss3d) {
    TWorkImage work;
    if (!raster::WithinWorkLimit(std::int64_t(w) * F, std::int64_t(h) * F + M) ||
        !work.Create(w * F, h * F + M)) {
      shadow_.Free();
      return;
    }
    draw(work, Scaled(R, F));
    raster::MakeOpaque(work);
    raster::Reduce(shadow_.Bits(), work.Bits(), work.Width(), work.PixelCount(), F);
  } else {
    R = R.Inflated(-4, -4);
    // The downward shift moves the outline into the margin rows; Paint takes the margin off again
    // by drawing the image that much higher.
    R = s_.shadowStyle == ssDiffuse ? R.Offset(8, 16) : R.Offset(4, 12);
    draw(shadow_, R);
    raster::MakeOpaque(shadow_);
    raster::Blur(shadow_, shadow_.Width(), 8);
  }
}

// Draws the images and layout of the last Render, so changed settings need a new Render first. The
// transparency is the exception: it is read here and takes effect at once.
void TShapeSmoot::Paint(QPainter& painter) const {
  const int alpha = 255 - std::clamp(s_.alphaTransparency, 0, 255);
  if (alpha == 0) return;
  painter.save();
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  if (s_.shadowStyle != ssNone && !shadow_.Empty()) {
    const GdiRect& sr = layout_.shadowRect;
    // The image has the margin twice but is drawn with it once, so it ends at the bottom of the
    // shadow rectangle. With a height of 50 and a margin of 16, 66 of 82 rows are drawn, starting
    // 16 above the top.
    const int rows = std::min(shadow_.Height(), sr.Height() + layout_.margin);
    const QImage img = WithConstantAlpha(shadow_.ToImage(), alpha);
    painter.drawImage(QPoint(sr.Left, sr.Top - layout_.margin), img,
                      QRect(0, 0, std::min(sr.Width(), img.width()), rows));
  }
  // The shape goes over the shadow, and each is faded on its own, so the shadow shows through a
  // partly transparent shape.
  if (!shape_.Empty())
    painter.drawImage(QPoint(layout_.shapeRect.Left, layout_.shapeRect.Top),
                      WithConstantAlpha(shape_.ToImage(), alpha));
  painter.restore();
}
