// Object <-> block conversions, one pair per object kind.
#include "editor/project/project_blocks.h"

#include <QFileInfo>
#include <QWidget>
#include <algorithm>
#include <tuple>
#include <utility>

#include "editor/document/document.h"
#include "editor/project/qvd_format.h"
#include "editor/project/shape_names.h"
#include "objects/art_panel.h"
#include "objects/pictures/name_image.h"
#include "objects/shapes/smoot_shape3d.h"
#include "objects/text/smooth_label.h"

namespace projectblocks {

// Each cast is a class test on a live child, and a child that matches a class but fails its extra
// check returns nothing at once instead of falling through to the later tests. The four block
// functions can therefore assume a named picture or a text that is not empty.
std::optional<QvdObject> BlockOf(const QWidget* child) {
  // The null test must come first, so that IsDeleted is only asked about a real widget.
  if (!child || IsDeleted(child)) return std::nullopt;
  // Picture objects come first, as in the writer's order of class tests.
  if (const auto* image = qobject_cast<const TNameImage*>(child)) {
    if (image->FileName.isEmpty()) return std::nullopt;
    return ImageBlock(*image);
  }
  if (const auto* image = qobject_cast<const TNameTransImage*>(child)) {
    if (image->FileName.isEmpty()) return std::nullopt;
    return TransImageBlock(*image);
  }
  if (const auto* shape = qobject_cast<const TSmootShape3D*>(child)) {
    // The background outline is of the same class as the user's shapes, so only its object name
    // tells it apart. The project text has a separate BACKGROUNDSHAPE block for it; without this
    // test it would also be written as an ordinary shape.
    if (shape->objectName() == kBackgroundShapeName) return std::nullopt;
    return ShapeBlock(*shape);
  }
  if (const auto* text = qobject_cast<const TSmoothLabel3D*>(child)) {
    if (text->CaptionW().isEmpty()) return std::nullopt;
    return TextBlock(*text);
  }
  return std::nullopt;
}

// ---- text ---------------------------------------------------------------------------------

namespace {
// Styles outside the three named ones become None. The way back mirrors this, so a new style needs
// a case in both functions and a word in the project text's table, which is indexed by the block's
// enum value.
QvdShadowStyle toBlock(TSmoothFontShadowStyle s) {
  switch (s) {
    case TSmoothFontShadowStyle::sfssSharp:
      return QvdShadowStyle::Sharp;
    case TSmoothFontShadowStyle::sfssDiffuse:
      return QvdShadowStyle::Diffuse;
    case TSmoothFontShadowStyle::sfssGlow:
      return QvdShadowStyle::Glow;
    default:
      return QvdShadowStyle::None;
  }
}
TSmoothFontShadowStyle toObject(QvdShadowStyle s) {
  switch (s) {
    case QvdShadowStyle::Sharp:
      return TSmoothFontShadowStyle::sfssSharp;
    case QvdShadowStyle::Diffuse:
      return TSmoothFontShadowStyle::sfssDiffuse;
    case QvdShadowStyle::Glow:
      return TSmoothFontShadowStyle::sfssGlow;
    default:
      return TSmoothFontShadowStyle::sfssNone;
  }
}
// Raised is the fallback in both directions, as it is in the project text's writer when a block
// holds no effect.
QvdEffect3D toBlock(TSmoothFontSite s) {
  switch (s) {
    case TSmoothFontSite::sfpFlying:
      return QvdEffect3D::Flying;
    case TSmoothFontSite::sfpLowered:
      return QvdEffect3D::Lowered;
    default:
      return QvdEffect3D::Raised;
  }
}
TSmoothFontSite toObject(QvdEffect3D e) {
  switch (e) {
    case QvdEffect3D::Flying:
      return TSmoothFontSite::sfpFlying;
    case QvdEffect3D::Lowered:
      return TSmoothFontSite::sfpLowered;
    default:
      return TSmoothFontSite::sfpRaised;
  }
}
}  // namespace

// Takes the position but no size, since a text block has no width or height. Everything else comes
// from the label's own font or from its 3D font.
QvdText TextBlock(const TSmoothLabel3D& t) {
  const TFont3D& f3 = t.Font3D();
  QvdText b;
  b.text = t.CaptionW();
  b.left = t.x();
  b.top = t.y();
  b.font = t.Font().Name();
  b.fontColor = t.Font().Color();
  b.fontSize = t.Font().Size();
  b.bold = t.Font().Style().bold;
  b.italic = t.Font().Style().italic;
  b.strikeout = t.Font().Style().strikeOut;
  b.underline = t.Font().Style().underline;
  b.shadowColor = f3.Shadow().Color();
  b.shadowStyle = toBlock(f3.Shadow().Style());
  // The block holds whole numbers, so a fractional altitude is rounded here and its fraction is
  // lost on saving. Border height and angle are treated the same way.
  b.shadowHeight = qvd::RoundHalfEven(f3.Altitude());
  b.borderColor = f3.Border().Color();
  b.borderHeight = qvd::RoundHalfEven(f3.Border().Height());
  b.letterWidth = f3.CharacterMargin();
  b.direction = f3.ViewDirection();
  b.gradient = f3.Gradient().Active();
  b.gradientBegin = f3.Gradient().BeginColor();
  b.gradientEnd = f3.Gradient().EndColor();
  // Only vertical is told apart; a gradient of another kind comes back as horizontal.
  b.gradientVertical = f3.Gradient().Kind() == TSmoothFontGradientKind::sfgkVertical;
  b.effect3D = toBlock(f3.Site());
  b.antialiasing = f3.Antialiasing();
  b.texture = f3.BitmapFileName();
  // Kept as 0..255 in the block; the project text turns it into a percentage. That step is
  // coarser: 127 is written as 50 %, which reads back as 128.
  b.alpha = f3.Alpha();
  b.angle = qvd::RoundHalfEven(f3.Angle());
  b.radius = f3.Circle().Radius();
  b.circle = f3.Circle().Active();
  b.borderFlat = f3.Border().BorderStyle() == TBorderStyle::sbsFlat;
  b.shadowAlpha = f3.Shadow().Alpha();
  return b;
}

namespace {
// Every setting of an object re-renders it at once; a block sets thirty of them, so the change
// notices wait until the block is applied and the object renders once.
template <typename... Notifiers>
class DeferredNotices {
 public:
  // The handlers are copied in the initializer list, before the body clears them. The objects are
  // held by pointer and must outlive this guard.
  explicit DeferredNotices(Notifiers&... n) : targets_(&n...), saved_(n.OnChange...) {
    std::apply([](auto*... t) { ((t->OnChange = nullptr), ...); }, targets_);
  }
  // Puts the handlers back even when a setter throws halfway through a block.
  ~DeferredNotices() { restore(); }
  // Only reinstalls the handlers and fires none of them, so the caller has to trigger the
  // rendering itself. The flag makes the destructor's later call do nothing, so a handler assigned
  // after an explicit restore is not overwritten.
  void restore() {
    if (restored_) return;
    restored_ = true;
    restoreEach(std::index_sequence_for<Notifiers...>{});
  }

 private:
  template <std::size_t... I>
  void restoreEach(std::index_sequence<I...>) {
    ((std::get<I>(targets_)->OnChange = std::get<I>(saved_)), ...);
  }
  std::tuple<Notifiers*...> targets_;
  std::tuple<decltype(Notifiers::OnChange)...> saved_;
  bool restored_ = false;
};
}  // namespace

void ApplyTextBlock(TSmoothLabel3D& t, const QvdText& b, const QString& textureDirectory) {
  TFont3D& f3 = t.Font3D();
  DeferredNotices deferred(f3, t.Font());
  t.move(b.left, b.top);
  f3.SetCharacterMargin(b.letterWidth);
  t.Font().SetName(b.font);
  t.Font().SetColor(b.fontColor);
  // The block has one colour for two places: the label's font and the face of the 3D font.
  // TextBlock reads it back from the label's font alone, so the two must be set together.
  f3.SetFrontColor(b.fontColor);
  t.Font().SetSize(b.fontSize);
  TFontStyles style;
  style.bold = b.bold;
  style.italic = b.italic;
  style.strikeOut = b.strikeout;
  style.underline = b.underline;
  t.Font().SetStyle(style);
  f3.Shadow().SetColor(b.shadowColor);
  // An unknown word in the file leaves this optional empty, and the object then keeps the style it
  // has. Effect, antialiasing and shadow alpha follow the same rule.
  if (b.shadowStyle) f3.Shadow().SetStyle(toObject(*b.shadowStyle));
  f3.SetAltitude(b.shadowHeight);
  f3.Border().SetColor(b.borderColor);
  f3.Border().SetHeight(b.borderHeight);
  f3.SetViewDirection(b.direction);
  f3.Gradient().SetBeginColor(b.gradientBegin);
  f3.Gradient().SetEndColor(b.gradientEnd);
  f3.Gradient().SetKind(b.gradientVertical ? TSmoothFontGradientKind::sfgkVertical
                                           : TSmoothFontGradientKind::sfgkHorizontal);
  f3.Gradient().SetActive(b.gradient);
  if (b.effect3D) f3.SetSite(toObject(*b.effect3D));
  if (b.antialiasing) f3.SetAntialiasing(*b.antialiasing);
  // Without a value, as in files too old to have the line, the object's texture stays untouched;
  // an empty name, by contrast, removes it.
  if (b.texture) {
    // The two parts are joined as they stand, so the directory must bring its own separator:
    // "art/" and "wood.bmp" give "art/wood.bmp".
    const QString file = b.textureRelative ? textureDirectory + *b.texture : *b.texture;
    // The object reloads its texture from the name on every change, so only a file that is
    // there may be named; a texture that is gone leaves the text plain instead of stopping
    // the read and every later edit.
    if (!b.texture->isEmpty() && QFileInfo::exists(file)) {
      f3.SetBitmapStretch(true);
      f3.SetBitmapFileName(file);
    } else {
      // Name and image are both cleared, so that no texture from an earlier state of the object
      // stays behind.
      f3.SetBitmapFileName(QString());
      f3.SetBitmap(QImage());
    }
  }
  f3.SetAlpha(b.alpha);
  f3.SetAngle(b.angle);
  // The file has no begin angle of its own: the Text tab sets a curved text's begin angle with
  // the text angle, and so does the reader, or the circle would start at 0 degrees.
  f3.Circle().SetBeginAngle(b.angle);
  f3.Circle().SetRadius(b.radius);
  f3.Circle().SetActive(b.circle);
  f3.Border().SetBorderStyle(b.borderFlat ? TBorderStyle::sbsFlat : TBorderStyle::sbs3D);
  if (b.shadowAlpha) f3.Shadow().SetAlpha(*b.shadowAlpha);
  // The handlers must be back before the closing steps. Nothing set so far has been announced, so
  // one of the two calls at the end has to bring it into view: the new caption, or SettingsChanged
  // when the caption is already the same.
  deferred.restore();
  t.SetParentFont(false);
  if (t.CaptionW() != b.text)
    t.SetCaptionW(b.text);
  else
    t.SettingsChanged(TSmoothLabel3D::TSender::Font3D);
}

// ---- shape --------------------------------------------------------------------------------

namespace {
// Brush styles without a fill of their own in the file are stored as plain colour.
QvdFill fillOf(TSBrushStyle s) {
  switch (s) {
    case brsClear:
      return QvdFill::None;
    case brsGradient:
      return QvdFill::Gradient;
    case brsGlassGradient:
      return QvdFill::Glass;
    case brsVistaGradient:
      return QvdFill::Vista;
    case brsImageFillStretch:
      return QvdFill::Picture;
    default:
      return QvdFill::Color;
  }
}
}  // namespace

// The block's two flags for gradient and extended lines are not set here and keep their defaults.
// The reader sets them from the file's version, and ApplyShapeBlock skips the values they guard
// when they are false.
QvdShape ShapeBlock(const TSmootShape3D& s) {
  QvdShape b;
  b.left = s.x();
  b.top = s.y();
  b.height = s.height();
  b.width = s.width();
  b.shape = GetShapeName(s.Shape());
  b.shapeColor = s.Brush().Color();
  b.roundPercent = s.RoundPercent();
  b.fill = fillOf(s.Brush().Style());
  b.edgeWidth = s.Pen().Width();
  b.edgeColor = s.Pen().Color();
  b.shadow = GetShadowStyleName(s.Shadow().Style());
  b.shadowDepth = s.Shadow().Delpth();
  b.shadowColor = s.Shadow().Color();
  b.gradientEndColor = s.Brush().EndColor();
  b.colorCount = s.Brush().ColorCount();
  b.gradientStyle = GradientTypeDigit(s.Brush().GradientType());
  b.transparency = s.AlphaTransparency();
  b.antialias = s.AntiAliasing();
  b.pictureFileName = s.FileName();
  b.shadowDirection = s.Shadow().Direction3D();
  return b;
}

void ApplyShapeBlock(TSmootShape3D& s, const QvdShape& b) {
  DeferredNotices deferred(s.Brush(), s.Pen(), s.Shadow());
  SetShapeByName(s, b.shape);
  s.Brush().SetColor(b.shapeColor);
  s.SetRoundPercent(b.roundPercent);
  // A first choice that is enough for files without gradient lines; the version-dependent parts
  // below may replace it.
  s.Brush().SetStyle(b.fill == QvdFill::None ? brsClear : brsColor);
  s.Pen().SetWidth(b.edgeWidth);
  s.Pen().SetColor(b.edgeColor);
  SetShadowStyleByName(s, b.shadow);
  s.Shadow().SetDelpth(b.shadowDepth);
  s.Shadow().SetColor(b.shadowColor);
  if (b.hasGradientLines) {
    // A picture fill counts as plain colour here. The picture style is set further down, once the
    // file is found, so a missing picture leaves the shape filled with its colour.
    const TSBrushStyle style = b.fill == QvdFill::Gradient ? brsGradient
                               : b.fill == QvdFill::Glass  ? brsGlassGradient
                               : b.fill == QvdFill::Vista  ? brsVistaGradient
                               : b.fill == QvdFill::None   ? brsClear
                                                           : brsColor;
    s.Brush().SetStyle(style);
    s.Brush().SetEndColor(b.gradientEndColor);
    s.Brush().SetColorCount(b.colorCount);
    if (style == brsGradient || style == brsGlassGradient || style == brsVistaGradient)
      s.Brush().SetGradientType(GradientTypeFromDigit(b.gradientStyle));
  }
  if (b.hasExtendedLines) {
    // Clamped before the cast, because a file integer may be far out of range and would wrap: 256
    // would become 0 and -1 would become 255.
    s.SetAlphaTransparency(std::uint8_t(std::clamp(b.transparency, 0, 255)));
    s.SetAntiAliasing(b.antialias);
    // The name is set even when the file is missing, since ShapeBlock takes it from the shape
    // again on the next save.
    s.SetFileName(b.pictureFileName);
    if (!b.pictureFileName.isEmpty() && QFileInfo::exists(b.pictureFileName)) {
      TPicture picture;
      picture.LoadFromFile(b.pictureFileName);
      s.Brush().SetPicture(picture);
      s.Brush().SetStyle(brsImageFillStretch);
    }
    s.Shadow().SetDirection3D(b.shadowDirection);
  }
  deferred.restore();
  // A hidden new shape renders once, at its size, when it is shown.
  const QRect before = s.geometry();
  s.setGeometry(b.left, b.top, b.width, b.height);
  // Setting an unchanged geometry causes no resize, so the new style has to be announced by hand;
  // a visible shape is always told. The geometry is read back from the widget because Qt may bound
  // the requested size.
  if (s.geometry() == before || s.isVisible()) s.StyleChanged();
}

int ShapeFillChoice(const TSmootShape3D& shape) {
  // A brush style without an entry in the list shows as colour, matching the default of fillOf.
  return ShapeFillItemOfBrush(shape.Brush().Style()).value_or(1);
}

// ---- pictures -----------------------------------------------------------------------------

namespace {
// Fades in the order of the file's names.
constexpr TTransFade kFades[] = {tfNone,     tfRoundButton, tfCenter,    tfUp,
                                 tfDown,     tfLeft,        tfRight,     tfLeftUp,
                                 tfLeftDown, tfRightUp,     tfRightDown, tfPeak};

// Stretching off means automatic sizing, as the reader has always applied it.
template <class Object>
void applySizing(Object& o, bool stretch, bool autosize) {
  o.SetStretch(stretch);
  // With stretching off, the stored autosize value is ignored: false and false still gives
  // automatic sizing.
  o.SetAutoSize(!stretch || autosize);
}

// What both picture kinds store alike: file, place, size, sizing and GIF frame.
template <class Block, class Object>
Block pictureBlock(const Object& image) {
  Block b;
  b.fileName = image.FileName;
  b.left = image.x();
  b.top = image.y();
  b.height = image.height();
  b.width = image.width();
  b.stretch = image.Stretch();
  b.autosize = image.AutoSize();
  b.gifNumber = image.GIFNumber;
  return b;
}

// The aspect ratio taken from the stored size, then the sizing; after the geometry is set.
template <class Object, class Block>
void applyPictureSizing(Object& image, const Block& b) {
  image.KeepAspectRatio = true;
  // Uses the block's size, because automatic sizing may change the widget's own size afterwards.
  image.TakeAspectRatio(b.width, b.height);
  applySizing(image, b.stretch, b.autosize);
}
}  // namespace

// The fade table and the name list are parallel: tfUp at index 3 gives "Up". A new fade needs an
// entry at the same position in both. A fade not in the table is named "None".
QString TransFadeName(TTransFade fade) {
  for (int i = 0; i < int(std::size(kFades)); ++i)
    if (kFades[i] == fade) return qvd::kTransTypes.at(i);
  return qvd::kTransTypes.at(0);
}

TTransFade TransFadeFromName(const QString& name) {
  const int i = int(qvd::kTransTypes.indexOf(name));
  // indexOf gives -1 for an unknown name, and the match is case-sensitive, so "up" reads as no
  // fade. The upper bound guards the table should the name list grow longer.
  return i >= 0 && i < int(std::size(kFades)) ? kFades[i] : tfNone;
}

QvdImage ImageBlock(const TNameImage& image) { return pictureBlock<QvdImage>(image); }

void ApplyImageBlock(TNameImage& image, const QvdImage& b) {
  image.FileName = b.fileName;
  // A negative size from the file becomes 0. The geometry is set before the sizing, which builds
  // on it.
  image.setGeometry(b.left, b.top, std::max(0, b.width), std::max(0, b.height));
  applyPictureSizing(image, b);
}

QvdTransImage TransImageBlock(const TNameTransImage& image) {
  // Starts from the values both picture kinds share and adds those of the fade.
  auto b = pictureBlock<QvdTransImage>(image);
  b.transPercent = image.TransPercent();
  b.transPercent2 = image.TransBiasPercent();
  b.frameWidth = image.FrameWidth();
  b.transType = TransFadeName(image.TransFade());
  return b;
}

void ApplyTransImageBlock(TNameTransImage& image, const QvdTransImage& b) {
  image.FileName = b.fileName;
  // The type is not part of the block, so it is set to the same value for every picture of this
  // kind.
  image.SetTransType(ttAlpha);
  image.setGeometry(b.left, b.top, std::max(0, b.width), std::max(0, b.height));
  image.SetTransPercent(b.transPercent);
  image.SetTransBiasPercent(b.transPercent2);
  image.SetFrameWidth(b.frameWidth);
  image.SetTransFade(TransFadeFromName(b.transType));
  applyPictureSizing(image, b);
}

}  // namespace projectblocks
