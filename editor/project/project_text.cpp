// Writer and reader of the project text. Each block kind has its writer and its reader side by
// side, so the two always agree on the line positions.
#include "editor/project/project_text.h"

#include <QHash>
#include <algorithm>

#include "editor/project/qvd_format.h"
#include "platform/exception_text.h"

namespace qvd {

const QStringList kTransTypes = {"None",     "RoundButton", "Center",    "Up",
                                 "Down",     "Left",        "Right",     "LeftUp",
                                 "LeftDown", "RightUp",     "RightDown", "Peak"};

namespace {

// Values other than a text object's text are single lines: a stray break would shift every
// following line of the block.
QString oneLine(const QString& s) {
  QString r = s;
  r.replace(u'\r', u' ');
  r.replace(u'\n', u' ');
  return r;
}

struct Writer {
  QStringList& out;
  void tag(const char* t) { out.append(QString::fromLatin1(t)); }
  void key(const char* k, const QString& v) { out.append(QString::fromLatin1(k) + oneLine(v)); }
  void key(const char* k, int v) { key(k, QString::number(v)); }
  void color(const char* k, TColor c) { key(k, ColorToString(c)); }
  void boolean(const char* k, bool b) { key(k, Bool(b)); }
};

// The lines of one block, addressed by their position after the tag. A line missing at the
// end of the text reads as empty and leaves the value's default; colours raise on bad text.
struct Block {
  const QStringList& lines;
  qsizetype tag;
  qsizetype shift = 0;  // continuation lines of a text object's text

  bool has(int n) const { return tag + n + shift < lines.size(); }
  QString line(int n) const { return has(n) ? lines[tag + n + shift] : QString(); }
  QString value(int n, const char* key) const { return ValueOf(line(n), QLatin1String(key)); }
  int integer(int n, const char* key, int fallback) const {
    return std::clamp(StrToIntDef(value(n, key), fallback), -kMaxFileInteger, kMaxFileInteger);
  }
  TColor color(int n, const char* key, TColor fallback) const {
    return has(n) ? StringToColor(value(n, key)) : fallback;
  }
  bool is(int n, const char* text) const { return line(n) == QLatin1String(text); }
};

int clampByte(int v) { return std::clamp(v, 0, 255); }

// Left, top, height and width, in that order, as pictures and shapes store them.
template <class T>
void writeGeometry(Writer& w, const T& o) {
  w.key("Left=", o.left);
  w.key("Top=", o.top);
  w.key("Height=", o.height);
  w.key("Width=", o.width);
}
template <class T>
void readGeometry(const Block& b, int first, T& o) {
  o.left = b.integer(first, "Left=", 0);
  o.top = b.integer(first + 1, "Top=", 0);
  o.height = b.integer(first + 2, "Height=", 0);
  o.width = b.integer(first + 3, "Width=", 0);
}

// ---- header -------------------------------------------------------------------------------

void writeHeader(Writer& w, const QString& version, const QvdHeader& h) {
  w.tag("<QVD>");
  w.key("QVD Version ", version);
  w.key("FileName=", h.imageFileName);
  w.key("Height=", h.height);
  w.key("Width=", h.width);
  w.color("BackgroundColor=", h.backgroundColor);
  w.key("BackgroundImage=", h.backgroundImage);
  w.tag("<BORDER>");
  w.tag("BevelInner=NOTUSED");
  w.key("BevelOuter=", h.borderWidth);
  w.tag("Border=0");
  w.key("BevelWidth=", h.borderWidthText);
  w.tag("BorderWidth=0");
  w.color("BorderHilightColor=", h.borderHilightColor);
  w.color("BorderShadowColor=", h.borderShadowColor);
  w.boolean("Transparent=", h.transparent.value_or(false));
  w.color("TransparentColor=", h.transparentColor);
  w.key("PNGTransparency=", h.pngTransparency.value_or(0));
  w.key("PNGTransparencyPercent=", h.pngTransparencyPercent);
  w.tag("</BORDER>");
}

bool isObjectTag(const QString& line) {
  return line == u"<IMAGE>" || line == u"<TRANSIMAGE>" || line == u"<SHAPE>" ||
         line == u"<SMOOTHTEXT>" || line == u"<SMALLTEXT>";
}

void readHeader(const QStringList& lines, const QString& v, QvdHeader& h) {
  const Block b{lines, 0};
  h.imageFileName = b.value(2, "FileName=");
  // As the Size tab's boxes take them.
  h.height = std::clamp(b.integer(3, "Height=", 60), 0, kMaxBannerHeight);
  h.width = std::clamp(b.integer(4, "Width=", 468), 0, kMaxBannerWidth);
  h.backgroundColor = b.color(5, "BackgroundColor=", h.backgroundColor);
  h.backgroundImage = b.value(6, "BackgroundImage=");
  h.borderWidth = b.integer(9, "BevelOuter=", 0);
  h.borderWidthText = QString::number(h.borderWidth);
  h.borderHilightColor = b.color(13, "BorderHilightColor=", h.borderHilightColor);
  h.borderShadowColor = b.color(14, "BorderShadowColor=", h.borderShadowColor);
  if (VersionAtLeast(v, "8.00")) {
    h.pngTransparency = b.is(17, "PNGTransparency=2") ? 2 : b.is(17, "PNGTransparency=1") ? 1 : 0;
    h.pngTransparencyPercent = b.integer(18, "PNGTransparencyPercent=", 0);
  }
  if (v == u"1.20" || VersionAtLeast(v, "6.00")) {
    h.transparent = b.is(15, "Transparent=TRUE");
    h.transparentColor = *h.transparent ? b.color(16, "TransparentColor=", clr::Lime) : clr::Lime;
  }
  for (qsizetype i = 20; i < lines.size(); ++i) {
    const QString& l = lines[i];
    if (l == u"</QVD>" || isObjectTag(l)) break;
    if (!h.backgroundType && l.startsWith(u"BackgroundType="))
      h.backgroundType = std::clamp(StrToIntDef(ValueOf(l, "BackgroundType="), 0), -kMaxFileInteger,
                                    kMaxFileInteger);
    else if (!h.backgroundAnim && l.startsWith(u"BackgroundAnim="))
      h.backgroundAnim = std::clamp(StrToIntDef(ValueOf(l, "BackgroundAnim="), 0), -kMaxFileInteger,
                                    kMaxFileInteger);
  }
}

// ---- plain picture ------------------------------------------------------------------------

void writeImage(Writer& w, const QvdImage& o) {
  w.tag("<IMAGE>");
  w.key("Filename=", o.fileName);
  writeGeometry(w, o);
  w.boolean("Stretch=", o.stretch);
  w.boolean("Autosize=", o.autosize);
  w.key("GIFNumber=", o.gifNumber);
  w.tag("</IMAGE>");
}

// Stretching off always switches automatic sizing on.
void readStretch(const Block& b, int stretchLine, bool& stretch, bool& autosize) {
  stretch = b.is(stretchLine, "Stretch=TRUE");
  autosize = !stretch || b.is(stretchLine + 1, "Autosize=TRUE");
}

QvdImage readImage(const Block& b) {
  QvdImage o;
  o.fileName = b.value(1, "Filename=");
  readGeometry(b, 2, o);
  readStretch(b, 6, o.stretch, o.autosize);
  o.gifNumber = b.integer(8, "GIFNumber=", 1);
  return o;
}

// ---- picture with transparency ------------------------------------------------------------

void writeTransImage(Writer& w, const QvdTransImage& o) {
  w.tag("<TRANSIMAGE>");
  w.key("Filename=", o.fileName);
  writeGeometry(w, o);
  w.key("TransPercent=", o.transPercent);
  w.key("TransPercent2=", o.transPercent2);
  w.key("FrameWidth=", o.frameWidth);
  w.key("TransType=", o.transType);
  w.boolean("Stretch=", o.stretch);
  w.boolean("Autosize=", o.autosize);
  w.key("GIFNumber=", o.gifNumber);
  w.tag("</TRANSIMAGE>");
}

QvdTransImage readTransImage(const Block& b) {
  QvdTransImage o;
  o.fileName = b.value(1, "Filename=");
  readGeometry(b, 2, o);
  o.transPercent = b.integer(6, "TransPercent=", 0);
  o.transPercent2 = b.integer(7, "TransPercent2=", 0);
  o.frameWidth = b.integer(8, "FrameWidth=", 0);
  const QString type = b.value(9, "TransType=");
  o.transType = kTransTypes.contains(type) ? type : QStringLiteral("None");
  readStretch(b, 10, o.stretch, o.autosize);
  o.gifNumber = b.integer(12, "GIFNumber=", 1);
  return o;
}

// ---- shape --------------------------------------------------------------------------------

void writeShape(Writer& w, const QvdShape& o) {
  w.tag("<SHAPE>");
  writeGeometry(w, o);
  w.key("Shape=", o.shape);
  w.color("ShapeColor=", o.shapeColor);
  w.key("ShapeRoundPercent=", o.roundPercent);
  w.boolean("Transparent=", o.fill == QvdFill::None);
  w.tag("Edge=Normal");
  w.key("EdgeWidth=", o.edgeWidth);
  w.color("EdgeColor=", o.edgeColor);
  w.tag("EdgeShadowColor=");
  w.key("Shadow=", o.shadow);
  w.key("ShadowDepth=", o.shadowDepth);
  w.color("ShadowColor=", o.shadowColor);
  w.key("Gradient=", o.fill == QvdFill::Gradient ? "true"
                     : o.fill == QvdFill::Glass  ? "glass"
                     : o.fill == QvdFill::Vista  ? "vista"
                                                 : "false");
  w.color("GradientBeginColor=", o.shapeColor);
  w.color("GradientEndColor=", o.gradientEndColor);
  w.key("ColorCount=", o.colorCount);
  w.key("GradientStyle=", o.gradientStyle);
  w.key("Transparency=", o.transparency);
  w.boolean("Antialias=", o.antialias);
  w.key("ImageFill=", LowerBool(o.fill == QvdFill::Picture));
  w.key("FileName=", o.pictureFileName);
  w.key("ShadowDirection=", o.shadowDirection);
  w.tag("</SHAPE>");
}

// Shadow names read as the 3D shadow unless they name another style.
bool isDiffuseShadow(const QString& name) { return name == u"Dither"; }
bool is3DShadow(const QString& name) {
  return name != u"Dither" && name != u"Glow" && name != u"None";
}

QvdShape readShape(const Block& b, const QString& v) {
  QvdShape o;
  readGeometry(b, 1, o);
  o.shape = b.value(5, "Shape=");
  o.shapeColor = b.color(6, "ShapeColor=", o.shapeColor);
  o.roundPercent = b.integer(7, "ShapeRoundPercent=", 33);
  o.fill = b.is(8, "Transparent=TRUE") ? QvdFill::None : QvdFill::Color;
  o.edgeWidth = b.integer(10, "EdgeWidth=", 2);
  o.edgeColor = b.color(11, "EdgeColor=", o.edgeColor);
  o.shadow = b.value(13, "Shadow=");
  o.shadowDepth = b.integer(14, "ShadowDepth=", 2);
  o.shadowColor = b.color(15, "ShadowColor=", o.shadowColor);

  o.hasGradientLines = v == u"6.00" || v == u"7.00" || v == u"7.02" || VersionAtLeast(v, "7.03");
  if (o.hasGradientLines) {
    if (b.is(16, "Gradient=true"))
      o.fill = QvdFill::Gradient;
    else if (b.is(16, "Gradient=glass"))
      o.fill = QvdFill::Glass;
    else if (b.is(16, "Gradient=vista"))
      o.fill = QvdFill::Vista;
    o.shapeColor = b.color(17, "GradientBeginColor=", o.shapeColor);
    o.gradientEndColor = b.color(18, "GradientEndColor=", o.gradientEndColor);
    o.colorCount = b.integer(19, "ColorCount=", 48);
    o.gradientStyle = b.integer(20, "GradientStyle=", 9);
  }
  // These versions stored the size with the shadow included.
  if (v == u"6.00" || v == u"7.00" || v == u"7.02") {
    if (is3DShadow(o.shadow)) {
      if (o.width > 13) o.width -= 13;
      if (o.top > 7) o.top += 7;
      if (o.left > 7) o.left += 7;
      if (o.height > 15) o.height -= 14;
    } else if (isDiffuseShadow(o.shadow)) {
      if (o.width > 7) o.width -= 7;
      if (o.top > 2) o.top += 2;
      if (o.left > 2) o.left += 2;
      if (o.height > 7) o.height -= 7;
    }
  }
  o.hasExtendedLines = v == u"7.00" || v == u"7.02" || VersionAtLeast(v, "7.03");
  if (o.hasExtendedLines) {
    o.transparency = b.integer(21, "Transparency=", 0);
    o.antialias = b.is(22, "Antialias=TRUE");
    // The picture fill needs its file; whether it exists is for the caller to find out.
    if (!b.is(23, "ImageFill=false")) o.pictureFileName = b.value(24, "FileName=");
    o.shadowDirection = b.integer(25, "ShadowDirection=", 45);
  }
  return o;
}

// ---- text ---------------------------------------------------------------------------------

void writeText(Writer& w, const QvdText& o) {
  w.tag("<SMOOTHTEXT>");
  QString text = o.text;
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
  const QStringList textLines = text.split(u'\n');
  w.out.append(QStringLiteral("Text=") + textLines.first());
  for (qsizetype i = 1; i < textLines.size(); ++i) w.out.append(textLines[i]);
  w.key("Left=", o.left);
  w.key("Top=", o.top);
  w.key("Font=", o.font);
  w.color("FontColor=", o.fontColor);
  w.key("FontSize=", o.fontSize);
  w.key("FontStyle=", o.bold && o.italic ? "BoldItalic"
                      : o.bold           ? "Bold"
                      : o.italic         ? "Italic"
                                         : "Plain");
  w.boolean("Strikeout=", o.strikeout);
  w.boolean("Underline=", o.underline);
  w.color("ShadowDarkness=", o.shadowColor);
  static const char* const kShadow[] = {"Sharp", "Diffuse", "Glow", "None"};
  w.key("ShadowStyle=", kShadow[int(o.shadowStyle.value_or(QvdShadowStyle::None))]);
  w.key("ShadowHeight=", o.shadowHeight);
  w.color("Border=", o.borderColor);
  w.key("BorderHeight=", o.borderHeight);
  w.key("LetterWidth=", o.letterWidth);
  w.key("3DDirection=", o.direction);
  w.boolean("Gradient=", o.gradient);
  w.color("GradientBeginColor=", o.gradientBegin);
  w.color("GradientEndColor=", o.gradientEnd);
  w.key("GradientDirection=", o.gradientVertical ? "Vertical" : "Horizontal");
  static const char* const kEffect[] = {"Flying", "Lowered", "Raised"};
  w.key("3DEffect=", kEffect[int(o.effect3D.value_or(QvdEffect3D::Raised))]);
  w.boolean("Antialiasing=", o.antialiasing.value_or(false));
  w.key("Bitmap=", QStringLiteral("'") + o.texture.value_or(QString()) + QStringLiteral("'"));
  w.key("Transparency=", RoundHalfEven(o.alpha * 100.0 / 255.0));
  w.key("Angle=", o.angle);
  w.key("Radius=", o.radius);
  w.boolean("Circle=", o.circle);
  w.key("BorderStyle=", o.borderFlat ? "Flat" : "3D");
  w.key("ShadowTransparency=", RoundHalfEven(o.shadowAlpha.value_or(100) * 100.0 / 255.0));
  w.tag("</SMOOTHTEXT>");
}

bool isBlank(const QString& s) { return s.trimmed().isEmpty(); }

// Returns nothing for a block whose text is blank; `continuation` receives the number of text
// lines after the first, which shift the rest of the block.
std::optional<QvdText> readText(Block b, const QString& v, qsizetype* continuation) {
  const QString first = b.value(1, "Text=");
  QStringList parts{first};
  qsizetype n = 0;
  while (b.tag + 2 + n < b.lines.size() && !b.lines[b.tag + 2 + n].contains(u"Left=")) {
    const QString& l = b.lines[b.tag + 2 + n];
    if (!isBlank(l)) parts.append(l);
    ++n;
  }
  *continuation = n;
  // The first line decides: a blank one makes no object, whatever follows it.
  if (isBlank(first)) return std::nullopt;
  b.shift = n;

  QvdText o;
  o.text = parts.join(QStringLiteral("\r\n"));
  o.left = b.integer(2, "Left=", 0);
  o.top = b.integer(3, "Top=", 0);
  o.letterWidth = b.integer(15, "LetterWidth=", 0);
  if (VersionBelow(v, "7.00")) {
    o.left -= 10;
    o.top -= 9;
    o.letterWidth += 1;
  }
  o.font = b.value(4, "Font=");
  o.fontColor = b.color(5, "FontColor=", o.fontColor);
  o.fontSize = b.integer(6, "FontSize=", 12);
  if (v == u"7.00" || v == u"7.02") {
    const int d = o.fontSize >= 30 && o.fontSize <= 39   ? 1
                  : o.fontSize >= 40 && o.fontSize <= 44 ? 2
                                                         : 0;
    o.left -= d;
    o.top -= d;
  }
  o.bold = b.is(7, "FontStyle=Bold") || b.is(7, "FontStyle=BoldItalic");
  o.italic = b.is(7, "FontStyle=Italic") || b.is(7, "FontStyle=BoldItalic");
  o.strikeout = b.is(8, "Strikeout=TRUE");
  o.underline = b.is(9, "Underline=TRUE");

  if (VersionAtLeast(v, "7.03")) {
    o.shadowColor = b.color(10, "ShadowDarkness=", o.shadowColor);
  } else {
    const int d = clampByte(b.integer(10, "ShadowDarkness=", 0));
    o.shadowColor = TColor::fromRGB(255 - d, 255 - d, 255 - d);
  }
  if (b.is(11, "ShadowStyle=Sharp"))
    o.shadowStyle = QvdShadowStyle::Sharp;
  else if (b.is(11, "ShadowStyle=Diffuse"))
    o.shadowStyle = QvdShadowStyle::Diffuse;
  else if (b.is(11, "ShadowStyle=Glow"))
    o.shadowStyle = QvdShadowStyle::Glow;
  else if (b.is(11, "ShadowStyle=None"))
    o.shadowStyle = QvdShadowStyle::None;
  if (VersionBelow(v, "7.03") && o.shadowStyle && *o.shadowStyle != QvdShadowStyle::None)
    o.shadowAlpha = *o.shadowStyle == QvdShadowStyle::Sharp ? 255 : 128;

  o.shadowHeight = b.integer(12, "ShadowHeight=", 2);
  if (v == u"7.00" && o.shadowStyle && *o.shadowStyle != QvdShadowStyle::None) o.shadowHeight += 3;
  o.borderColor = b.color(13, "Border=", o.borderColor);
  o.borderHeight = b.integer(14, "BorderHeight=", 0);
  o.direction = b.integer(16, "3DDirection=", 135);

  o.gradientBegin = b.color(18, "GradientBeginColor=", o.gradientBegin);
  o.gradientEnd = b.color(19, "GradientEndColor=", o.gradientEnd);
  o.gradientVertical = b.is(20, "GradientDirection=Vertical");
  o.gradient = b.is(17, "Gradient=TRUE");
  if (b.is(21, "3DEffect=Flying"))
    o.effect3D = QvdEffect3D::Flying;
  else if (b.is(21, "3DEffect=Lowered"))
    o.effect3D = QvdEffect3D::Lowered;
  else if (b.is(21, "3DEffect=Raised"))
    o.effect3D = QvdEffect3D::Raised;
  if (b.has(22)) o.antialiasing = !b.is(22, "Antialiasing=FALSE");

  if (VersionAtLeast(v, "1.20") && b.has(23)) {
    if (b.is(23, "Bitmap=''")) {
      o.texture = QString();
    } else {
      QString t = b.value(23, "Bitmap='");
      if (t.endsWith(u'\'')) t.chop(1);
      o.texture = t;
      o.textureRelative = v == u"1.20";
    }
  }

  if (VersionAtLeast(v, "7.00")) {
    o.alpha = clampByte(RoundHalfEven(b.integer(24, "Transparency=", 0) / 100.0 * 255.0));
    o.angle = b.integer(25, "Angle=", 0);
    o.radius = b.integer(26, "Radius=", 0);
    o.circle = b.is(27, "Circle=TRUE");
    o.borderFlat = b.is(28, "BorderStyle=Flat");
  }
  if (v == u"7.00") {
    o.left += 7;
    o.top += 8;
    o.fontSize -= 1;
    if (o.fontSize >= 25) {
      o.left += 3;
      o.top += 3;
    }
    if (o.fontSize >= 10 && o.fontSize <= 15) {
      o.fontSize -= 1;
      o.letterWidth += 1;
      o.top += 1;
      o.left += 1;
    }
  }
  if (VersionAtLeast(v, "7.03")) {
    const int p = b.integer(29, "ShadowTransparency=", 0) % 256;
    o.shadowAlpha = clampByte(RoundHalfEven(p / 100.0 * 255.0));
  }
  return o;
}

// ---- one-step animation settings -----------------------------------------------------------

void writeAnimation(Writer& w, const QvdAnimation& o) {
  w.tag("<ANIMATION>");
  w.key("AnimationType=", o.type.value_or(0));
  w.key("AnimationSpeed=", o.speed);
  w.key("AnimationStep=", o.step);
  w.key("AnimationLoop=", o.loop);
  w.key("AnimationLastFrame=", o.lastFrame);
  w.boolean("AnimationReverse=", o.reverse.value_or(false));
  w.color("AnimationBackColor=", o.backColor.value_or(clr::White));
  w.tag("</ANIMATION>");
}

std::optional<int> oldAnimationIndex(const QString& line) {
  static const std::pair<const char*, int> kNames[] = {
      {"CheckerBoard", 3}, {"Blinds", 0},      {"CheckerBlinds", 2},   {"Crush", 5},
      {"CrushReveal", 6},  {"Fade", 20},       {"Glide", 21},          {"Iris", 19},
      {"Marquee", 22},     {"MonoReveal", 23}, {"MonoSlider", 24},     {"Mosaic", 25},
      {"Pixelate", 30},    {"Pull", 31},       {"RandomBars", 33},     {"RGB", 39},
      {"Roll", 40},        {"Scroll", 42},     {"Slider", 52},         {"Spiral", 53},
      {"Stretch", 54},     {"StretchIn", 55},  {"StretchOut", 56},     {"Strip", 57},
      {"StripedIris", 58}, {"Swarm", 59},      {"TwinRandomBars", 63}, {"Zoom", 66},
      {"ZoomIn", 67},      {"ZoomOut", 68}};
  for (const auto& [name, index] : kNames)
    if (line == QStringLiteral("AnimationType=") + QLatin1String(name)) return index;
  return std::nullopt;
}

QvdAnimation readAnimation(const Block& b, const QString& v) {
  QvdAnimation o;
  if (VersionAtLeast(v, "7.00")) {
    o.type = b.integer(1, "AnimationType=", 0);
    o.backColor = b.color(7, "AnimationBackColor=", clr::White);
  } else {
    o.type = oldAnimationIndex(b.line(1));
  }
  o.speed = b.value(2, "AnimationSpeed=");
  o.step = b.value(3, "AnimationStep=");
  o.loop = b.value(4, "AnimationLoop=");
  o.lastFrame = b.value(5, "AnimationLastFrame=");
  if (VersionAtLeast(v, "1.20")) o.reverse = b.is(6, "AnimationReverse=TRUE");
  return o;
}

// ---- link code ----------------------------------------------------------------------------

void writeHtmlCode(Writer& w, const QvdHtmlCode& o) {
  w.tag("<HTML CODE>");
  w.key("LinkTo=", o.linkTo);
  w.key("ImageLocation=", o.imageLocation);
  w.key("ImageFileName=", o.imageFileName);
  w.key("Window=", o.newWindow ? "NEW" : "SAME");
  w.boolean("IncludeSize=", o.includeSize);
  w.key("LinkCode=", o.linkCode);
  w.key("ImgCode=", o.imgCode);
  w.tag("</HTML CODE>");
}

QvdHtmlCode readHtmlCode(const Block& b) {
  QvdHtmlCode o;
  o.linkTo = b.value(1, "LinkTo=");
  o.imageLocation = b.value(2, "ImageLocation=");
  o.imageFileName = b.value(3, "ImageFileName=");
  o.newWindow = b.is(4, "Window=NEW");
  o.includeSize = !b.is(5, "IncludeSize=FALSE");
  o.linkCode = b.value(6, "LinkCode=");
  o.imgCode = b.value(7, "ImgCode=");
  return o;
}

// ---- background gradient and outline ------------------------------------------------------

void writeBackgroundGradient(Writer& w, const QvdBackgroundGradient& o) {
  w.tag("<BACKGROUNDGRADIENT>");
  w.color("StartColor=", o.startColor);
  w.color("EndColor=", o.endColor);
  w.key("ColorCount=", o.colorCount);
  w.key("GradientStyle=", o.style);
  w.tag("</BACKGROUNDGRADIENT>");
}

QvdBackgroundGradient readBackgroundGradient(const Block& b) {
  QvdBackgroundGradient o;
  o.startColor = b.color(1, "StartColor=", o.startColor);
  o.endColor = b.color(2, "EndColor=", o.endColor);
  o.colorCount = b.integer(3, "ColorCount=", 48);
  o.style = b.integer(4, "GradientStyle=", 3);
  return o;
}

void writeBackgroundShape(Writer& w, const QvdBackgroundShape& o) {
  w.tag("<BACKGROUNDSHAPE>");
  w.key("BackgroundShapeFileName=", o.fileName);
  w.key("BackgroundShape=", o.shape);
  w.tag("</BACKGROUNDSHAPE>");
}

QvdBackgroundShape readBackgroundShape(const Block& b) {
  return {b.value(1, "BackgroundShapeFileName="), b.integer(2, "BackgroundShape=", 0)};
}

}  // namespace

QString TooManyObjectsMessage() {
  return QStringLiteral("The project holds more than %1 objects; only the first %1 were read.")
      .arg(kMaxObjects);
}

QString TextTooLongMessage() {
  return QStringLiteral("A text of the project is longer than %1 characters; it was cut there.")
      .arg(kMaxTextLength);
}

QString TextValuesClampedMessage() {
  return QStringLiteral(
      "A text of the project had a size, border, spacing, altitude or radius far beyond what a "
      "banner can show; it was set to the largest value the program draws.");
}

bool ClampTextWork(QvdText& t) {
  bool changed = false;
  const auto bound = [&changed](int& v, int lo, int hi) {
    const int c = std::clamp(v, lo, hi);
    changed |= c != v;
    v = c;
  };
  // A negative size is a cell height the other way round: bounded by its magnitude.
  bound(t.fontSize, -kMaxFontSize, kMaxFontSize);
  bound(t.borderHeight, -kMaxTextBorder, kMaxTextBorder);
  bound(t.letterWidth, -kMaxLetterWidth, kMaxLetterWidth);
  bound(t.shadowHeight, -kMaxTextAltitude, kMaxTextAltitude);
  bound(t.radius, -kMaxCircleRadius, kMaxCircleRadius);
  return changed;
}

QString IncompleteFileMessage(const QString& path) {
  return QStringLiteral(
             "The file \"%1\" is incomplete: it ends inside the design. What could "
             "be read of it has been opened; the rest is missing.")
      .arg(path);
}

QStringList WriteProjectLines(const QvdProject& p) {
  QStringList out;
  Writer w{out};
  writeHeader(w, p.version, p.header);
  if (p.backgroundGradient) writeBackgroundGradient(w, *p.backgroundGradient);
  if (p.backgroundShape) writeBackgroundShape(w, *p.backgroundShape);
  w.key("BackgroundType=", p.header.backgroundType.value_or(0));
  w.key("BackgroundAnim=", p.header.backgroundAnim.value_or(-1));
  for (const QvdObject& o : p.objects) {
    std::visit(
        [&w](const auto& block) {
          using T = std::decay_t<decltype(block)>;
          if constexpr (std::is_same_v<T, QvdImage>) writeImage(w, block);
          if constexpr (std::is_same_v<T, QvdTransImage>) writeTransImage(w, block);
          if constexpr (std::is_same_v<T, QvdShape>) writeShape(w, block);
          if constexpr (std::is_same_v<T, QvdText>) writeText(w, block);
        },
        o);
  }
  if (p.animation) writeAnimation(w, *p.animation);
  if (p.htmlCode) writeHtmlCode(w, *p.htmlCode);
  w.tag("</QVD>");
  return out;
}

namespace {
// The blocks that end with a closing tag of their own name ("<SMALLTEXT>" of old files is passed
// over whatever follows it).
const QStringList kBlockTags{"<IMAGE>",           "<TRANSIMAGE>", "<SHAPE>",
                             "<SMOOTHTEXT>",      "<ANIMATION>",  "<BACKGROUNDGRADIENT>",
                             "<BACKGROUNDSHAPE>", "<HTML CODE>"};
}  // namespace

QvdReadResult ReadProjectLines(const QStringList& lines) {
  QvdReadResult r;
  if (lines.size() < 2 ||
      (lines.first().trimmed() != u"<QVD>" && lines.last().trimmed() != u"</QVD>"))
    return r;
  r.accepted = true;
  QvdProject& p = r.project;
  const QString v = VersionOf(lines[1]);
  p.version = v;
  try {
    readHeader(lines, v, p.header);
    qsizetype pos = VersionAtLeast(v, "9.00") ? 20 : VersionAtLeast(v, "8.00") ? 18 : 16;
    // Where each kind of block is closed last: a block whose tag comes after that is cut off.
    QHash<QString, qsizetype> lastClosing;
    for (qsizetype i = lines.size() - 1; i >= 0; --i)
      if (lines[i].startsWith(u"</") && !lastClosing.contains(lines[i]))
        lastClosing.insert(lines[i], i);
    const bool closed =
        lastClosing.contains(QStringLiteral("</QVD>")) || lines.last().trimmed() == u"</QVD>";
    if (!closed && pos >= lines.size()) r.incomplete = true;
    const auto cutOff = [&](const QString& tag) {
      return lastClosing.value(QStringLiteral("</") + tag.mid(1), -1) < pos;
    };
    while (pos < lines.size() && lines[pos] != u"</QVD>") {
      const QString& l = lines[pos];
      const Block b{lines, pos};
      qsizetype step = 1;
      if (kBlockTags.contains(l) && cutOff(l)) r.incomplete = true;
      if (p.objects.size() >= std::size_t(kMaxObjects) && isObjectTag(l) && l != u"<SMALLTEXT>") {
        r.error = TooManyObjectsMessage();
        break;
      }
      if (l == u"<IMAGE>") {
        p.objects.emplace_back(readImage(b));
        step = 7;
      } else if (l == u"<TRANSIMAGE>") {
        p.objects.emplace_back(readTransImage(b));
        step = 11;
      } else if (l == u"<SHAPE>") {
        p.objects.emplace_back(readShape(b, v));
        step = v == u"6.00" ? 20 : 16;
      } else if (l == u"<SMOOTHTEXT>") {
        qsizetype continuation = 0;
        if (auto t = readText(b, v, &continuation)) {
          if (t->text.size() > kMaxTextLength) {
            t->text.truncate(kMaxTextLength);
            if (r.error.isEmpty()) r.error = TextTooLongMessage();
          }
          if (ClampTextWork(*t) && r.error.isEmpty()) r.error = TextValuesClampedMessage();
          p.objects.emplace_back(std::move(*t));
        }
        // The text's own lines are passed over too, so a text line that looks like a tag
        // is never read as one.
        step = (v == u"7.00" || v == u"7.02" ? 26 : v == u"7.03" ? 27 : 21) + continuation;
      } else if (l == u"<SMALLTEXT>") {
        step = 18;
      } else if (l == u"<ANIMATION>") {
        p.animation = readAnimation(b, v);
        step = 6;
      } else if (l == u"<BACKGROUNDGRADIENT>") {
        p.backgroundGradient = readBackgroundGradient(b);
        step = 5;
      } else if (l == u"<BACKGROUNDSHAPE>") {
        p.backgroundShape = readBackgroundShape(b);
        step = 3;
      } else if (l == u"<HTML CODE>") {
        p.htmlCode = readHtmlCode(b);
        step = 8;
      }
      pos += step;
    }
  } catch (const EConvertError& e) {
    r.error = ExceptionText(e);
  }
  return r;
}

}  // namespace qvd
