// The canvas panel's painting, its property writers and the banner render routine.
#include "objects/art_panel.h"

#include <QPainter>
#include <QResizeEvent>
#include <QVariant>

#include "objects/canvas_object.h"

namespace {
// Paints the canvas surface and composes the banner image from it and the child widgets. The
// property writers store a value and ask for a repaint; paintEvent and RenderUpTo then both go
// through PaintSurface, so screen and saved image share one drawing path. RenderUpTo adds the
// children in children() order on top of the surface, stopping early when asked what lies below
// one of them. Two dynamic properties on the child widgets carry state between the free functions
// and the panel: one makes a child follow the canvas size, the other keeps a deleted object out of
// renders.
const char* const kAlignClient = "quorvexAlignClient";
const char* const kDeleted = "quorvexDeleted";

void fillRect(QPainter& p, int x, int y, int w, int h, TColor c) {
  if (w > 0 && h > 0) p.fillRect(x, y, w, h, toQColor(c));
}

// A three-dimensional frame of `width` one-pixel rings, shrinking `r`. Each ring draws the left
// column and top row in `top`, then the right column and bottom row in `bottom`, so only the
// top-left corner pixel keeps the top colour.
void frame3D(QPainter& p, QRect& r, TColor top, TColor bottom, int width) {
  // Stops early once the rectangle is used up: 3 pixels high with width 5 goes 3, 1, -1, so two
  // rings are drawn.
  for (int i = 0; i < width && r.width() > 0 && r.height() > 0; ++i) {
    const int l = r.left(), t = r.top(), w = r.width(), h = r.height();
    fillRect(p, l, t, 1, h, top);
    fillRect(p, l, t, w - 1, 1, top);
    fillRect(p, l + w - 1, t, 1, h, bottom);
    fillRect(p, l, t + h - 1, w, 1, bottom);
    r.adjust(1, 1, -1, -1);
  }
}

// bvNone returns before shrinking r, so a missing bevel takes no room; bvSpace falls into the last
// branch and draws like bvRaised.
void bevel(QPainter& p, QRect& r, TBevelCut cut, TColor highlight, TColor shadow, int width) {
  if (cut == bvNone) return;
  if (cut == bvLowered)
    frame3D(p, r, shadow, highlight, width);
  else
    frame3D(p, r, highlight, shadow, width);
}
}  // namespace

// With this attribute Qt does not erase the widget before paintEvent, so PaintSurface has to begin
// by filling the whole client rectangle.
TArtPanel::TArtPanel(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

template <typename T>
void TArtPanel::Store(T& field, const T& value) {
  // An equal value causes no repaint. Writers that limit their value do so before calling, so
  // SetBevelWidth(0) on a width of 1 changes nothing.
  if (field == value) return;
  field = value;
  update();
}

void TArtPanel::SetColor(TColor value) { Store(color_, value); }
void TArtPanel::SetBevelInner(TBevelCut value) { Store(bevelInner_, value); }
void TArtPanel::SetBevelOuter(TBevelCut value) { Store(bevelOuter_, value); }
void TArtPanel::SetBevelWidth(int value) { Store(bevelWidth_, value < 1 ? 1 : value); }
void TArtPanel::SetBorderWidth(int value) { Store(borderWidth_, value < 0 ? 0 : value); }
void TArtPanel::SetCaption(const QString& value) { Store(caption_, value); }
void TArtPanel::SetFontColor(TColor value) { Store(fontColor_, value); }
void TArtPanel::SetAlignmentHorz(TAlignment value) { Store(alignmentHorz_, value); }
void TArtPanel::SetAlignmentVert(TAlignmentVert value) { Store(alignmentVert_, value); }
void TArtPanel::SetEdgesTransparent(bool value) { Store(edgesTransparent_, value); }
void TArtPanel::SetColorHighlight(TColor value) { Store(colorHighlight_, value); }
void TArtPanel::SetColorShadow(TColor value) { Store(colorShadow_, value); }

void TArtPanel::SetFont(const QFont& value) { Store(font_, value); }

void TArtPanel::SetEdge(int index, const QImage& bitmap) {
  // A deep copy, so the corner does not depend on a buffer the caller's image may wrap. A null
  // bitmap empties the corner.
  if (index >= 0 && index < int(edges_.size())) edges_[index] = bitmap.copy();
  update();
}

void TArtPanel::CopyBorder(const TArtPanel& from) {
  SetBorderWidth(from.BorderWidth());
  SetBevelWidth(from.BevelWidth());
  SetBevelInner(from.BevelInner());
  SetBevelOuter(from.BevelOuter());
  SetColorHighlight(from.ColorHighlight());
  SetColorShadow(from.ColorShadow());
}

void TArtPanel::PaintSurface(QPainter& p) const {
  p.save();
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setRenderHint(QPainter::TextAntialiasing, false);
  const QRect client(0, 0, width(), height());
  p.fillRect(client, toQColor(color_));

  // r shrinks step by step and ends as the caption's area. With both bevels, bevel width 2 and
  // border 3, each side loses 2 + 3 + 2 = 7, so a width of 100 leaves 86.
  QRect r = client;
  bevel(p, r, bevelOuter_, colorHighlight_, colorShadow_, bevelWidth_);
  r.adjust(borderWidth_, borderWidth_, -borderWidth_, -borderWidth_);
  bevel(p, r, bevelInner_, colorHighlight_, colorShadow_, bevelWidth_);

  // Wide borders can turn r inside out; isValid then skips the caption.
  if (!caption_.isEmpty() && r.isValid()) {
    QFont f = font_;
    f.setStyleStrategy(QFont::NoAntialias);
    p.setFont(f);
    p.setPen(toQColor(fontColor_));
    int flags = Qt::TextSingleLine | Qt::TextExpandTabs;
    flags |= alignmentHorz_ == TAlignment::taLeftJustify    ? Qt::AlignLeft
             : alignmentHorz_ == TAlignment::taRightJustify ? Qt::AlignRight
                                                            : Qt::AlignHCenter;
    flags |= alignmentVert_ == tavTop      ? Qt::AlignTop
             : alignmentVert_ == tavBottom ? Qt::AlignBottom
                                           : Qt::AlignVCenter;
    p.setClipRect(r);
    p.drawText(r, flags, caption_);
    // The corner bitmaps may lie outside r, so the caption's clip must go before they are drawn.
    p.setClipping(false);
  }

  // Corners go against the client rectangle shrunk by one pixel, not the bevelled one.
  const QRect ref = client.adjusted(1, 1, -1, -1);
  for (int i = 0; i < 4; ++i) {
    const QImage& e = edges_[i];
    if (e.isNull() || e.width() == 0 || e.height() == 0) continue;
    // Right and bottom corners are placed by their far edge: on a 100 wide canvas a 10 wide bitmap
    // gets x = 1 + 98 - 10 = 89 and covers 89 to 98, leaving column 99 free.
    const int x = (i == 0 || i == 2) ? ref.left() : ref.left() + ref.width() - e.width();
    const int y = (i == 0 || i == 1) ? ref.top() : ref.top() + ref.height() - e.height();
    p.drawImage(x, y, edgesTransparent_ ? WithBottomLeftTransparent(e) : e);
  }
  p.restore();
}

QImage TArtPanel::RenderUpTo(const QWidget* stop) const {
  AlignChildren();  // a hidden canvas gets no resize events
  // Past the program's pixel cap nothing is allocated; callers get a null image.
  if (qint64(qMax(width(), 1)) * qMax(height(), 1) > kMaxRenderPixels) return QImage();
  // At least 1 by 1, because an image with an empty side is null and cannot be painted on.
  QImage image(qMax(width(), 1), qMax(height(), 1), QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  {
    // The block ends this painter before the loop opens another, as an image takes one active
    // painter at a time.
    QPainter p(&image);
    PaintSurface(p);
  }
  for (QObject* o : children()) {
    auto* w = qobject_cast<QWidget*>(o);
    if (!w) continue;
    // Tested before visibility, so a hidden or deleted child still ends the render at its own
    // place.
    if (w == stop) break;
    // isHidden, unlike !isVisible, is not set merely because the canvas itself is off screen, so
    // its children still render.
    if (w->isWindow() || w->isHidden() || IsDeleted(w)) continue;
    if (auto* object = dynamic_cast<TCanvasObject*>(w)) {
      // Taken before the painter opens, so the object reads a fixed snapshot while it writes to
      // image.
      const QImage below = object->BlendsWithBelow() ? image.copy() : QImage();
      QPainter p(&image);
      // The clip is set before the translation because geometry() is in canvas coordinates.
      p.setClipRect(w->geometry());
      p.translate(w->pos());
      object->PaintCanvasObject(p, below);
    } else {
      // Placeholders and plain controls render the way they draw on screen.
      QPainter p(&image);
      // Leaving out DrawWindowBackground keeps a plain widget from covering the objects below it
      // with its window background.
      w->render(&p, w->pos(), QRegion(), QWidget::DrawChildren);
    }
  }
  return image;
}

// The loop compares stop with non-null widgets, so a null stop renders the whole banner.
QImage TArtPanel::RenderBanner() const { return RenderUpTo(nullptr); }

QImage TArtPanel::RenderBelow(const QWidget* child) const { return RenderUpTo(child); }

void TArtPanel::paintEvent(QPaintEvent*) {
  ++paintCount_;
  QPainter p(this);
  PaintSurface(p);
}

void TArtPanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  AlignChildren();
}

// Const because it changes the children's geometry and not the panel, which lets the const renders
// call it. A child without the property reads as false and keeps its place.
void TArtPanel::AlignChildren() const {
  for (QObject* o : children()) {
    auto* w = qobject_cast<QWidget*>(o);
    if (w && w->property(kAlignClient).toBool()) w->setGeometry(rect());
  }
}

// Switching off clears the flag but leaves the geometry as it is. A child without a parent gets
// the flag alone and is sized at the canvas's next resize or render.
void SetAlignClient(QWidget* child, bool on) {
  child->setProperty(kAlignClient, on);
  if (on && child->parentWidget()) child->setGeometry(child->parentWidget()->rect());
}

void MarkDeleted(QWidget* object) {
  object->setProperty(kDeleted, true);
  object->hide();
  // The top position is kept, which is why MarkUndeleted needs just the left one.
  object->move(kDeletedLeft, object->y());
}

void MarkUndeleted(QWidget* object, int left) {
  object->setProperty(kDeleted, false);
  // Moved before it is shown, so the object does not appear at the parking position first.
  object->move(left, object->y());
  object->show();
}

bool IsDeleted(const QWidget* object) { return object->property(kDeleted).toBool(); }

QImage WithBottomLeftTransparent(const QImage& image) {
  if (image.isNull()) return image;
  QImage out = image.convertToFormat(QImage::Format_ARGB32);
  // The alpha byte is masked off, so pixels match by colour alone: a bottom-left pixel of
  // 0xFFFF00FF gives the key 0xFF00FF, and matches are cleared wherever they lie, not just next to
  // the corner.
  const QRgb key = out.pixel(0, out.height() - 1) & 0x00FFFFFFu;
  for (int y = 0; y < out.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x)
      if ((line[x] & 0x00FFFFFFu) == key) line[x] = 0;
  }
  return out;
}
