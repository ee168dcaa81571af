// TTryeType: layout, supersampled rendering passes and drawing of a text object.
#include "objects/text/true_type.h"

#include <QDataStream>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "objects/raster/span_reduce.h"

using raster::CheckedAdd;
using raster::CheckedMul;
using raster::CheckedSub;
using raster::RoundHalfEven;
using raster::TruncHalfUp;

namespace {
constexpr double kPi = std::numbers::pi;
double Rad(double degrees) { return degrees * kPi / 180.0; }

// A rectangle turned inside out counts as empty too, not only one without width or height.
bool IsEmpty(const TEdgeRect& r) { return r.Right <= r.Left || r.Bottom <= r.Top; }

// Empty rectangles do not count, as with the platform's rectangle union.
TEdgeRect Union(const TEdgeRect& a, const TEdgeRect& b) {
  // Two empty rectangles give a default one, so the position of an empty rectangle never reaches
  // the result.
  if (IsEmpty(a)) return IsEmpty(b) ? TEdgeRect{} : b;
  if (IsEmpty(b)) return a;
  return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
          std::max(a.Bottom, b.Bottom)};
}

TEdgeRect Scaled(const TEdgeRect& r, int f) {
  return {CheckedMul(r.Left, f), CheckedMul(r.Top, f), CheckedMul(r.Right, f),
          CheckedMul(r.Bottom, f)};
}

// Black would read as an empty pixel; the face and shadow keep a trace of blue.
std::uint32_t NotBlack(std::uint32_t c) { return (c & 0xFFFFFF) == 0 ? 0x010000 : c; }

// Red sits in the low byte and blue in the third: 0x010000 becomes red 0, green 0, blue 1.
QColor ToQColor(std::uint32_t bgr) {
  return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

// Every pixel of `image` outside `inner` takes the colour of the nearest pixel inside it.
void PadAround(QImage& image, const QRect& inner) {
  // Inner must lie within the image, and pixels must be four bytes wide. The sides of inner's own
  // rows are filled first; whole rows are then copied up and down, which gives the corners the
  // colour of the nearest corner pixel.
  if (inner.isEmpty()) return;
  const int w = image.width(), l = inner.left(), r = inner.right();
  for (int y = inner.top(); y <= inner.bottom(); ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
    std::fill(row, row + l, row[l]);
    std::fill(row + r + 1, row + w, row[r]);
  }
  for (int y = 0; y < image.height(); ++y) {
    const int from = std::clamp(y, inner.top(), inner.bottom());
    if (from != y) std::copy_n(image.constScanLine(from), std::size_t(w) * 4, image.scanLine(y));
  }
}

// The pixels of a work image of `width` x `height` that R (right and bottom exclusive) covers.
QRect Inside(const TEdgeRect& r, int width, int height) {
  // A QRect made of two points includes both of them, so the exclusive right and bottom lose one:
  // 0 to 10 becomes columns 0 to 9.
  return QRect(QPoint(r.Left, r.Top), QPoint(r.Right - 1, r.Bottom - 1)) &
         QRect(0, 0, width, height);
}

QPen GeometricPen(std::uint32_t colour, int width) {
  // Widths 0 and 1 draw cosmetic one-pixel lines.
  return QPen(QBrush(ToQColor(colour)), width <= 1 ? 0 : width, Qt::SolidLine, Qt::RoundCap,
              Qt::RoundJoin);
}
}  // namespace

TEdgeRect TEdgeRect::Offset(int dx, int dy) const {
  return {CheckedAdd(Left, dx), CheckedAdd(Top, dy), CheckedAdd(Right, dx), CheckedAdd(Bottom, dy)};
}

TEdgeRect TEdgeRect::Inflate(int dx, int dy) const {
  return {CheckedSub(Left, dx), CheckedSub(Top, dy), CheckedAdd(Right, dx), CheckedAdd(Bottom, dy)};
}

// A null store is replaced by a new one of its own, so the code that uses cache_ needs no check. A
// font already held in font_ stays in use until another size or face is wanted.
void TTryeType::SetCache(std::shared_ptr<TTextRenderCache> cache) {
  cache_ = cache ? std::move(cache) : std::make_shared<TTextRenderCache>();
}

// The raw text goes into the key of finished images, the drawn form into the key of outlines.
// Sizes are not touched here: they follow the new text at the next Measure.
void TTryeType::SetText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  drawn_ = DrawnText(text);
}

// One fixed format lets textures be compared and scaled alike. A null image clears the texture,
// and a texture fill then falls back to the solid colour.
void TTryeType::SetTexture(const QImage& texture) {
  texture_ = texture.isNull() ? QImage() : texture.convertToFormat(QImage::Format_ARGB32);
}

// Extra space per letter in pixels, before the sampling factor. With a margin of 2 and a border of
// 5, a flat border gives 2 + 2 + 1 = 5 and a 3D edge 2 + 1 = 3.
int TTryeType::CharacterExtra() const {
  return Edge3D ? CheckedAdd(CharacterMargin, 1)
                : CheckedAdd(CheckedAdd(CharacterMargin, BorderHeight / 2), 1);
}

// Heights of 20 and 21 both give 4, 80 gives 10, and from 81 on the size drops to 8 for a diffuse
// shadow and 4 for the others.
int TTryeType::BlurSizeFor(int h, std::uint8_t shadow) {
  if (h < 21) return 4;
  if (h <= 80) return h / 10 + 2;
  return shadow == shDiffuse ? 8 : 4;
}

// Steps from the farthest copy to the nearest along the view direction, leaving out a step that
// rounds to the same point as the one before. For a direction of 180 and n = 3 the offsets are
// (0,3), (0,2), (0,1). With n below 1 the list is empty, so a very thin 3D edge has no copies.
std::vector<QPoint> TTryeType::EdgeOffsets(int viewDirection, int n) {
  const double a = Rad(180.0 - viewDirection);
  const double s = std::sin(a), c = std::cos(a);
  std::vector<QPoint> out;
  QPoint previous(0, 0);
  for (int m = n; m >= 1; --m) {
    const QPoint d(TruncHalfUp(s * m), TruncHalfUp(c * m));
    if (d == previous) continue;
    out.push_back(d);
    previous = d;
  }
  return out;
}

// Without a Font object the fields of LogFont stay as they were set, so a logical font can also be
// given directly.
void TTryeType::TakeFont() {
  if (!Font) return;
  LogFont.faceName = Font->Name();
  LogFont.height = Font->Height();
  LogFont.width = 0;
  // Rotation is in tenths of a degree, the unit RotateBounds divides by ten.
  LogFont.escapement = LogFont.orientation = Rotation;
  LogFont.weight = Font->Style().bold ? 700 : 400;
  LogFont.italic = Font->Style().italic;
  LogFont.underline = Font->Style().underline;
  LogFont.strikeOut = Font->Style().strikeOut;
  LogFont.charSet = Font->Charset();
  LogFont.outPrecision = LogFont.clipPrecision = LogFont.quality = 0;
  LogFont.pitchAndFamily = Font->Pitch() == TFontPitch::fpVariable ? 2
                           : Font->Pitch() == TFontPitch::fpFixed  ? 1
                                                                   : 0;
}

// Only the height grows with the factor. The reference stays good until a call with another factor
// or font replaces font_; as font_ shares ownership, the store may drop the font meanwhile. Take
// it again after changing the factor.
const TTextFont& TTryeType::PassFont(int factor) {
  TLogFont lf = LogFont;
  lf.height = CheckedMul(LogFont.height, factor);
  if (!font_ || !(font_->LogFont() == lf)) font_ = cache_->Font(lf);
  return *font_;
}

// Sizes are taken from the font at the sampled height and divided down, so that they match what
// the passes draw. The order matters: TakeFont feeds PassFont, TextHeight decides BlurSize, and
// LayOut needs all of them.
TEdgeRect TTryeType::Measure(bool keepBounds) {
  TakeFont();
  // Other shadows keep a width of 1, which ShadowPenWidth adds to the shadow's stroke; half of it
  // is 0 in the layout's integer sums.
  GlowWidth = Shadow == shGlow ? RoundHalfEven(Altitude) : 1;
  Factor = AntiAliasing ? 8 : 2;
  const TTextFont& font = PassFont(Factor);
  const int extra = CheckedMul(CharacterExtra(), Factor);
  const QRect calc = font.CalcTextRect(drawn_, extra, QPoint(0, 0));
  const QSize extent = font.TextExtent(drawn_, extra);
  // Joins the box of the drawn letters with the box of their advances, so neither an overhang nor
  // trailing space is lost. With letters from -5, 100 wide, and an extent of 90, the span runs
  // from -5 to 95, which is 100 samples.
  const int left = std::min(calc.left(), 0), top = std::min(calc.top(), 0);
  const int right = std::max(calc.left() + calc.width(), extent.width());
  const int bottom = std::max(calc.top() + calc.height(), extent.height());
  missing_ = font.Shape(drawn_)->missing;
  TextHeight = CheckedSub(bottom, top) / Factor;
  const int width = CheckedSub(right, left) / Factor;
  TextRect = {0, 0, width, TextHeight};
  BlurSize = std::uint8_t(BlurSizeFor(TextHeight, Shadow));
  LayOut(keepBounds);
  return Bounds;
}

// Places the text rectangle, grows an image rectangle around it, derives the shadow's pair from
// that, and shifts all four together so that their union begins at the anchor. Starts from the
// TextRect that Measure has just reset to the origin; run again on its own result it would shift
// the text further.
void TTryeType::LayOut(bool keepBounds) {
  if (Altitude < 0) Altitude = 0;
  if (BorderHeight < 0) BorderHeight = 0;
  if (CircleRadius < 0) CircleRadius = 0;
  TextOrigin = QPoint(0, 0);
  const int h = TextHeight, b = BlurSize, hb = BorderHeight / 2, g = GlowWidth / 2;
  const bool italic = Font && Font->Style().italic;
  // Room at the sides for leaning letters: a height of 40 gives 10 pixels for italic and 6 for
  // upright text.
  const int slant = italic ? h / 4 : h / 6;
  const int b2 = b / 2;

  TextRect = TextRect.Offset(b2 + hb, b2 + hb);
  // On a circle the box is the square around it, whatever the size of the text. RotateBounds is
  // left out because CircleLayout turns each letter by itself.
  if (Circle) {
    const int side = CheckedMul(CircleRadius, 2);
    TextRect.Right = CheckedAdd(TextRect.Left, side);
    TextRect.Bottom = CheckedAdd(TextRect.Top, side);
  } else {
    RotateBounds();
  }
  // With a height of 40, upright, no border and BlurSize 6, this adds 6 + 3 = 9 pixels left and
  // right and 3 above and below.
  TextImageRect = TextRect.Inflate(CheckedAdd(slant, b2 + hb), b2);
  if (Shadow == shDiffuse || Shadow == shGlow) TextRect.Right = TextImageRect.Right;
  ShadowTextRect = TextRect;
  ShadowOrigin = TextOrigin;

  int dxw = 0, dyw = 0;
  if (Shadow != shNone) {
    double a = 0, distance = Altitude;
    // The sine of 180 - v equals that of v and the cosine changes sign, so a lowered shadow falls
    // to the same side as the others but the other way vertically. A raised one ignores Altitude
    // and moves by a distance of 1.
    switch (ShadowSite) {
      case siLowered:
        a = Rad(ViewDirection);
        break;
      case siRaised:
        a = Rad(180.0 - ViewDirection), distance = 1;
        break;
      default:
        a = Rad(180.0 - ViewDirection);
        break;
    }
    const int dx = TruncHalfUp(std::sin(a) * distance);
    const int dy = TruncHalfUp(std::cos(a) * distance);
    switch (Shadow) {
      case shSharp:
        ShadowTextRect = ShadowTextRect.Offset(dx, dy);
        break;
      case shDiffuse:
        ShadowTextRect = ShadowTextRect.Offset(dx + 2, dy - 2);
        break;
      // The glow moves further left as the text grows, which makes up for part of the wider margin
      // set below: a height of 60 gives 3 - 6 = -3, and 100 gives 5 - 10 = -5.
      case shGlow:
        if (h > 120)
          ShadowTextRect = ShadowTextRect.Offset(7 - h / 10, 0);
        else if (h >= 91)
          ShadowTextRect = ShadowTextRect.Offset(5 - h / 10, 0);
        else if (h >= 51)
          ShadowTextRect = ShadowTextRect.Offset(3 - h / 10, 0);
        else if (h >= 20)
          ShadowTextRect = ShadowTextRect.Offset(2 - h / 10, -1);
        else
          ShadowTextRect = ShadowTextRect.Offset(2, -4);
        break;
      default:
        break;
    }
    // Margins of the shadow image. For a glow with height 40, BlurSize 6, GlowWidth 10, upright
    // and without border, the height margin is 3 + 0 + 5 + 2 = 10 and the width margin 3 + 0 + 5 +
    // 20 = 28. Without a shadow both stay 0 and the image rectangle equals the text's.
    switch (Shadow) {
      case shGlow:
        dyw = b2 + hb + g + 2;
        dxw = b2 + hb + g + h / 2 + ((h > 27 && !italic) ? 0 : 2);
        break;
      case shSharp:
        dxw = slant + b2 + hb;
        dyw = b2;
        break;
      case shDiffuse:
        dxw = slant + b2 + hb + (h > 27 ? 2 : 0);
        dyw = b2 + 2;
        break;
      default:
        break;
    }
  }
  ShadowImageRect = ShadowTextRect.Inflate(dxw, dyw);
  // The union lands where the text image stood before it was widened for fallback letters.
  const int anchorX = TextImageRect.Left, anchorY = TextImageRect.Top;
  // Needs both image rectangles finished and must come before the union, which has to take in what
  // it widens.
  HoldInk();

  TEdgeRect u = Union(TextImageRect, ShadowImageRect);
  const int mx = CheckedSub(anchorX, u.Left);
  const int my = CheckedSub(anchorY, u.Top);
  // All rectangles move by the same amount, so the distance from each image's corner to its text
  // stays as it was. The passes compute their drawing point from that distance, so outlines kept
  // during layout still match.
  u = u.Offset(mx, my);
  TextRect = TextRect.Offset(mx, my);
  TextImageRect = TextImageRect.Offset(mx, my);
  ShadowTextRect = ShadowTextRect.Offset(mx, my);
  ShadowImageRect = ShadowImageRect.Offset(mx, my);

  // Existing bounds are kept only if neither coordinate of their centre is zero. Bounds never set,
  // or centred on an axis such as -50 to 50, are replaced by the union even when keepBounds is
  // true.
  const int cx = (Bounds.Left + Bounds.Right) / 2, cy = (Bounds.Top + Bounds.Bottom) / 2;
  if (!(keepBounds && cx != 0 && cy != 0)) Bounds = u;
}

// Widens the image rectangles so that letters taken from fallback fonts are not cut off, as these
// may be larger than the chosen font the margins were made for. Measures their outline at the full
// Factor, adds border and shadow strokes, and turns any overrun into whole pixels.
void TTryeType::HoldInk() {
  if (drawn_.isEmpty() || Factor < 1) return;
  const int f = Factor;
  // The same sum as in RunPass: the text's offset within its image plus the origin, in samples. A
  // text at 3 in an image from -6 with factor 8 starts at 72. Change both together, or the kept
  // outlines are no longer found.
  const auto atOf = [f](const TEdgeRect& text, const TEdgeRect& image, QPoint origin) {
    return QPoint(CheckedMul(CheckedAdd(CheckedSub(text.Left, image.Left), origin.x()), f),
                  CheckedMul(CheckedAdd(CheckedSub(text.Top, image.Top), origin.y()), f));
  };
  // At the point the text pass draws at, so that the pass finds this outline kept.
  const QPoint at = atOf(TextRect, TextImageRect, TextOrigin);
  const QPainterPath path = FallbackPath(PassFont(f), at, f);
  // Every letter came from the chosen font, or the fallback letters have no outline: the margins
  // stand.
  if (path.isEmpty()) return;
  const QPoint shadowAt = atOf(ShadowTextRect, ShadowImageRect, ShadowOrigin);
  // Pixels beyond each side of an image of that rectangle's size that the ink reaches into.
  const auto beyond = [f](const QRectF& ink, const TEdgeRect& image) {
    // Rounds up to whole pixels, since a partly covered pixel needs room too: 9 samples over at
    // factor 8 give 2 pixels.
    const auto over = [f](double samples) { return samples > 0 ? int(std::ceil(samples / f)) : 0; };
    return TEdgeRect{over(-ink.left()), over(-ink.top()),
                     over(ink.right() - double(image.Width()) * f),
                     over(ink.bottom() - double(image.Height()) * f)};
  };
  // How far the text pass and the shadow pass reach out for letters within `outline`.
  const auto reach = [&](const QRectF& outline) {
    // The face, and the border's stroke or the 3D edge's copies under it.
    QRectF text = outline;
    if (BorderHeight > 0) {
      const int pen = CheckedMul(BorderHeight, f);
      if (!Edge3D) {
        // A stroke reaches half its width to either side of the outline.
        const qreal m = std::max(1, pen) / 2.0;
        text.adjust(-m, -m, m, m);
      } else {
        // The same offsets as DrawBorder and PlanText use, so each copy of the 3D edge is counted
        // where it will be drawn.
        for (const QPoint& d : EdgeOffsets(ViewDirection, pen / 2)) text |= outline.translated(d);
      }
    }
    TEdgeRect shadow;
    if (Shadow != shNone) {
      const qreal m = std::max(1, ShadowPenWidth(f)) / 2.0;
      // The outline was made at the text's drawing point; the shadow's differs only by a shift, so
      // moving the box saves making a second outline.
      shadow = beyond(outline.translated(shadowAt - at).adjusted(-m, -m, m, m), ShadowImageRect);
    }
    return std::pair(beyond(text, TextImageRect), shadow);
  };
  // The control points hold the outline: only letters that may reach out are measured exactly.
  if (reach(path.controlPointRect()) == std::pair(TEdgeRect{}, TEdgeRect{})) return;
  const auto [t, s] = reach(path.boundingRect());
  const auto widen = [](const TEdgeRect& r, const TEdgeRect& by) {
    return TEdgeRect{CheckedSub(r.Left, by.Left), CheckedSub(r.Top, by.Top),
                     CheckedAdd(r.Right, by.Right), CheckedAdd(r.Bottom, by.Bottom)};
  };
  // Only the images grow, the text rectangles stay. Widening on the left or top therefore moves
  // the drawing point within the image by that many pixels.
  TextImageRect = widen(TextImageRect, t);
  ShadowImageRect = widen(ShadowImageRect, s);
}

// Replaces the text box by the box around it once turned, and moves TextOrigin to where the turned
// text begins in it. A text of 100 x 20 turned by 90 degrees (Rotation 900) gives a box of 20 x
// 100 and moves the origin down by 100, from where the text runs upwards.
void TTryeType::RotateBounds() {
  const double r = Rad(Rotation / 10.0);
  const double W = TextRect.Width(), H = TextRect.Height();
  const double s = std::sin(r), c = std::cos(r);
  const int newW = RoundHalfEven(std::fabs(s * H) + std::fabs(c * W));
  const int newH = RoundHalfEven(std::fabs(c * H) + std::fabs(s * W));
  TextRect.Right = CheckedAdd(TextRect.Left, newW);
  TextRect.Bottom = CheckedAdd(TextRect.Top, newH);
  // The remainder of a full turn keeps the sign of the angle, so the cases below come in pairs,
  // one for each direction that ends in the same quadrant. A remainder of exactly 0 matches none
  // and leaves the origin alone.
  const double m = r - std::trunc(r / (2 * kPi)) * 2 * kPi;
  const int S = RoundHalfEven(std::fabs(s * W)), C = RoundHalfEven(std::fabs(c * H));
  const int Sh = RoundHalfEven(std::fabs(s * H)), Cw = RoundHalfEven(std::fabs(c * W));
  int x = TextOrigin.x(), y = TextOrigin.y();
  if (m > 0 && m <= kPi / 2) {
    y += S;
  } else if (m >= -kPi / 2 && m < 0) {
    x += Sh;
  } else if (m >= kPi / 2 && m < kPi) {
    y += newH, x += Cw;
  } else if (m > -kPi && m <= -kPi / 2) {
    y += C, x += newW;
  } else if (m >= kPi && m < 3 * kPi / 2) {
    y += C, x += newW;
  } else if (m > -3 * kPi / 2 && m <= -kPi) {
    y += newH, x += Cw;
  } else if (m >= 3 * kPi / 2 && m < 2 * kPi) {
    x += Sh;
  } else if (m > -2 * kPi && m <= -3 * kPi / 2) {
    y += S;
  }
  TextOrigin = QPoint(x, y);
}

// Walks round the circle cluster by cluster and gives each its point and its turn. Angles run in
// whole ten-thousandths of a radian, so each step is rounded before the next builds on it. Radius
// and h are in samples here, as are the advances of the font.
std::vector<TTryeType::TCirclePlacement> TTryeType::CircleLayout(int x, int y, int radius,
                                                                 double beginAngle, int h,
                                                                 const TTextFont& font) const {
  std::vector<TCirclePlacement> out;
  // Keeps the inner radius, the divisor below, at 1 for text taller than the circle's radius.
  if (radius <= h) h = radius - 1;
  const double begin = Rad(beginAngle) * 10000.0;
  // The first letter stands half a turn before the begin angle.
  double t = RoundHalfEven((Rad(beginAngle) - kPi) * 10000.0);
  const double cx = double(x) + radius, cy = double(y) + radius;
  const std::shared_ptr<const TShapedText> shaped = font.Shape(drawn_);
  const std::vector<TShapedText::TCluster>& clusters = shaped->clusters;
  for (std::size_t i = 0; i < clusters.size(); ++i) {
    const double angle = t / 10000.0;
    const QPoint at(TruncHalfUp(std::cos(angle) * radius + cx),
                    TruncHalfUp(std::sin(angle) * radius + cy));
    // Turns the letter along the tangent, in tenths of a degree. At the top of the circle the
    // angle is -90 degrees, so e is 0 and the letter stands upright; at the right it is 0, which
    // gives -900.
    const double e = (angle + kPi / 2) * 180.0 / kPi;
    out.push_back({i, at, RoundHalfEven(-e * 10.0)});
    const int w1 = clusters[i].advance;
    // The step reaches from the middle of this letter to the middle of the next, measured on the
    // inner radius. Two advances of 40 without margin, radius 240 and h 40, give 40 / 200 = 0.2
    // radians, or 2000. The last letter counts itself twice, as nothing follows it.
    const int w2 = i + 1 < clusters.size() ? clusters[i + 1].advance : w1;
    // Letters that join keep together on the circle too.
    const int margin = clusters[i].spaced ? CharacterMargin : 0;
    t += RoundHalfEven(double(w1 + w2 + 2 * margin) / (2.0 * (radius - h)) * 10000.0);
    // Stops once the next letter would stand more than a full turn after the first; the letters
    // left over are not placed.
    const double turned = t - begin;
    if (turned < -kPi * 10000.0 || turned > kPi * 10000.0) break;
  }
  return out;
}

// The one key for the stored outlines, the traced samples and the fallback outline. A new setting
// that changes an outline has to be added here, or all three hand out the old shape.
TTryeType::TPathKey TTryeType::PathKey(const TTextFont& font, QPoint at, int factor) const {
  return {font.LogFont(),
          drawn_,
          at,
          factor,
          CheckedMul(CharacterExtra(), factor),
          LogFont.escapement,
          CircleRadius,
          TextHeight,
          CharacterMargin,
          Circle,
          CircleBeginAngle};
}

// Returns a copy, as a pointer into the store would not outlast the next KeepPath. The copy is
// cheap, since QPainterPath shares its data. The key's extra is used before the key is moved away.
QPainterPath TTryeType::OutputPath(const TTextFont& font, QPoint at, int factor) const {
  TPathKey key = PathKey(font, at, factor);
  if (const QPainterPath* kept = cache_->FindPath(key)) return *kept;
  QPainterPath path = MakeOutputPath(font, at, factor, key.extra);
  cache_->KeepPath(std::move(key), path);
  return path;
}

QPainterPath TTryeType::MakeOutputPath(const TTextFont& font, QPoint at, int factor,
                                       int extra) const {
  // A circle with a radius below 1 is drawn as a straight line of text.
  if (Circle && CircleRadius >= 1) {
    QPainterPath all;
    // With the odd-even rule, an area that two letters cover together comes out empty.
    all.setFillRule(Qt::OddEvenFill);
    const std::shared_ptr<const TShapedText> shaped = font.Shape(drawn_);
    for (const TCirclePlacement& c :
         CircleLayout(at.x(), at.y(), CheckedMul(CircleRadius, factor), CircleBeginAngle,
                      CheckedMul(TextHeight, factor), font))
      all.addPath(font.ClustersPath(*shaped, c.cluster, 1, c.at, extra, c.escapement, true));
    return all;
  }
  return font.TextPath(drawn_, at, extra, LogFont.escapement);
}

// Gives the outline of only those letters that the chosen font lacks and another face supplies;
// face 0 is the chosen font. One outline is remembered, and an empty one as well, so a text
// without such letters is not searched again for the same key.
QPainterPath TTryeType::FallbackPath(const TTextFont& font, QPoint at, int factor) {
  TPathKey key = PathKey(font, at, factor);
  if (fallbackPath_ && fallbackPath_->first == key) return fallbackPath_->second;
  QPainterPath path;
  path.setFillRule(Qt::OddEvenFill);
  const std::shared_ptr<const TShapedText> shaped = font.Shape(drawn_);
  if (std::none_of(shaped->glyphs.begin(), shaped->glyphs.end(),
                   [](const TShapedText::TGlyph& g) { return g.face != 0; })) {
    fallbackPath_.emplace(std::move(key), path);
    return path;
  }
  // The text with the chosen font's glyphs left out; every other glyph keeps its place.
  TShapedText others;
  others.clusters = shaped->clusters;
  // Each cluster's range is renumbered to the shortened glyph list while its other fields stay.
  // Three clusters of one glyph each with faces 0, 1, 0 leave one glyph and the ranges 0 + 0, 0 +
  // 1 and 1 + 0 (start and count).
  for (TShapedText::TCluster& c : others.clusters) {
    const std::uint32_t from = c.glyph, end = c.glyph + c.glyphs;
    c.glyph = std::uint32_t(others.glyphs.size());
    for (std::uint32_t i = from; i < end; ++i)
      if (shaped->glyphs[i].face != 0) others.glyphs.push_back(shaped->glyphs[i]);
    c.glyphs = std::uint32_t(others.glyphs.size()) - c.glyph;
  }
  // Must branch and place as MakeOutputPath does, so that these letters fall exactly on the same
  // letters of the whole outline. CircleLayout works from the full text, so the letters left out
  // still take up their space.
  if (Circle && CircleRadius >= 1) {
    for (const TCirclePlacement& c :
         CircleLayout(at.x(), at.y(), CheckedMul(CircleRadius, factor), CircleBeginAngle,
                      CheckedMul(TextHeight, factor), font))
      path.addPath(font.ClustersPath(others, c.cluster, 1, c.at, key.extra, c.escapement, true));
  } else {
    path = font.ClustersPath(others, 0, others.clusters.size(), at, key.extra, LogFont.escapement,
                             false);
  }
  fallbackPath_.emplace(std::move(key), path);
  return path;
}

// Leaves an image of four bytes a sample, all zero, either by reusing one of the same size or by
// making a new one. Reuse relies on dirty naming every area that may still hold pixels.
bool TTryeType::MakeWork(TWork& work, int width, int height, int factor) {
  const int w = CheckedMul(width, factor), h = CheckedMul(height, factor);
  raster::TWorkImage& image = work.image;
  if (!image.Empty() && image.Width() == w && image.Height() == h) {
    // Only a pass cut short leaves pixels behind: clearing them is cheaper than a fresh image.
    const TEdgeRect& d = work.dirty;
    for (int row = d.Top; row < d.Bottom; ++row)
      std::fill(image.MemoryRow(row) + d.Left, image.MemoryRow(row) + d.Right, 0u);
  } else if (!image.Create(w, h)) {
    work.dirty = {};
    return false;
  }
  work.dirty = {};
  peakWorkBytes_ = std::max(peakWorkBytes_, image.PixelCount() * 4);
  return true;
}

// The counterpart of MakeWork for passes of one colour, with one byte a sample instead of four. On
// failure the buffer is empty and its sizes are 0, so the next call allocates again.
bool TTryeType::MakeCoverage(TWork& work, int width, int height, int factor) {
  const int w = CheckedMul(width, factor), h = CheckedMul(height, factor);
  if (!raster::WithinWorkLimit(w, h)) return false;
  // Rows are padded to a multiple of four bytes: a width of 101 gives a stride of 104.
  const std::ptrdiff_t stride = (std::ptrdiff_t(w) + 3) & ~std::ptrdiff_t(3);
  if (!work.coverage.empty() && work.coverageWidth == w && work.coverageHeight == h) {
    const TEdgeRect& d = work.coverageDirty;
    for (int row = d.Top; row < d.Bottom; ++row)
      std::fill_n(work.coverage.data() + row * stride + d.Left, d.Right - d.Left, std::uint8_t(0));
  } else {
    try {
      // Gives the old memory back before asking for the new, so that the two buffers are never
      // held at once.
      std::vector<std::uint8_t>().swap(work.coverage);
      work.coverage.assign(std::size_t(stride) * std::size_t(h), 0);
    } catch (const std::bad_alloc&) {
      work.coverage = {};
      work.coverageWidth = work.coverageHeight = 0;
      return false;
    }
    work.coverageWidth = w;
    work.coverageHeight = h;
    work.coverageStride = stride;
  }
  work.coverageDirty = {};
  peakWorkBytes_ = std::max(peakWorkBytes_, std::int64_t(work.coverage.size()));
  return true;
}

// Grows the area RunPass will reduce and clear, so it must be called for everything that is drawn;
// ink outside it would be missing from the image and stay in the buffer. Control points enclose
// their curves and are cheaper than exact bounds. A pen of 8 adds 4 + 2 = 6 samples on every side.
void TTryeType::Ink(const QPainterPath& path, int penWidth) {
  // Half the pen beyond the outline, and room for the rasteriser's rounding.
  const qreal m = std::max(1, penWidth) / 2.0 + 2;
  ink_ |= path.controlPointRect().adjusted(-m, -m, m, m);
}

// Writes the settings and the layout results into one byte string, so comparing two renders is
// comparing bytes. A new setting that changes pixels has to be written here too, or Render would
// go on showing images made without it.
TTextRenderCache::TResultKey TTryeType::ResultKey() const {
  // Alpha alone is left out: it only weighs the finished images as they are drawn.
  TTextRenderCache::TResultKey key;
  QDataStream out(&key.settings, QIODevice::WriteOnly);
  const auto rect = [&out](const TEdgeRect& r) { out << r.Left << r.Top << r.Right << r.Bottom; };
  out << TransparentBackground << FrontColor << GradientTopLeft << GradientBottomLeft
      << GradientBottomRight << GradientTopRight << Fill << BorderColor << BorderHeight
      << EffectColor << Altitude << AntiAliasing << CharacterMargin << ShadowAlpha << ViewDirection
      << Shadow << ShadowSite << Rotation << Circle << CircleBeginAngle << CircleRadius
      << TextureStretch << ShadowColor << Edge3D << OwnRasteriser << text_;
  out << LogFont.faceName << LogFont.height << LogFont.width << LogFont.escapement
      << LogFont.orientation << LogFont.weight << LogFont.italic << LogFont.underline
      << LogFont.strikeOut << LogFont.charSet << LogFont.outPrecision << LogFont.clipPrecision
      << LogFont.quality << LogFont.pitchAndFamily;
  out << GlowWidth << Factor << BlurSize << TextHeight << TextOrigin << ShadowOrigin;
  rect(Bounds);
  rect(TextImageRect);
  rect(TextRect);
  rect(ShadowImageRect);
  rect(ShadowTextRect);
  out << (Font && Font->Style().italic);
  key.texture = texture_;
  return key;
}

// Looks for finished images in three places: its own last render, then the shared store if that
// keeps results, and only then runs the passes. Expects the rectangles from Measure. The key is
// taken before the passes replace a black front or shadow colour, so the colours they settled on
// are kept beside it and put back on a hit.
void TTryeType::Render() {
  TTextRenderCache::TResultKey key = ResultKey();
  // Settings that the images were made with already: a render would make them again pixel for
  // pixel, and the kept composition stays valid too.
  if (rendered_ && rendered_->key == key) {
    FrontColor = rendered_->frontColor;
    ShadowColor = rendered_->shadowColor;
    return;
  }
  // Cleared before the work starts, so after an exception nothing claims to be rendered. The
  // counter is part of ComposedKey and makes the old composition stale, also when the images come
  // from the store.
  rendered_.reset();
  ++renders_;
  shown_ = cache_->KeepsResults() ? cache_->FindResult(key) : nullptr;
  if (shown_) {
    FrontColor = shown_->frontColor;
    ShadowColor = shown_->shadowColor;
    peakWorkBytes_ = shown_->peakWorkBytes;
  } else {
    RenderPasses();
    if (cache_->KeepsResults()) {
      // The images move into the store and are shown from there.
      shown_ = std::make_shared<const TTextRenderCache::TResult>(TTextRenderCache::TResult{
          std::move(textImage_), std::move(shadowImage_), FrontColor, ShadowColor, peakWorkBytes_});
      // What was moved from is emptied explicitly; from here on shown_ holds the only images. It
      // also keeps them alive if the store refuses or later drops them.
      textImage_.Free();
      shadowImage_.Free();
      cache_->KeepResult(key, shown_);
    }
  }
  rendered_ = TRendered{std::move(key), FrontColor, ShadowColor};
}

void TTryeType::RenderPasses() {
  peakWorkBytes_ = 0;
  // Lower the factor until both work images fit; nothing at all when not even 1 fits.
  const int f =
      std::min(raster::FitFactor(TextImageRect.Width(), TextImageRect.Height(), Factor),
               raster::FitFactor(ShadowImageRect.Width(), ShadowImageRect.Height(), Factor));
  if (f < 1) {
    shadowImage_.Free();
    textImage_.Free();
    return;
  }
  // The images are made again in place, so a render of the same size reuses their memory; a
  // render cut short by an error leaves none.
  try {
    if (Shadow != shNone)
      RenderShadow(f);
    else
      shadowImage_.Free();
    RenderText(f);
  } catch (...) {
    shadowImage_.Free();
    textImage_.Free();
    throw;
  }
}

// Makes one finished image at factor times its size in one of two ways: the planner describes
// fills that RunPlan turns into pixels directly, or QPainter draws into a work buffer that is then
// averaged down. True means the image holds the pass, even if nothing was inked; false means there
// is no usable result, and RenderShadow then skips its blur.
bool TTryeType::RunPass(raster::TWorkImage& image, TWork& work, const TEdgeRect& imageRect,
                        const TEdgeRect& textRect, QPoint origin, int factor,
                        const PassDrawer& draw, std::optional<std::uint32_t> oneColour,
                        const PassPlanner& plan) {
  // The plan writes every pixel of the image; drawing with QPainter clears it first.
  if (!image.Remake(std::max(0, imageRect.Width()), std::max(0, imageRect.Height()), false))
    return false;
  if (image.Empty()) return false;
  const int sampleWidth = CheckedMul(image.Width(), factor);
  const int sampleHeight = CheckedMul(image.Height(), factor);
  if (plan && OwnRasteriser && raster::WithinWorkLimit(sampleWidth, sampleHeight)) {
    const TEdgeRect r = Scaled(textRect.Offset(-imageRect.Left, -imageRect.Top), factor);
    const QPoint at(CheckedAdd(r.Left, CheckedMul(origin.x(), factor)),
                    CheckedAdd(r.Top, CheckedMul(origin.y(), factor)));
    // One plan serves every pass so that its vectors keep their memory. Each field has to be reset
    // here, or the colours of the last pass would leak into this one.
    plan_.fills.clear();
    plan_.colour = 0;
    plan_.faceByRow.clear();
    plan_.faceByColumn.clear();
    plan_.faceArea = {};
    // A planner that declines, or a trace that fails, has not written to the image yet, so the
    // pass simply goes on with QPainter below.
    if (plan(PassFont(factor), at, r, sampleWidth, sampleHeight, plan_) &&
        RunPlan(image, plan_, factor))
      return true;
  }
  image.Clear();
  // A pass of a single colour needs only to know which samples are covered; the colour is put in
  // when the samples are reduced.
  const bool coverage = oneColour.has_value();
  if (coverage ? !MakeCoverage(work, image.Width(), image.Height(), factor)
               : (!MakeWork(work, image.Width(), image.Height(), factor) || work.image.Empty())) {
    work.image.Free();
    return false;
  }
  const int ww = coverage ? work.coverageWidth : work.image.Width();
  const int wh = coverage ? work.coverageHeight : work.image.Height();
  TEdgeRect& dirty = coverage ? work.coverageDirty : work.dirty;
  const TEdgeRect r = Scaled(textRect.Offset(-imageRect.Left, -imageRect.Top), factor);
  const QPoint at(CheckedAdd(r.Left, CheckedMul(origin.x(), factor)),
                  CheckedAdd(r.Top, CheckedMul(origin.y(), factor)));
  const TTextFont& font = PassFont(factor);
  ink_ = QRectF();
  // Until the pass is done, all of it counts as drawn on, so a pass cut short by an error is
  // cleared in full next time.
  dirty = {0, 0, ww, wh};
  {
    const uchar* bits =
        coverage ? work.coverage.data() : reinterpret_cast<const uchar*>(work.image.Bits());
    const QImage::Format format =
        coverage ? QImage::Format_Alpha8 : QImage::Format_ARGB32_Premultiplied;
    // The one-colour text pass keeps its image, and so its paint engine and buffers, between
    // renders (the heap is not trimmed and grown again each time). The others get a fresh one:
    // the shadow's wide stroke measured slower on a kept engine.
    const bool keep = coverage && &work == &textWork_;
    // The buffer may have moved or changed size since the last render, so a kept wrapper is used
    // only if address, size and format all still agree.
    if (!keep || work.target.isNull() || work.target.constBits() != bits ||
        work.target.width() != ww || work.target.height() != wh || work.target.format() != format)
      work.target = QImage(const_cast<uchar*>(bits), ww, wh,
                           coverage ? qsizetype(work.coverageStride) : qsizetype(ww) * 4, format);
    QPainter p;
    if (!work.target.isNull() && p.begin(&work.target)) {
      p.setRenderHint(QPainter::Antialiasing, false);
      p.setRenderHint(QPainter::TextAntialiasing, false);
      p.setRenderHint(QPainter::SmoothPixmapTransform, false);
      // Maps y to wh - y, so the drawing code can count rows from the top while the buffer stores
      // the bottom row first.
      p.setTransform(QTransform(1, 0, 0, -1, 0, wh));  // screen rows on bottom-up memory
      draw(p, font, at, r);
      p.end();
    }
  }
  // Nothing was inked, so the buffer is still all zero and there is nothing to reduce or clear.
  if (ink_.isEmpty()) {
    dirty = {};
    return true;
  }
  // The drawn part in screen rows, then in memory rows (the work image is bottom-up).
  const auto edge = [](double v, int lo, int hi) {
    return int(std::clamp(v, double(lo), double(hi)));
  };
  const int x0 = edge(std::floor(ink_.left()), 0, ww);
  const int x1 = edge(std::ceil(ink_.right()), x0, ww);
  const int y0 = edge(std::floor(ink_.top()), 0, wh);
  const int y1 = edge(std::ceil(ink_.bottom()), y0, wh);
  // With 80 sample rows and ink from 10 to 30, the memory rows are 50 to 70. At factor 8 the image
  // rows run from 50 / 8 = 6 up to 77 / 8 = 9, exclusive, which covers samples 48 to 71. Rounding
  // outwards to whole blocks makes sure that every inked sample is cleared.
  const int m0 = wh - y1, m1 = wh - y0;  // memory rows
  const int c0 = x0 / factor, c1 = (x1 + factor - 1) / factor;
  const int r0 = m0 / factor, r1 = std::min((m1 + factor - 1) / factor, image.Height());
  if (coverage)
    raster::ReduceCoverageAndClear(image.Bits(), work.coverage.data(), work.coverageStride, ww,
                                   factor, ToQColor(*oneColour).rgb(), c0, c1, r0, r1);
  else
    raster::ReduceOpaqueAndClear(image.Bits(), work.image.Bits(), ww, factor, c0, c1, r0, r1);
  // Every block the pass drew on has been read and cleared.
  dirty = {};
  return true;
}

// Traces each fill into spans and has all layers reduced in one go. It returns false only before
// the first write to the image, which RunPass relies on to start over with QPainter.
bool TTryeType::RunPlan(raster::TWorkImage& image, const TPlan& plan, int factor) {
  const int width = image.Width() * factor, height = image.Height() * factor;
  const TMaskBounds all{0, 0, width, height};
  const TTextFont& font = PassFont(factor);
  // The layers hold plain pointers, so this vector must keep the spans alive until ReduceSpans is
  // done, whatever the store drops meanwhile.
  std::vector<std::shared_ptr<const TSpans>> spans;
  std::vector<TSpanLayer> layers;
  for (const TPlan::TFill& f : plan.fills) {
    if (f.fallback) {
      // Traced whole, leaving the parts kept for the next text's outline as they are.
      auto traced = std::make_shared<TSpans>();
      if (!scan_.Trace(FallbackPath(font, f.at, factor), QTransform(1, 0, 0, -1, 0, height), width,
                       height, *traced))
        return false;
      spans.push_back(std::move(traced));
      layers.push_back({spans.back().get(), f.label, all});
      continue;
    }
    spans.push_back(SpansFor(font, f, factor, width, height));
    if (!spans.back()) return false;
    // The face, label 2, shows only within the area its colours were made for. Borders and shadows
    // may use the whole image, as may the fallback letters above.
    layers.push_back({spans.back().get(), f.label, f.label == 2 ? plan.faceArea : all});
  }
  ReduceSpans(image.Bits(), image.Width(), image.Height(), factor, layers, plan.colour,
              plan.faceByRow.empty() ? nullptr : plan.faceByRow.data(),
              plan.faceByColumn.empty() ? nullptr : plan.faceByColumn.data(), true);
  return true;
}

// Returns the samples of one fill, tracing them only if the store has none. The work size is part
// of the key because clipping and the flip of rows depend on it. A failed trace gives null and is
// not kept.
std::shared_ptr<const TSpans> TTryeType::SpansFor(const TTextFont& font, const TPlan::TFill& fill,
                                                  int factor, int width, int height) {
  TTextRenderCache::TSpanKey key{PathKey(font, fill.at, factor), fill.pen, width, height};
  if (auto kept = cache_->FindSpans(key)) return kept;
  const QPainterPath path = OutputPath(font, fill.at, factor);
  auto spans = std::make_shared<TSpans>();
  const QTransform flip(1, 0, 0, -1, 0, height);  // screen rows on bottom-up memory
  // A glyph drawn where the last text had it is not traced (nor stroked) again.
  const bool traced =
      fill.pen ? scan_.TraceStrokeParts(path, fill.pen, flip, width, height, *spans, spans)
               : scan_.TraceParts(path, flip, width, height, *spans, spans);
  if (!traced) return nullptr;
  // The fills of a render or two, 3D edges included, within a memory budget; one larger than
  // that is used once.
  cache_->KeepSpans(std::move(key), spans);
  return spans;
}

// Describes the text image as labelled fills: 1 for the border, or for a face that stands alone,
// and 2 for a face with colours of its own. False hands the pass to QPainter, which is the way for
// four-corner gradients and textures; true with no fills gives an image without ink.
bool TTryeType::PlanText(const TTextFont& font, QPoint at, const TEdgeRect& r, int factor,
                         int width, int height, TPlan& plan) {
  int mode = Fill;
  if (mode == fmTexture && texture_.isNull()) mode = fmSolid;
  if (mode == fmTriangles || mode == fmTexture) return false;
  if (BorderHeight > 0) {
    const int pen = CheckedMul(BorderHeight, factor);
    // For a 3D edge the path is left empty on purpose, which leads to the shifted copies below.
    // DrawBorder chooses in the same way.
    const QPainterPath path = Edge3D ? QPainterPath() : OutputPath(font, at, factor);
    if (!path.isEmpty()) {
      // A one-pixel pen and the outlines that QPainter treats specially follow other rules, so
      // they are left to it.
      if (pen <= 1 || TScanFill::PainterTakesShortcut(path)) return false;
      plan.fills.push_back({at, pen, 1});
    } else {
      for (const QPoint& d : EdgeOffsets(ViewDirection, pen / 2))
        plan.fills.push_back({at + d, 0, 1});
    }
    plan.colour = ToQColor(BorderColor).rgb();
  }
  const QPainterPath path = OutputPath(font, at, factor);
  if (path.isEmpty()) return true;
  if (mode == fmSolid && plan.fills.empty()) {
    // The face alone is one colour: reduced by counting the bytes drawn, without labels.
    plan.colour = ToQColor(FrontColor).rgb();
    plan.fills.push_back({at, 0, 1});
    return true;
  }
  if (mode == fmSolid) {
    plan.fills.push_back({at, 0, 2});
    // The plan's single colour already belongs to the border, so the face gets a table with the
    // same colour for every row.
    plan.faceByRow.assign(std::size_t(height), ToQColor(FrontColor).rgb());
    plan.faceArea = {0, 0, width, height};
    return true;
  }
  // The gradient over R, cut to the work image, shows through the text's outline (a clip, which
  // QPainter makes a rectangle of for a plain rectangle).
  if (TScanFill::PainterTakesShortcut(path)) return false;
  const int l = std::max(0, r.Left), t = std::max(0, r.Top);
  const int rr = std::min(width, r.Right), b = std::min(height, r.Bottom);
  // R lies outside the image: the border planned above remains and the face adds nothing.
  if (rr <= l || b <= t) return true;
  const bool vertical = mode == fmVertical;
  // The colour changes along one axis only, so a strip one pixel thick holds the whole gradient.
  std::vector<std::uint32_t> ramp(std::size_t(vertical ? b - t : rr - l), 0u);
  const raster::TPixelView v{ramp.data(), vertical ? 1 : rr - l, vertical ? b - t : 1,
                             std::ptrdiff_t(vertical ? 1 : rr - l)};
  // The corners keep their true distance even where R was cut. With R starting at -40 and the
  // image at 0, L is -40, so the first visible colour is the one 40 samples into the gradient.
  const int L = r.Left - l, T = r.Top - t, R = r.Right - l, B = r.Bottom - t;
  raster::GradientFillRect(v, raster::Vertex(L, T, GradientTopLeft),
                           raster::Vertex(R, B, GradientBottomRight), vertical);
  raster::MakeOpaque(ramp.data(), std::int64_t(ramp.size()));
  // Beyond R the ramp keeps its end colours, for the letters of fallback fonts only.
  if (vertical) {
    plan.faceByRow.resize(std::size_t(height));
    for (int y = 0; y < height; ++y)
      plan.faceByRow[std::size_t(height - 1 - y)] = ramp[std::size_t(std::clamp(y, t, b - 1) - t)];
  } else {
    plan.faceByColumn.resize(std::size_t(width));
    for (int x = 0; x < width; ++x)
      plan.faceByColumn[std::size_t(x)] = ramp[std::size_t(std::clamp(x, l, rr - 1) - l)];
  }
  // The area is in memory rows, so top and bottom trade places: 10 to 70 of 100 rows becomes 30 to
  // 90.
  plan.faceArea = {l, height - b, rr, height - t};
  plan.fills.push_back({at, 0, 2});
  const QPainterPath others = FallbackPath(font, at, factor);
  // A second fill is needed only if fallback letters reach beyond the visible part of R; otherwise
  // the first one already shows them whole.
  if (!others.isEmpty() &&
      !Inside(r, width, height).contains(others.controlPointRect().toAlignedRect())) {
    if (TScanFill::PainterTakesShortcut(others)) return false;
    plan.fills.push_back({at, 0, 2, true});
  }
  return true;
}

// HoldInk, the planner and the painter all take the width from here, so the room reserved matches
// what is drawn. With border 2, glow 10 and factor 8, a flat border gives 12 * 8 = 96 and a 3D
// edge 80 + 1 = 81.
int TTryeType::ShadowPenWidth(int factor) const {
  return Edge3D ? CheckedAdd(CheckedMul(GlowWidth, factor), 1)
                : CheckedMul(CheckedAdd(BorderHeight, GlowWidth), factor);
}

// The stroke widens the shadow and the fill closes its inside. Both carry label 1, so where they
// overlap they count as one colour.
bool TTryeType::PlanShadow(const TTextFont& font, QPoint at, int factor, TPlan& plan) {
  const int pen = ShadowPenWidth(factor);
  if (pen <= 1) return false;  // a one-pixel pen is drawn by other rules
  plan.colour = ToQColor(ShadowColor).rgb();
  const QPainterPath path = OutputPath(font, at, factor);
  if (path.isEmpty()) return true;
  if (TScanFill::PainterTakesShortcut(path)) return false;
  plan.fills.push_back({at, pen, 1});
  plan.fills.push_back({at, 0, 1});
  return true;
}

void TTryeType::RenderText(int factor) {
  FrontColor = NotBlack(FrontColor);
  // A texture fill without a texture is solid too. Solid and without a border means one colour,
  // which lets the pass below use the one-byte buffer.
  const bool solid = Fill == fmSolid || (Fill == fmTexture && texture_.isNull());
  RunPass(
      textImage_, textWork_, TextImageRect, TextRect, TextOrigin, factor,
      [&](QPainter& p, const TTextFont& font, QPoint at, const TEdgeRect& r) {
        if (BorderHeight > 0) DrawBorder(p, font, at, factor);
        FillText(p, textWork_.image, font, at, r, factor);
      },
      solid && BorderHeight <= 0 ? std::optional<std::uint32_t>(FrontColor) : std::nullopt,
      [&](const TTextFont& font, QPoint at, const TEdgeRect& r, int width, int height,
          TPlan& plan) { return PlanText(font, at, r, factor, width, height, plan); });
}

// A flat border is one stroke centred on the outline, and the face drawn later covers its inner
// half. A 3D edge is a row of filled copies, the farthest first.
void TTryeType::DrawBorder(QPainter& p, const TTextFont& font, QPoint at, int factor) {
  const int width = CheckedMul(BorderHeight, factor);
  if (!Edge3D) {
    const QPainterPath path = OutputPath(font, at, factor);
    if (!path.isEmpty()) {
      Ink(path, width);
      p.strokePath(path, GeometricPen(BorderColor, width));
      return;
    }
  }
  const QBrush brush(ToQColor(BorderColor));
  for (const QPoint& d : EdgeOffsets(ViewDirection, width / 2)) {
    const QPainterPath path = OutputPath(font, at + d, factor);
    Ink(path);
    p.fillPath(path, brush);
  }
}

// Draws the face over the border: directly for a solid colour, otherwise as a picture clipped to
// the outline. For gradients and stretched textures the picture is then continued past R where
// fallback letters need it.
void TTryeType::FillText(QPainter& p, const raster::TWorkImage& work, const TTextFont& font,
                         QPoint at, const TEdgeRect& r, int factor) {
  const QPainterPath path = OutputPath(font, at, factor);
  if (path.isEmpty()) return;  // an outline-less font draws nothing either way
  Ink(path);                   // every fill below is the path or clipped to it
  int mode = Fill;
  if (mode == fmTexture && texture_.isNull()) mode = fmSolid;
  if (mode == fmSolid) {
    p.fillPath(path, QBrush(ToQColor(FrontColor)));
    return;
  }
  p.save();
  p.setClipPath(path);
  // Pixels of the fill replace the border under the clip instead of blending with it.
  p.setCompositionMode(QPainter::CompositionMode_Source);
  // The fill drawn, and where.
  QImage fill;
  QPoint to(0, 0);
  if (mode <= fmTriangles) {
    // The gradient over R, cut to the work image, copied through the text's clip.
    const int l = std::max(0, r.Left), t = std::max(0, r.Top);
    const int rr = std::min(work.Width(), r.Right), b = std::min(work.Height(), r.Bottom);
    if (rr > l && b > t) {
      QImage g(rr - l, b - t, QImage::Format_ARGB32_Premultiplied);
      if (!g.isNull()) {
        g.fill(0u);
        const raster::TPixelView v = raster::ViewOf(g);
        const int L = r.Left - l, T = r.Top - t, R = r.Right - l, B = r.Bottom - t;
        const auto tl = raster::Vertex(L, T, GradientTopLeft);
        const auto bl = raster::Vertex(L, B, GradientBottomLeft);
        const auto br = raster::Vertex(R, B, GradientBottomRight);
        const auto tr = raster::Vertex(R, T, GradientTopRight);
        if (mode == fmVertical || mode == fmHorizontal) {
          raster::GradientFillRect(v, tl, br, mode == fmVertical);
        } else {
          // Two triangles sharing the diagonal from top left to bottom right cover R, so all four
          // corner colours take part.
          raster::GradientFillTriangle(v, tl, bl, br);
          raster::GradientFillTriangle(v, tl, tr, br);
        }
        raster::MakeOpaque(reinterpret_cast<std::uint32_t*>(g.bits()),
                           std::int64_t(g.width()) * g.height());
        p.drawImage(QPoint(l, t), g);
        fill = g;
        to = QPoint(l, t);
      }
    }
  } else if (mode == fmTexture) {
    QImage scaled;
    if (TextureStretch) {
      if (r.Width() > 0 && r.Height() > 0 && raster::WithinWorkLimit(r.Width(), r.Height()))
        scaled =
            texture_.scaled(r.Width(), r.Height(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
      to = QPoint(r.Left, r.Top);
    } else {
      // Enlarged by the factor without smoothing, a texture pixel ends up as one pixel of the
      // finished image. It is laid once from the corner of the work image, not from R.
      const std::int64_t w = std::int64_t(texture_.width()) * factor;
      const std::int64_t h = std::int64_t(texture_.height()) * factor;
      if (raster::WithinWorkLimit(w, h))
        scaled = texture_.scaled(int(w), int(h), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    }
    if (!scaled.isNull()) {
      scaled = scaled.convertToFormat(QImage::Format_ARGB32_Premultiplied);
      // Colour bytes count, alpha does not: black texture pixels stay empty.
      raster::MakeOpaque(reinterpret_cast<std::uint32_t*>(scaled.bits()),
                         std::int64_t(scaled.width()) * scaled.height());
      p.drawImage(to, scaled);
      // An unstretched texture leaves fill null, which skips the continuation below: it has no
      // edge at R to carry on from.
      if (TextureStretch) fill = scaled;
    }
  }
  // R is made for the chosen font: letters of fallback fonts may reach beyond it, and the fill
  // goes on over them in the colours of R's edges.
  const QRect inner = Inside(r, work.Width(), work.Height()) & QRect(to, fill.size());
  const QPainterPath others = fill.isNull() ? QPainterPath() : FallbackPath(font, at, factor);
  // Takes in the visible fill and the fallback letters, cut to the work image, so the padded
  // picture grows no larger than needed.
  const QRect reach = (inner | others.controlPointRect().toAlignedRect()) &
                      QRect(0, 0, work.Width(), work.Height());
  if (!others.isEmpty() && !inner.isEmpty() && !inner.contains(reach)) {
    QImage padded(reach.size(), QImage::Format_ARGB32_Premultiplied);
    if (!padded.isNull()) {
      // Copies the visible part of the fill to its place in the larger picture. A row y of the
      // work image is row y - to.y() in the fill and y - reach.top() in the padded picture;
      // columns shift likewise, at four bytes a pixel.
      for (int y = inner.top(); y <= inner.bottom(); ++y)
        std::copy_n(
            fill.constScanLine(y - to.y()) + std::ptrdiff_t(inner.left() - to.x()) * 4,
            std::size_t(inner.width()) * 4,
            padded.scanLine(y - reach.top()) + std::ptrdiff_t(inner.left() - reach.left()) * 4);
      PadAround(padded, inner.translated(-reach.topLeft()));
      // This clip replaces the first one, so only the fallback letters are painted again and the
      // others keep their fill.
      p.setClipPath(others);
      p.drawImage(reach.topLeft(), padded);
    }
  }
  p.restore();
}

void TTryeType::RenderShadow(int factor) {
  ShadowColor = NotBlack(ShadowColor);
  const bool drawn = RunPass(
      shadowImage_, shadowWork_, ShadowImageRect, ShadowTextRect, ShadowOrigin, factor,
      [&](QPainter& p, const TTextFont& font, QPoint at, const TEdgeRect&) {
        const int width = ShadowPenWidth(factor);
        const QPainterPath path = OutputPath(font, at, factor);
        Ink(path, width);
        p.strokePath(path, GeometricPen(ShadowColor, width));
        p.fillPath(path, QBrush(ToQColor(ShadowColor)));
      },
      ShadowColor,
      [&](const TTextFont& font, QPoint at, const TEdgeRect&, int, int, TPlan& plan) {
        return PlanShadow(font, at, factor, plan);
      });
  // Without an image there is nothing to blur.
  if (!drawn) return;
  if (Shadow == shGlow) {
    // The glow is blurred over two columns fewer than the image has; the check keeps that count
    // from going below 0.
    if (shadowImage_.Width() > 1) raster::Blur(shadowImage_, shadowImage_.Width() - 2, BlurSize);
  } else if (Shadow == shDiffuse) {
    raster::Blur(shadowImage_, shadowImage_.Width(), BlurSize);
  }
}

// Blends the shadow first and the text over it, so the images must have been rendered. A target in
// another format is converted in place, and the caller's image changes with it.
void TTryeType::Draw(QImage& target, QPoint origin) {
  if (target.format() != QImage::Format_ARGB32_Premultiplied)
    target = target.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const raster::TPixelView dst = raster::ViewOf(target);
  if (Shadow != shNone) {
    // Alpha is transparency and also weakens the shadow: ShadowAlpha 200 with Alpha 50 leaves 150,
    // while the text gets 205. The shadow is gone once Alpha reaches ShadowAlpha.
    const int ca = std::max(0, int(ShadowAlpha) - int(Alpha));
    BlurSize = std::uint8_t(TextHeight / 10);
    int o = 0;
    if (Shadow == shGlow) {
      const int half = BlurSize / 2;
      // One number shifts the glow both ways, added to x and taken from y: -3 means three pixels
      // left and three down. At a text height of 40, half is 2, so a shadow image starting at 0
      // gives -1 instead.
      o = (ShadowImageRect.Top <= half && half > 0) ? ShadowImageRect.Top - 1 : -3;
    }
    raster::AlphaBlend(dst, origin.x() + ShadowImageRect.Left + o,
                       origin.y() + ShadowImageRect.Top - o, ShadowImage().View(), ca);
  }
  raster::AlphaBlend(dst, origin.x() + TextImageRect.Left, origin.y() + TextImageRect.Top,
                     TextImage().View(), 255 - int(Alpha));
}

// Holds what Draw reads, with the render counter standing for the pixels of both images. Anything
// new that Draw depends on has to be added here.
TTryeType::TComposedKey TTryeType::ComposedKey(const QRect& area) const {
  return {renders_, area, Shadow, ShadowAlpha, Alpha, TextHeight, TextImageRect, ShadowImageRect};
}

// Draws the given area, in the text's own coordinates, onto a transparent layer and keeps it for
// the next call with an equal key. If the layer cannot be allocated, the null image is returned
// and nothing is kept.
QImage TTryeType::Composed(const QRect& area) {
  const TComposedKey key = ComposedKey(area);
  if (!composed_.isNull() && key == composedKey_) {
    // Draw leaves this behind; a kept composition must too.
    if (Shadow != shNone) BlurSize = std::uint8_t(TextHeight / 10);
    return composed_;
  }
  // Lets the old composition go before the new one is allocated, so the store does not hold both.
  composed_ = QImage();
  QImage layer(area.size(), QImage::Format_ARGB32_Premultiplied);
  if (layer.isNull()) return layer;
  layer.fill(0u);
  Draw(layer, -area.topLeft());
  // A text far larger than its device is composed each time rather than kept.
  constexpr std::int64_t kKeptPixels = std::int64_t(1) << 22;
  // The limit is 4194304 pixels, such as 2048 x 2048. The product is taken in 64 bits so that a
  // huge area cannot overflow.
  if (std::int64_t(area.width()) * area.height() <= kKeptPixels) {
    composed_ = layer;
    composedKey_ = key;
  }
  return layer;
}
