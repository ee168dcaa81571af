// The shape object and its property objects.
#include "objects/shapes/smoot_shape3d.h"

#include <QPainter>
#include <algorithm>

#include "objects/pictures/picture_copy.h"

namespace {
// Stores a changed value and reports whether it changed.
template <typename T>
bool Store(T& field, const T& v) {
  // Equal values stop here, so writing the same pen width twice renders only once.
  if (field == v) return false;
  field = v;
  return true;
}
}  // namespace

void TBrushEx::SetColor(TColor v) {
  if (Store(color_, v)) Changed();
}
void TBrushEx::SetStyle(TSBrushStyle v) {
  if (Store(style_, v)) Changed();
}
void TBrushEx::SetEndColor(TColor v) {
  if (Store(endColor_, v)) Changed();
}
void TBrushEx::SetColorCount(int v) {
  if (Store(colorCount_, v)) Changed();
}
void TBrushEx::SetGradientType(TSGradientType v) {
  if (Store(gradientType_, v)) Changed();
}
void TBrushEx::SetPicture(const TPicture& picture) {
  AssignPicture(picture_, picture);
  Changed();
}
void TBrushEx::SetPictureImage(const QImage& image) {
  AssignPictureImage(picture_, image);
  Changed();
}
void TBrushEx::LoadPictureFromFile(const QString& fileName) {
  // A load that throws leaves by the exception before Changed runs, so neither a notice nor a
  // render follows.
  picture_.LoadFromFile(fileName);
  Changed();
}
void TPenEx::SetColor(TColor v) {
  if (Store(color_, v)) Changed();
}
void TPenEx::SetWidth(int v) {
  if (Store(width_, v)) Changed();
}
void TPenEx::SetStyle(TPenStyle v) {
  if (Store(style_, v)) Changed();
}
void TPenEx::SetMode(TPenMode v) {
  if (Store(mode_, v)) Changed();
}
void TPenEx::Assign(const TPenEx& other) {
  if (&other == this) return;
  // The comparison has to come before the copies below, which would make both sides equal. One
  // notice then covers all four fields, where calling the setters could render up to four times.
  // OnChange is not copied, so this pen keeps reporting to its own owner.
  const bool changed = color_ != other.color_ || width_ != other.width_ || style_ != other.style_ ||
                       mode_ != other.mode_;
  color_ = other.color_;
  width_ = other.width_;
  style_ = other.style_;
  mode_ = other.mode_;
  if (changed) Changed();
}

void TShadow::SetStyle(TSShadowStyle v) {
  if (Store(style_, v)) Changed();
}
void TShadow::SetColor(TColor v) {
  if (Store(color_, v)) Changed();
}
void TShadow::SetDelpth(int v) {
  if (Store(delpth_, v)) Changed();
}
void TShadow::SetDirection3D(int v) {
  if (Store(direction3D_, v)) Changed();
}

// Nothing is rendered here: the flag is set last, and until then UpdateRenderer returns at once.
// The first image comes from a later setter, a resize event or, failing those, the SyncSize call
// at the first paint.
TSmootShape3D::TSmootShape3D(QWidget* parent) : QWidget(parent) {
  resize(65, 65);
  brush_.OnChange = [this] { StyleChanged(); };
  pen_.OnChange = [this] { StyleChanged(); };
  shadow_.OnChange = [this] { StyleChanged(); };
  rendererReady_ = true;
}

void TSmootShape3D::SetAlphaTransparency(std::uint8_t v) {
  if (Store(alphaTransparency_, v)) StyleChanged();
}
void TSmootShape3D::SetAntiAliasing(bool v) {
  if (Store(antiAliasing_, v)) StyleChanged();
}
void TSmootShape3D::SetFileName(const QString& v) {
  if (Store(fileName_, v)) StyleChanged();
}
void TSmootShape3D::SetRoundPercent(int v) {
  // Clamping comes before the comparison: 150 is stored as 100, and a following 120 also becomes
  // 100 and renders nothing.
  if (Store(roundPercent_, std::clamp(v, 0, 100))) StyleChanged();
}
void TSmootShape3D::SetShape(TSShape v) {
  // Values outside the enumeration, such as 29 or -1, become the rectangle; 28 is the last one
  // kept.
  if (v < 0 || v >= kShapeKindCount) v = sstRectangle;
  if (Store(shape_, v)) StyleChanged();
}

// The render runs at once for every notice, while update only queues a repaint, which Qt may merge
// with others.
void TSmootShape3D::StyleChanged() {
  UpdateRenderer();
  update();
}

void TSmootShape3D::UpdateRenderer() {
  if (!rendererReady_) return;
  ShapeRenderSettings s;
  s.client = {0, 0, width(), height()};
  s.shape = shape_;
  s.roundPercent = roundPercent_;
  // The mask keeps the low 24 bits, so the renderer gets a plain colour with a zero top byte:
  // 0x02FF0000 would become 0xFF0000.
  s.color = TColor(ColorToRGB(brush_.Color()).value & 0xFFFFFF);
  s.penColor = TColor(ColorToRGB(pen_.Color()).value & 0xFFFFFF);
  s.penWidth = pen_.Width();
  s.penStyle = pen_.Style();
  s.alphaTransparency = alphaTransparency_;
  s.antiAliasing = antiAliasing_;
  s.brushStyle = brush_.Style();
  // Only a pointer is handed over. It stays valid because brush_ is a member declared before
  // renderer_ and so is destroyed after it.
  s.picture = &brush_.Picture();
  s.endColor = TColor(ColorToRGB(brush_.EndColor()).value & 0xFFFFFF);
  s.colorCount = brush_.ColorCount();
  s.gradientType = brush_.GradientType();
  s.shadowStyle = shadow_.Style();
  s.shadowColor = TColor(ColorToRGB(shadow_.Color()).value & 0xFFFFFF);
  s.depth = shadow_.Delpth();
  s.direction = shadow_.Direction3D();
  renderer_.SetSettings(s);
  // Counted before the attempt, so a render that throws counts too, and SyncSize does not repeat
  // it at every paint while the size stays the same.
  ++renderCount_;
  try {
    renderer_.Render();
  } catch (const std::exception&) {
    // Settings whose layout overflows draw nothing rather than take the program down.
    renderer_.Clear();
  }
}

void TSmootShape3D::SyncSize() {
  const GdiRect& c = renderer_.Settings().client;
  // The zero count covers an object painted before anything rendered it. Otherwise the size last
  // handed over decides: resized from 65 by 65 to 100 by 65 while hidden, the widget renders again
  // here.
  if (renderCount_ == 0 || c.Width() != width() || c.Height() != height()) UpdateRenderer();
}

void TSmootShape3D::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  if (rendererReady_) {
    UpdateRenderer();
    update();
  }
}

void TSmootShape3D::PaintCanvasObject(QPainter& painter, const QImage&) {
  // Must precede Paint, which would otherwise composite images laid out for the old size.
  SyncSize();
  renderer_.Paint(painter);
}

void TSmootShape3D::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // The empty image is enough, since PaintCanvasObject ignores its second argument.
  PaintCanvasObject(p, QImage());
}
