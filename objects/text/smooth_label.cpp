// TSmoothLabel3D: hand-over of the settings to the renderer, bounds and painting.
#include "objects/text/smooth_label.h"

#include <QPaintEvent>
#include <QPainter>
#include <cmath>

#include "objects/raster/raster.h"

// Gathers a text's settings, keeps a renderer in step with them and paints the result. A setter
// that finds a new value stores it; those that alter the text's look or place go through
// SettingsChanged, which hands over the settings, fits the bounds, renders and asks for a repaint,
// in that order. The two font objects reach the same path through their OnChange handlers.
// PaintTo, behind both painting entries, fills the background and draws the part of the composed
// image that can be seen.
TSmoothLabel3D::TSmoothLabel3D(QWidget* parent) : QWidget(parent) {
  font3d_.OnChange = [this] { SettingsChanged(TSender::Font3D); };
  font_.OnChange = [this] { SettingsChanged(TSender::Font); };
}

TSmoothLabel3D::~TSmoothLabel3D() {
  // The handlers capture this, and font_ is destroyed before font3d_; without the reset, a late
  // notice from font3d_ would work on members already gone.
  font3d_.OnChange = nullptr;
  font_.OnChange = nullptr;
}

void TSmoothLabel3D::SetCaptionW(const QString& text) {
  if (text == captionW_) return;
  captionW_ = text;
  // Font3D is the sender whose hand-over passes the text on; with Font the renderer would keep the
  // old caption.
  SettingsChanged(TSender::Font3D);
}

void TSmoothLabel3D::SetCaption(const QString& text) {
  if (text == caption_) return;
  caption_ = text;
  SettingsChanged(TSender::Font3D);
}

void TSmoothLabel3D::SetAlignment(TAlignment a) {
  if (a == alignment_) return;
  alignment_ = a;
  // FitBounds reads the alignment only when it does not resize the label itself, so under AutoSize
  // this moves nothing.
  SettingsChanged(TSender::Font3D);
}

void TSmoothLabel3D::SetLayout(TTextLayout l) {
  if (l == layout_) return;
  layout_ = l;
  SettingsChanged(TSender::Font3D);
}

void TSmoothLabel3D::SetColor(TColor c) {
  if (c == color_) return;
  color_ = c;
  // The background is filled in PaintTo and is no part of the render, so a repaint is enough.
  update();
}

void TSmoothLabel3D::SetTransparent(bool t) {
  if (t == transparent_) return;
  transparent_ = t;
  update();
}

void TSmoothLabel3D::SetAutoSize(bool a) {
  if (a == autoSize_) return;
  autoSize_ = a;
  // Switching off keeps the present size; the alignment takes hold at the next change that calls
  // FitBounds.
  if (autoSize_) FitBounds();
}

void TSmoothLabel3D::SettingsChanged(TSender sender) {
  // Copying the face colour into the font during the hand-over must not start another one.
  if (handingOver_) return;
  // The order matters: FitBounds measures with the settings handed over here, and Render needs the
  // bounds it leaves.
  UpdateRenderer(sender);
  FitBounds();
  renderer_.Render();
  update();
}

void TSmoothLabel3D::UpdateRenderer(TSender sender) {
  if (sender == TSender::Font) parentFont_ = false;
  // A change of the plain font ends the parent's font and needs no further hand-over, since the
  // renderer holds a pointer to font_.
  if (sender != TSender::Font3D) return;
  handingOver_ = true;
  // Clears the flag on every way out, also when loading the texture raises; left set, it would
  // make SettingsChanged ignore all later changes.
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{handingOver_};

  const TFont3D& f = font3d_;
  // Raises when the texture file cannot be read; the texture is reloaded without a notice.
  if (!f.BitmapFileName().isEmpty()) font3d_.LoadBitmapSilently(f.BitmapFileName());
  font_.SetColorSilently(f.FrontColor());
  // Fetched after the reload above, so that the renderer gets the bitmap just read.
  renderer_.SetTexture(f.Bitmap());

  auto rgb = [](TColor c) { return std::uint32_t(ColorToRGB(c).value) & 0xFFFFFF; };
  renderer_.BorderColor = rgb(f.Border().Color());
  renderer_.Altitude = f.Altitude();
  renderer_.BorderHeight = raster::RoundHalfEven(f.Border().Height());
  renderer_.Edge3D = f.Border().BorderStyle() == TBorderStyle::sbs3D;
  switch (f.Shadow().Style()) {
    case TSmoothFontShadowStyle::sfssNone:
      renderer_.Shadow = TTryeType::shNone;
      break;
    case TSmoothFontShadowStyle::sfssDiffuse:
      renderer_.Shadow = TTryeType::shDiffuse;
      break;
    case TSmoothFontShadowStyle::sfssSharp:
      renderer_.Shadow = TTryeType::shSharp;
      break;
    case TSmoothFontShadowStyle::sfssGlow:
      renderer_.Shadow = TTryeType::shGlow;
      break;
  }
  renderer_.EffectColor = f.Border().EffectColor();
  renderer_.AntiAliasing = f.Antialiasing();
  renderer_.CharacterMargin = f.CharacterMargin();
  renderer_.ShadowColor = std::uint32_t(f.Shadow().Color().value) & 0xFFFFFF;
  renderer_.ShadowAlpha = std::uint8_t(f.Shadow().Alpha());
  renderer_.ViewDirection = f.ViewDirection();
  renderer_.FrontColor = rgb(f.FrontColor());
  renderer_.Alpha = std::uint8_t(f.Alpha() & 0xFF);
  // In tenths: an angle of 12.3 becomes 123.
  renderer_.Rotation = raster::RoundHalfEven(f.Angle() * 10.0);
  renderer_.TextureStretch = f.BitmapStretch();
  renderer_.GradientTopLeft = rgb(f.Gradient().BeginColor());
  renderer_.GradientBottomLeft = rgb(f.Gradient().SecondBeginColor());
  renderer_.GradientBottomRight = rgb(f.Gradient().EndColor());
  renderer_.GradientTopRight = rgb(f.Gradient().SecondEndColor());

  // An active gradient wins over a texture; the bitmap is still loaded and handed over, but does
  // not choose the fill.
  if (f.Gradient().Active())
    renderer_.Fill = std::uint8_t(f.Gradient().Kind());
  else if (!f.BitmapFileName().isEmpty())
    renderer_.Fill = TTryeType::fmTexture;
  else
    renderer_.Fill = TTryeType::fmSolid;
  renderer_.ShadowSite = std::uint8_t(f.Site());
  renderer_.Circle = f.Circle().Active();
  renderer_.CircleBeginAngle = f.Circle().BeginAngle();
  renderer_.CircleRadius = f.Circle().Radius();
  renderer_.SetText(!captionW_.isEmpty() ? captionW_ : caption_);
  renderer_.Font = &font_;
}

void TSmoothLabel3D::FitBounds() {
  const TEdgeRect bounds = renderer_.Measure(false);
  if (autoSize_ && !loading_) {
    // The size reaches to the right and bottom edges of the text, not just its width and height:
    // edges at 3 and 103 give a width of 103, which keeps the 3 pixels on the left. Negative edges
    // count as 0.
    resize(std::max(0, bounds.Right), std::max(0, bounds.Bottom));
    return;
  }
  const int w = bounds.Width(), h = bounds.Height();
  int left = 0, top = 0;
  switch (alignment_) {
    case TAlignment::taLeftJustify:
      break;
    case TAlignment::taRightJustify:
      left = width() - w;
      break;
    case TAlignment::taCenter:
      // A text 120 wide in a label of 200 starts at 40. One 260 wide starts at -30 and runs out
      // equally on both sides.
      left = (width() - w) / 2;
      break;
  }
  switch (layout_) {
    case TTextLayout::tlTop:
      break;
    case TTextLayout::tlBottom:
      top = height() - h;
      break;
    case TTextLayout::tlCenter:
      top = (height() - h) / 2;
      break;
  }
  renderer_.Bounds = {left, top, left + w, top + h};
  renderer_.Measure(true);
}

void TSmoothLabel3D::PaintTo(QPainter& painter) {
  if (!transparent_) painter.fillRect(rect(), QColor::fromRgb(toQRgb(color_)));
  // Only the part that lands on the device gets a layer: a text far larger than the banner
  // must not ask for an image of its own size.
  QRect visible = rect();
  if (const QPaintDevice* device = painter.device();
      device && painter.transform().type() <= QTransform::TxTranslate) {
    // The device's area in label coordinates. With the painter moved by -300 on a device 400 wide,
    // a label 1000 wide keeps columns 300 to 699. Under scaling or rotation this cut is left out
    // and the whole label is composed.
    visible &=
        painter.transform().inverted().mapRect(QRect(0, 0, device->width(), device->height()));
    // Rounded outwards, so that a pixel the clip covers partly is still drawn.
    if (painter.hasClipping()) visible &= painter.clipBoundingRect().toAlignedRect();
  }
  if (visible.isEmpty()) return;
  const QImage layer = renderer_.Composed(visible);
  if (!layer.isNull()) painter.drawImage(visible.topLeft(), layer);
}

void TSmoothLabel3D::PaintCanvasObject(QPainter& painter, const QImage& /*below*/) {
  PaintTo(painter);
}

void TSmoothLabel3D::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  PaintTo(painter);
}
