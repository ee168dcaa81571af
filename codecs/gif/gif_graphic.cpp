// TGIFImage as a picture: drawing frames and animations, the palette and the unit settings.
#include <QPainter>
#include <QThread>

#include "codecs/gif/gif_image.h"
#include "codecs/gif/gif_quantizer.h"
#include "codecs/gif/gif_settings.h"

// Draws a GIF image with QPainter and supplies the palette and the settings that all images share.
// TGIFImage::Draw sends a still picture straight to one frame's Draw, while an animation is played
// by a painter into `drawTarget_`, a picture of the logical screen that each call then scales or
// tiles into the rectangle. FreeBitmap drops that picture, so the next animated Draw stops the old
// painter and starts a new one.
TGIFUnitSettings& GIFUnitSettings() {
  static TGIFUnitSettings settings;
  return settings;
}

// Multiplies in 64 bits and rounds halves away from zero: MulDiv(5, 1, 2) is (5 + 1) / 2 = 3 and
// MulDiv(-5, 1, 2) is -3. A zero divisor gives -1.
int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  const qint64 n = qint64(a) * b;
  const qint64 h = std::abs(qint64(c)) / 2;
  const qint64 q =
      ((n < 0) == (c < 0) ? std::abs(n) + h : -(std::abs(n) + h)) / std::abs(qint64(c));
  return int(q);
}

QRect TGIFSubImage::ScaleRect(const QRect& target) const {
  const int W = image_ && image_->GetWidth() > 0 ? image_->GetWidth() : std::max(1, int(width_));
  const int H = image_ && image_->GetHeight() > 0 ? image_->GetHeight() : std::max(1, int(height_));
  const int w = target.width(), h = target.height();
  // Edges are scaled, not sizes, so that neighbouring frames meet. With a screen 3 wide and a
  // target 10 wide, a frame at left 1, width 1 runs from 3 to 7, and one at left 2 starts at 7.
  const int left = target.left() + MulDiv(left_, w, W);
  const int top = target.top() + MulDiv(top_, h, H);
  const int right = target.left() + MulDiv(left_ + width_, w, W);
  const int bottom = target.top() + MulDiv(top_ + height_, h, H);
  return QRect(QPoint(left, top), QSize(right - left, bottom - top));
}

void TGIFSubImage::Draw(QPainter& canvas, const QRect& rect, bool tile, bool transparent) const {
  const auto bitmap = GetBitmap();
  if (!bitmap) return;
  const bool masked = transparent && HasTransparency() && !bitmap->Masked.isNull();
  const QImage& source = masked ? bitmap->Masked : bitmap->Bitmap;
  canvas.save();
  canvas.setRenderHint(QPainter::SmoothPixmapTransform, false);
  // Source replaces what lies beneath; only the masked copy has see-through pixels to blend.
  canvas.setCompositionMode(masked ? QPainter::CompositionMode_SourceOver
                                   : QPainter::CompositionMode_Source);
  if (tile) {
    // The tiling step is the logical screen, so a smaller frame repeats at its own place in each
    // tile.
    const int sw = image_ && image_->GetWidth() > 0 ? image_->GetWidth() : int(width_);
    const int sh = image_ && image_->GetHeight() > 0 ? image_->GetHeight() : int(height_);
    for (int y = rect.top() + top_; y < rect.top() + rect.height(); y += std::max(1, sh))
      for (int x = rect.left() + left_; x < rect.left() + rect.width(); x += std::max(1, sw))
        canvas.drawImage(QPoint(x, y), source);
  } else {
    canvas.drawImage(ScaleRect(rect), source);
  }
  canvas.restore();
}

bool TGIFImage::NeedsDithering() const {
  // AutoDither makes dithering depend on the shared AutoDitherActive; Dither without it is enough
  // by itself.
  return (PaintOptions & gifpaint::Dither) &&
         (!(PaintOptions & gifpaint::AutoDither) || GIFUnitSettings().AutoDitherActive);
}

QVector<QRgb> TGIFImage::GetPalette() const {
  if (NeedsDithering()) return CreateWebSafePalette();
  if (header_.ColorMap().Count() > 0) return header_.ColorMap().CreateLogicalPalette();
  if (GetEmpty()) return {};
  const TGIFSubImage& first = *frames_.GetFrame(0);
  if (first.LocalColorMap().Count() == 0)
    throw GIFException("No global or local color table defined");
  return first.LocalColorMap().CreateLogicalPalette();
}

void TGIFImage::FreeBitmap() { drawTarget_.reset(); }

namespace {
void DrawPicture(QPainter& painter, const QRect& rect, const QImage& picture, bool tile) {
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  if (tile) {
    painter.setClipRect(rect, Qt::IntersectClip);
    for (int y = rect.top(); y < rect.top() + rect.height(); y += std::max(1, picture.height()))
      for (int x = rect.left(); x < rect.left() + rect.width(); x += std::max(1, picture.width()))
        painter.drawImage(QPoint(x, y), picture);
  } else {
    painter.drawImage(rect, picture);
  }
  painter.restore();
}
}  // namespace

void TGIFImage::Draw(QPainter& painter, const QRect& rect) const {
  // `drawing_` turns away a nested Draw, which the painter calls processed below could cause.
  if (GetEmpty() || drawing_) return;
  drawing_ = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{drawing_};
  const bool tile = PaintOptions & gifpaint::Tile;
  if (frames_.GetCount() == 1 || !(PaintOptions & gifpaint::Animate)) {
    const int i =
        FixedFrameIndex >= 0 && FixedFrameIndex < frames_.GetCount() ? FixedFrameIndex : 0;
    frames_.GetFrame(i)->Draw(painter, rect, tile, PaintOptions & gifpaint::Transparent);
    return;
  }
  auto* self = const_cast<TGIFImage*>(this);
  ProcessPainterCalls();
  if (!drawTarget_) {
    // The painter plays into a picture of the logical screen that is drawn into `rect`;
    // see-through pixels stay see-through.
    self->StopDrawPainter();
    drawTarget_ = std::make_shared<QImage>(std::max(1, GetWidth()), std::max(1, GetHeight()),
                                           QImage::Format_ARGB32_Premultiplied);
    drawTarget_->fill(0);
    // A reference of its own keeps the picture alive even if a call handled below resets
    // `drawTarget_`.
    const std::shared_ptr<QImage> target = drawTarget_;
    TGIFPainter* p = self->CreatePainter(&painters_->DrawPainter, target, PaintOptions,
                                         QRect(QPoint(0, 0), target->size()));
    if (p) {
      p->StartPainting();
      // Only the queue is drained here: reaping could free the painter being watched.
      while (!p->Started() && !p->Finished()) {
        painters_->Queue->Drain();
        QThread::yieldCurrentThread();
      }
    }
    // Calls run by the drain may have dropped the picture.
    if (!drawTarget_) return;
  }
  DrawPicture(painter, rect, *drawTarget_, tile);
}
