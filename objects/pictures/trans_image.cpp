// The transparent picture control: captures the banner below, draws, mixes.
#include "objects/pictures/trans_image.h"

#include "objects/pictures/animated_picture.h"
#include "objects/pictures/picture_copy.h"

#include <QMetaObject>
#include <QPainter>
#include <QResizeEvent>
#include <cmath>

// Paints a control as a mix of its own drawing and the pixels beneath it. A paint gets those
// pixels from the parent, or makes a plain fill, and hands them to Blend, which captures the part
// under the control, has the virtual DrawPicture draw into a black bitmap of the same size and
// lets BlendTransPixels combine the two. The property setters store their value and mostly just
// schedule a repaint, so nothing is mixed until then. TTransImage overrides DrawPicture to place
// its picture and can fit the control's size to it.
TCustomTransCanvas::TCustomTransCanvas(QWidget* parent) : QWidget(parent) { resize(105, 105); }

void TCustomTransCanvas::SetTransType(TTransType v) {
  if (v == settings_.transType) return;
  settings_.transType = v;
  update();
}

void TCustomTransCanvas::SetTransPercent(int v) {
  // Values outside 0..100 are dropped, not clamped: after 50, a call with 120 leaves 50.
  if (v < 0 || v > 100 || v == settings_.transPercent) return;
  settings_.transPercent = v;
  if (settings_.transType != ttKey) Redraw();
}

void TCustomTransCanvas::SetTransMinCutoff(int v) {
  if (v < 0 || v > 100 || v == settings_.minCutoff) return;
  settings_.minCutoff = v;
  // Relies on the order of TTransType: ttAlpha, ttRed, ttGreen and ttBlue follow ttNone and ttKey,
  // so a type inserted or moved there changes which ones repaint.
  if (settings_.transType >= ttAlpha) Redraw();
}

void TCustomTransCanvas::SetTransMaxCutoff(int v) {
  if (v < 0 || v > 100 || v == settings_.maxCutoff) return;
  settings_.maxCutoff = v;
  if (settings_.transType >= ttAlpha) Redraw();
}

void TCustomTransCanvas::SetTransKeyColor(TColor v) {
  settings_.keyColor = v;
  if (settings_.transType == ttKey) Redraw();
}

void TCustomTransCanvas::SetInverse(bool v) {
  settings_.inverse = v;
  update();
}

void TCustomTransCanvas::SetTransFade(TTransFade v) {
  settings_.fade = v;
  update();
}

void TCustomTransCanvas::SetTransBiasPercent(int v) {
  transBiasPercent_ = v;
  // The getter returns the whole percent while the mix reads a fraction: 25 is stored as 0.25.
  // Dividing by 100.0 keeps the fraction that an integer division would lose.
  settings_.fadeBias = v / 100.0;
  Redraw();
}

void TCustomTransCanvas::SetScreenBiasPercent(int v) {
  screenBiasPercent_ = v;
  settings_.screenBias = v / 100.0;
  Redraw();
}

void TCustomTransCanvas::SetCanvasType(TCanvasType v) {
  settings_.canvasType = v;
  update();
}

void TCustomTransCanvas::SetFrameWidth(int v) {
  settings_.frameWidth = v;
  update();
}

void TCustomTransCanvas::SetUseCalcEvent(bool v) { useCalcEvent_ = v; }

void TCustomTransCanvas::SetAlign(TAlign v) {
  align_ = v;
  // The parent's rectangle is taken once, at this call; the other values are just stored, though
  // anything but alNone also switches off ApplyAspectLock.
  if (v == alClient && parentWidget()) setGeometry(parentWidget()->rect());
}

QSize TCustomTransCanvas::VisibleBlock(const QImage& below) const {
  const QSize limit = parentWidget() ? parentWidget()->size() : below.size();
  // In a parent 300 wide, a control 105 wide at x = 250 has 50 visible columns; at x = 320 the
  // difference is negative and becomes 0.
  return QSize(std::max(0, std::min(limit.width() - x(), width())),
               std::max(0, std::min(limit.height() - y(), height())));
}

QImage TCustomTransCanvas::CaptureBackground(const QImage& below) const {
  QImage bg(std::max(0, width()), std::max(0, height()), QImage::Format_RGB32);
  bg.fill(Qt::black);
  // One known 32-bit format lets the rows below be read as QRgb whatever format the caller passed.
  const QImage src = below.convertToFormat(QImage::Format_RGB32);
  const QSize block = VisibleBlock(below);
  for (int row = 0; row < block.height(); ++row) {
    const int sy = y() + row;
    // A control placed partly above or left of its parent, or a short `below`, leads to rows and
    // columns without a source; they keep the black fill.
    if (sy < 0 || sy >= src.height()) continue;
    const QRgb* in = reinterpret_cast<const QRgb*>(src.constScanLine(sy));
    QRgb* out = reinterpret_cast<QRgb*>(bg.scanLine(row));
    for (int col = 0; col < block.width(); ++col) {
      const int sx = x() + col;
      if (sx >= 0 && sx < src.width()) out[col] = in[sx] | 0xFF000000u;
    }
  }
  return bg;
}

void TCustomTransCanvas::DrawPicture(QPainter& canvas) {
  if (settings_.transType == ttNone) canvas.drawImage(0, 0, background_);
  if (OnPaint) OnPaint(this, canvas);
}

QImage TCustomTransCanvas::Blend(const QImage& below) {
  // Must come before DrawPicture, which may draw background_, and it also fixes the size of the
  // picture bitmap.
  background_ = CaptureBackground(below);
  QImage picture(background_.size(), QImage::Format_RGB32);
  picture.fill(Qt::black);
  {
    // The inner block ends this painter before the bitmap is read for mixing.
    QPainter p(&picture);
    DrawPicture(p);
  }
  // Works on a copy so that the handler wrapper, which captures this, lives no longer than the
  // call and never enters settings_.
  TransSettings t = settings_;
  if (useCalcEvent_ && OnCalc)
    t.calc = [this](TRGB fore, TRGB back, TRGB& merge, int x, int y) {
      OnCalc(this, fore, back, merge, x, y);
    };
  const QSize block = VisibleBlock(below);
  return BlendTransPixels(t, picture, background_, block.width(), block.height());
}

// The result lands at the painter's origin, so the painter must already be moved to the control's
// top-left corner.
void TCustomTransCanvas::PaintCanvasObject(QPainter& painter, const QImage& below) {
  const QImage result = Blend(below);
  const QSize block = VisibleBlock(below);
  // What lies outside the parent stays black in the result and is clipped away.
  painter.drawImage(QPoint(0, 0), result, QRect(QPoint(0, 0), block));
}

void TCustomTransCanvas::paintEvent(QPaintEvent*) {
  QImage below;
  QWidget* parent = parentWidget();
  // The canvas renders its surface and the siblings under this control; a plain parent
  // gives its window colour.
  if (parent && parent->metaObject()->indexOfMethod("RenderBelow(const QWidget*)") >= 0)
    QMetaObject::invokeMethod(parent, "RenderBelow", Qt::DirectConnection,
                              Q_RETURN_ARG(QImage, below), Q_ARG(const QWidget*, this));
  if (below.isNull()) {
    // With a parent the fill takes the parent's size, because CaptureBackground looks pixels up at
    // the control's position within it.
    below = QImage(parent ? parent->size() : size(), QImage::Format_RGB32);
    below.fill(parent ? parent->palette().color(QPalette::Window) : QColor(Qt::white));
  }
  QPainter p(this);
  PaintCanvasObject(p, below);
}

namespace {
int FirstTile(int start, int size) {
  // The remainder takes the sign of start, so the result lies in -size + 1..0: with size 100, -130
  // gives -30, and 30 gives 30 and then -70. The size must not be 0.
  int m = start % size;
  if (m > 0) m -= size;
  return m;
}
}  // namespace

TTransImage::TTransImage(QWidget* parent) : TCustomTransCanvas(parent) {}

// Runs while picture_ still exists, since members are destroyed after the destructor's body.
TTransImage::~TTransImage() { DetachAnimation(picture_); }

void TTransImage::SetPicture(const TPicture& picture) {
  AssignPicture(picture_, picture);
  PictureChanged();
}

void TTransImage::SetPictureImage(const QImage& image) {
  AssignPictureImage(picture_, image);
  PictureChanged();
}

void TTransImage::PictureChanged() {
  AttachAnimation(picture_, this);
  // The new picture may have another ratio of width to height, so a locked height is worked out
  // again.
  ApplyAspectLock();
  update();
}

void TTransImage::SetStretch(bool v) {
  if (v == stretch_) return;
  stretch_ = v;
  ApplyAspectLock();
  update();
}

void TTransImage::SetAutoSize(bool v) {
  autoSize_ = v;
  ApplyAutoSize();
  update();
}

void TTransImage::SetCenter(bool v) {
  center_ = v;
  update();
}

void TTransImage::SetTile(bool v) {
  if (v == tile_) return;
  tile_ = v;
  update();
}

void TTransImage::SetAspectLock(bool v) {
  aspectLock_ = v;
  ApplyAspectLock();
  update();
}

void TTransImage::SetXOffset(int v) {
  // A negative offset is accepted only while tiling is on, so SetTile(true) has to come first.
  if (v == xOffset_ || (v < 0 && !tile_)) return;
  xOffset_ = v;
  update();
}

void TTransImage::SetYOffset(int v) {
  if (v == yOffset_ || (v < 0 && !tile_)) return;
  yOffset_ = v;
  update();
}

void TTransImage::ApplyAutoSize() {
  if (!autoSize_ || picture_.Empty()) return;
  // The plain drawing shifts the picture left and up by the offsets, so only the remainder needs
  // room: 200 wide with an offset of 30 gives 170.
  resize(std::max(0, picture_.Width() - xOffset_), std::max(0, picture_.Height() - yOffset_));
}

void TTransImage::ApplyAspectLock() {
  if (!stretch_ || !aspectLock_ || Align() != alNone || picture_.Empty()) return;
  const double aspect = double(picture_.Width()) / picture_.Height();
  // A 200 x 100 picture has aspect 2, so a width of 150 gives a height of 75.
  const int h = int(std::nearbyint(width() / aspect));
  // This resize comes back through resizeEvent; the width is unchanged, so the second pass finds
  // the same height and stops.
  if (h != height()) resize(width(), h);
}

void TTransImage::resizeEvent(QResizeEvent* e) {
  TCustomTransCanvas::resizeEvent(e);
  ApplyAspectLock();
}

void TTransImage::DrawPicture(QPainter& canvas) {
  const TGraphic* g = picture_.Graphic();
  if (g && !picture_.Empty()) {
    const int pw = picture_.Width(), ph = picture_.Height();
    if (stretch_) {
      g->Draw(canvas, QRect(0, 0, width(), height()));
    } else if (center_) {
      // A picture larger than the control gets a negative origin and is cut on both sides: (105 -
      // 200) / 2 = -47.
      g->Draw(canvas, QRect((width() - pw) / 2, (height() - ph) / 2, pw, ph));
    } else if (tile_) {
      // Copies start at the offset moved up and left by whole tiles, from the first one
      // that reaches into the control.
      for (int y = FirstTile(-yOffset_, ph); y < height(); y += ph)
        for (int x = FirstTile(-xOffset_, pw); x < width(); x += pw)
          g->Draw(canvas, QRect(x, y, pw, ph));
    } else {
      g->Draw(canvas, QRect(-xOffset_, -yOffset_, pw, ph));
    }
  }
  TCustomTransCanvas::DrawPicture(canvas);
}
