// Writer and reader of the project text: one table of lines per block kind serves both.
#include "editor/project/project_text.h"

#include <algorithm>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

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
  const textfile::TTextLines& lines;
  qsizetype tag;
  qsizetype shift = 0;  // continuation lines of a text object's text

  bool has(int n) const { return lines.Has(tag + n + shift); }
  QString line(int n) const { return has(n) ? lines[tag + n + shift] : QString(); }
  QString value(int n, const char* key) const { return ValueOf(line(n), QLatin1String(key)); }
  int integer(int n, const char* key, int fallback) const {
    return std::clamp(StrToIntDef(value(n, key), fallback), -kMaxFileInteger, kMaxFileInteger);
  }
  TColor color(int n, const char* key, TColor fallback) const {
    return has(n) ? StringToColor(value(n, key)) : fallback;
  }
  // Whether line `n` is the key followed by the word.
  bool says(int n, const char* key, const char* word) const {
    const QString l = line(n);
    const QLatin1String k(key), w(word);
    return l.size() == k.size() + w.size() && l.startsWith(k) &&
           QStringView(l).sliced(k.size()) == w;
  }
};

int clampByte(int v) { return std::clamp(v, 0, 255); }

// ---- block tables -------------------------------------------------------------------------
// Each block kind is one table of its lines in file order. The writer writes every line of the
// table; the reader takes each value back from the same line, so the two cannot drift apart.

// A line written as it stands and never read.
struct Fixed {};
// A yes/no value written as one of two words.
template <class T>
struct Flag {
  bool T::*member;
  const char* yes;
  const char* no;
};
// A value with its own writing and reading (`line` is the field's position after the tag).
template <class T>
struct Custom {
  void (*write)(Writer& w, const char* key, const T& o);
  void (*read)(const Block& b, int line, const char* key, const QString& version, T& o);
};

// One line of a block. Integers read as `fallback` when the line holds none and are kept
// within [lo, hi]; colours keep the value they had when the line is missing; yes/no values
// (booleans as "TRUE"/"FALSE") read as yes only from that word, or with a fallback of 1 as yes
// unless the line says no.
template <class T>
struct Field {
  const char* key;
  std::variant<Fixed, QString T::*, int T::*, TColor T::*, bool T::*, Flag<T>, Custom<T>> target;
  int fallback = 0;
  int lo = -kMaxFileInteger;
  int hi = kMaxFileInteger;
  bool (*readFrom)(const QString& version) = nullptr;  // the versions that have the line; null: all
};

template <class T>
using Fields = std::vector<Field<T>>;

template <class T>
Fields<T> join(std::initializer_list<Fields<T>> parts) {
  Fields<T> all;
  for (const Fields<T>& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

template <class T>
void writeField(Writer& w, const Field<T>& f, const T& o) {
  std::visit(
      [&](const auto& t) {
        using Kind = std::decay_t<decltype(t)>;
        if constexpr (std::is_same_v<Kind, Fixed>)
          w.tag(f.key);
        else if constexpr (std::is_same_v<Kind, TColor T::*>)
          w.color(f.key, o.*t);
        else if constexpr (std::is_same_v<Kind, bool T::*>)
          w.boolean(f.key, o.*t);
        else if constexpr (std::is_same_v<Kind, Flag<T>>)
          w.key(f.key, QString::fromLatin1(o.*t.member ? t.yes : t.no));
        else if constexpr (std::is_same_v<Kind, Custom<T>>)
          t.write(w, f.key, o);
        else
          w.key(f.key, o.*t);
      },
      f.target);
}

// Not inlined: inside a caller whose block holds no text value, the compiler would follow the
// text assignment of an alternative the table never uses and warn about the block's bounds.
template <class T>
[[gnu::noinline]] void readField(const Block& b, int n, const Field<T>& f, const QString& v, T& o) {
  if (f.readFrom && !f.readFrom(v)) return;
  const auto flag = [&](const char* yes, const char* no) {
    return f.fallback ? !b.says(n, f.key, no) : b.says(n, f.key, yes);
  };
  std::visit(
      [&](const auto& t) {
        using Kind = std::decay_t<decltype(t)>;
        if constexpr (std::is_same_v<Kind, QString T::*>)
          o.*t = b.value(n, f.key);
        else if constexpr (std::is_same_v<Kind, int T::*>)
          o.*t = std::clamp(b.integer(n, f.key, f.fallback), f.lo, f.hi);
        else if constexpr (std::is_same_v<Kind, TColor T::*>)
          o.*t = b.color(n, f.key, o.*t);
        else if constexpr (std::is_same_v<Kind, bool T::*>)
          o.*t = flag("TRUE", "FALSE");
        else if constexpr (std::is_same_v<Kind, Flag<T>>)
          o.*t.member = flag(t.yes, t.no);
        else if constexpr (std::is_same_v<Kind, Custom<T>>)
          t.read(b, n, f.key, v, o);
      },
      f.target);
}

template <class T>
void writeFields(Writer& w, std::span<const Field<T>> fields, const T& o) {
  for (const Field<T>& f : fields) writeField(w, f, o);
}

// Reads `fields`, the first of them from line `first` after the tag.
template <class T>
void readFields(const Block& b, int first, std::span<const Field<T>> fields, const QString& v,
                T& o) {
  for (std::size_t i = 0; i < fields.size(); ++i) readField(b, first + int(i), fields[i], v, o);
}

template <class T>
void writeBlock(Writer& w, const char* tag, const Fields<T>& fields, const T& o) {
  w.tag(tag);
  writeFields<T>(w, fields, o);
  w.out.append(QStringLiteral("</") + QLatin1String(tag + 1));
}

template <class T>
T readBlock(const Block& b, const Fields<T>& fields, const QString& v) {
  T o;
  readFields<T>(b, 1, fields, v, o);
  return o;
}

bool since120(const QString& v) { return VersionAtLeast(v, "1.20"); }
bool since700(const QString& v) { return VersionAtLeast(v, "7.00"); }
bool since703(const QString& v) { return VersionAtLeast(v, "7.03"); }
bool since800(const QString& v) { return VersionAtLeast(v, "8.00"); }

// Left, top, height and width, in that order, as pictures and shapes store them.
template <class T>
Fields<T> geometryFields() {
  return {{"Left=", &T::left}, {"Top=", &T::top}, {"Height=", &T::height}, {"Width=", &T::width}};
}

// ---- header -------------------------------------------------------------------------------

bool hasTransparencyLines(const QString& v) { return v == u"1.20" || VersionAtLeast(v, "6.00"); }

// From the line after the version line.
const Fields<QvdHeader>& headerFields() {
  using H = QvdHeader;
  static const Fields<H> fields{
      {"FileName=", &H::imageFileName},
      // As the Size tab's boxes take them.
      {"Height=", &H::height, 60, 0, kMaxBannerHeight},
      {"Width=", &H::width, 468, 0, kMaxBannerWidth},
      {"BackgroundColor=", &H::backgroundColor},
      {"BackgroundImage=", &H::backgroundImage},
      {"<BORDER>", Fixed{}},
      {"BevelInner=NOTUSED", Fixed{}},
      {"BevelOuter=", &H::borderWidth},
      {"Border=0", Fixed{}},
      {"BevelWidth=",
       Custom<H>{[](Writer& w, const char* k, const H& h) { w.key(k, h.borderWidthText); },
                 [](const Block&, int, const char*, const QString&, H& h) {
                   h.borderWidthText = QString::number(h.borderWidth);
                 }}},
      {"BorderWidth=0", Fixed{}},
      {"BorderHilightColor=", &H::borderHilightColor},
      {"BorderShadowColor=", &H::borderShadowColor},
      {.key = "Transparent=",
       .target = Custom<H>{[](Writer& w, const char* k, const H& h) {
                             w.boolean(k, h.transparent.value_or(false));
                           },
                           [](const Block& b, int n, const char* k, const QString&, H& h) {
                             h.transparent = b.says(n, k, "TRUE");
                           }},
       .readFrom = hasTransparencyLines},
      {.key = "TransparentColor=",
       .target =
           Custom<H>{[](Writer& w, const char* k, const H& h) { w.color(k, h.transparentColor); },
                     [](const Block& b, int n, const char* k, const QString&, H& h) {
                       h.transparentColor = *h.transparent ? b.color(n, k, clr::Lime) : clr::Lime;
                     }},
       .readFrom = hasTransparencyLines},
      {.key = "PNGTransparency=",
       .target = Custom<H>{
           [](Writer& w, const char* k, const H& h) { w.key(k, h.pngTransparency.value_or(0)); },
           [](const Block& b, int n, const char* k, const QString&, H& h) {
             h.pngTransparency = b.says(n, k, "2") ? 2 : b.says(n, k, "1") ? 1 : 0;
           }},
       .readFrom = since800},
      {.key = "PNGTransparencyPercent=",
       .target = &H::pngTransparencyPercent,
       .readFrom = since800},
      {"</BORDER>", Fixed{}}};
  return fields;
}

void writeHeader(Writer& w, const QString& version, const QvdHeader& h) {
  w.tag("<QVD>");
  w.key("QVD Version ", version);
  writeFields<QvdHeader>(w, headerFields(), h);
}

bool isObjectTag(const QString& line) {
  return line == u"<IMAGE>" || line == u"<TRANSIMAGE>" || line == u"<SHAPE>" ||
         line == u"<SMOOTHTEXT>" || line == u"<SMALLTEXT>";
}

void readHeader(const textfile::TTextLines& lines, const QString& v, QvdHeader& h) {
  const Block b{lines, 0};
  const std::span<const Field<QvdHeader>> fields = headerFields();
  // The PNG pair is read before the transparency pair, whose colour may stop the reading.
  const auto t = std::size_t(
      std::find_if(fields.begin(), fields.end(),
                   [](const auto& f) { return f.key == std::string_view("Transparent="); }) -
      fields.begin());
  readFields(b, 2, fields.first(t), v, h);
  readFields(b, 2 + int(t) + 2, fields.subspan(t + 2), v, h);
  readFields(b, 2 + int(t), fields.subspan(t, 2), v, h);
  for (qsizetype i = 20; lines.Has(i); ++i) {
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

// ---- pictures -----------------------------------------------------------------------------

// Stretching, sizing and GIF frame, as both picture kinds end. Stretching off always switches
// automatic sizing on.
template <class T>
Fields<T> sizingFields() {
  return {{"Stretch=", &T::stretch},
          {"Autosize=",
           Custom<T>{[](Writer& w, const char* k, const T& o) { w.boolean(k, o.autosize); },
                     [](const Block& b, int n, const char* k, const QString&, T& o) {
                       o.autosize = !o.stretch || b.says(n, k, "TRUE");
                     }}},
          {"GIFNumber=", &T::gifNumber, 1}};
}

const Fields<QvdImage>& imageFields() {
  static const Fields<QvdImage> fields = join<QvdImage>(
      {{{"Filename=", &QvdImage::fileName}}, geometryFields<QvdImage>(), sizingFields<QvdImage>()});
  return fields;
}

const Fields<QvdTransImage>& transImageFields() {
  using T = QvdTransImage;
  static const Fields<T> fields =
      join<T>({{{"Filename=", &T::fileName}},
               geometryFields<T>(),
               {{"TransPercent=", &T::transPercent},
                {"TransPercent2=", &T::transPercent2},
                {"FrameWidth=", &T::frameWidth},
                {"TransType=",
                 Custom<T>{[](Writer& w, const char* k, const T& o) { w.key(k, o.transType); },
                           [](const Block& b, int n, const char* k, const QString&, T& o) {
                             const QString type = b.value(n, k);
                             o.transType =
                                 kTransTypes.contains(type) ? type : QStringLiteral("None");
                           }}}},
               sizingFields<T>()});
  return fields;
}

// ---- shape --------------------------------------------------------------------------------

bool hasGradientLines(const QString& v) {
  return v == u"6.00" || v == u"7.00" || v == u"7.02" || VersionAtLeast(v, "7.03");
}
bool hasExtendedLines(const QString& v) {
  return v == u"7.00" || v == u"7.02" || VersionAtLeast(v, "7.03");
}

const Fields<QvdShape>& shapeFields() {
  using S = QvdShape;
  static const Fields<S> fields = join<S>(
      {geometryFields<S>(),
       {{"Shape=", &S::shape},
        {"ShapeColor=", &S::shapeColor},
        {"ShapeRoundPercent=", &S::roundPercent, 33},
        {"Transparent=", Custom<S>{[](Writer& w, const char* k, const S& o) {
                                     w.boolean(k, o.fill == QvdFill::None);
                                   },
                                   [](const Block& b, int n, const char* k, const QString&, S& o) {
                                     o.fill = b.says(n, k, "TRUE") ? QvdFill::None : QvdFill::Color;
                                   }}},
        {"Edge=Normal", Fixed{}},
        {"EdgeWidth=", &S::edgeWidth, 2},
        {"EdgeColor=", &S::edgeColor},
        {"EdgeShadowColor=", Fixed{}},
        {"Shadow=", &S::shadow},
        {"ShadowDepth=", &S::shadowDepth, 2},
        {"ShadowColor=", &S::shadowColor},
        {.key = "Gradient=",
         .target = Custom<S>{[](Writer& w, const char* k, const S& o) {
                               w.key(k, o.fill == QvdFill::Gradient ? "true"
                                        : o.fill == QvdFill::Glass  ? "glass"
                                        : o.fill == QvdFill::Vista  ? "vista"
                                                                    : "false");
                             },
                             [](const Block& b, int n, const char* k, const QString&, S& o) {
                               if (b.says(n, k, "true"))
                                 o.fill = QvdFill::Gradient;
                               else if (b.says(n, k, "glass"))
                                 o.fill = QvdFill::Glass;
                               else if (b.says(n, k, "vista"))
                                 o.fill = QvdFill::Vista;
                             }},
         .readFrom = hasGradientLines},
        // The gradient starts at the shape's colour.
        {.key = "GradientBeginColor=", .target = &S::shapeColor, .readFrom = hasGradientLines},
        {.key = "GradientEndColor=", .target = &S::gradientEndColor, .readFrom = hasGradientLines},
        {.key = "ColorCount=",
         .target = &S::colorCount,
         .fallback = 48,
         .readFrom = hasGradientLines},
        {.key = "GradientStyle=",
         .target = &S::gradientStyle,
         .fallback = 9,
         .readFrom = hasGradientLines},
        {.key = "Transparency=", .target = &S::transparency, .readFrom = hasExtendedLines},
        {.key = "Antialias=", .target = &S::antialias, .readFrom = hasExtendedLines},
        {.key = "ImageFill=",
         .target = Custom<S>{[](Writer& w, const char* k, const S& o) {
                               w.key(k, LowerBool(o.fill == QvdFill::Picture));
                             },
                             // Read with the file name that follows it.
                             [](const Block&, int, const char*, const QString&, S&) {}},
         .readFrom = hasExtendedLines},
        {.key = "FileName=",
         .target =
             Custom<S>{[](Writer& w, const char* k, const S& o) { w.key(k, o.pictureFileName); },
                       // The picture fill needs its file; whether it exists is for the
                       // caller to find out.
                       [](const Block& b, int n, const char* k, const QString&, S& o) {
                         if (!b.says(n - 1, "ImageFill=", "false"))
                           o.pictureFileName = b.value(n, k);
                       }},
         .readFrom = hasExtendedLines},
        {.key = "ShadowDirection=",
         .target = &S::shadowDirection,
         .fallback = 45,
         .readFrom = hasExtendedLines}}});
  return fields;
}

// Shadow names read as the 3D shadow unless they name another style.
bool isDiffuseShadow(const QString& name) { return name == u"Dither"; }
bool is3DShadow(const QString& name) {
  return name != u"Dither" && name != u"Glow" && name != u"None";
}

QvdShape readShape(const Block& b, const QString& v) {
  QvdShape o = readBlock(b, shapeFields(), v);
  o.hasGradientLines = hasGradientLines(v);
  o.hasExtendedLines = hasExtendedLines(v);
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
  return o;
}

// ---- text ---------------------------------------------------------------------------------

// In the order of QvdShadowStyle and QvdEffect3D.
const char* const kShadowStyles[] = {"Sharp", "Diffuse", "Glow", "None"};
const char* const kEffects[] = {"Flying", "Lowered", "Raised"};

// The enum value whose word the line holds, or nothing.
template <class E, std::size_t N>
std::optional<E> wordOf(const Block& b, int n, const char* key, const char* const (&words)[N]) {
  for (std::size_t i = 0; i < N; ++i)
    if (b.says(n, key, words[i])) return E(i);
  return std::nullopt;
}

// Transparency percentages of the file as alpha 0-255 and back.
int alphaFromPercent(int percent) { return clampByte(RoundHalfEven(percent / 100.0 * 255.0)); }
int percentFromAlpha(int alpha) { return RoundHalfEven(alpha * 100.0 / 255.0); }

const Fields<QvdText>& textFields() {
  using T = QvdText;
  static const Fields<T> fields{
      {"Text=",
       Custom<T>{[](Writer& w, const char* k, const T& o) {
                   QString text = o.text;
                   text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
                   const QStringList textLines = text.split(u'\n');
                   w.out.append(QString::fromLatin1(k) + textLines.first());
                   for (qsizetype i = 1; i < textLines.size(); ++i) w.out.append(textLines[i]);
                 },
                 // Taken before the other lines, which its continuation lines shift.
                 [](const Block&, int, const char*, const QString&, T&) {}}},
      {"Left=", &T::left},
      {"Top=", &T::top},
      {"Font=", &T::font},
      {"FontColor=", &T::fontColor},
      {"FontSize=", &T::fontSize, 12},
      {"FontStyle=", Custom<T>{[](Writer& w, const char* k, const T& o) {
                                 w.key(k, o.bold && o.italic ? "BoldItalic"
                                          : o.bold           ? "Bold"
                                          : o.italic         ? "Italic"
                                                             : "Plain");
                               },
                               [](const Block& b, int n, const char* k, const QString&, T& o) {
                                 const bool both = b.says(n, k, "BoldItalic");
                                 o.bold = b.says(n, k, "Bold") || both;
                                 o.italic = b.says(n, k, "Italic") || both;
                               }}},
      {"Strikeout=", &T::strikeout},
      {"Underline=", &T::underline},
      {"ShadowDarkness=",
       Custom<T>{[](Writer& w, const char* k, const T& o) { w.color(k, o.shadowColor); },
                 [](const Block& b, int n, const char* k, const QString& v, T& o) {
                   if (VersionAtLeast(v, "7.03")) {
                     o.shadowColor = b.color(n, k, o.shadowColor);
                   } else {
                     // Older files store how dark a grey the shadow is.
                     const int d = clampByte(b.integer(n, k, 0));
                     o.shadowColor = TColor::fromRGB(255 - d, 255 - d, 255 - d);
                   }
                 }}},
      {"ShadowStyle=",
       Custom<T>{[](Writer& w, const char* k, const T& o) {
                   w.key(k, kShadowStyles[int(o.shadowStyle.value_or(QvdShadowStyle::None))]);
                 },
                 [](const Block& b, int n, const char* k, const QString&, T& o) {
                   o.shadowStyle = wordOf<QvdShadowStyle>(b, n, k, kShadowStyles);
                 }}},
      {"ShadowHeight=", &T::shadowHeight, 2},
      {"Border=", &T::borderColor},
      {"BorderHeight=", &T::borderHeight},
      {"LetterWidth=", &T::letterWidth},
      {"3DDirection=", &T::direction, 135},
      {"Gradient=", &T::gradient},
      {"GradientBeginColor=", &T::gradientBegin},
      {"GradientEndColor=", &T::gradientEnd},
      {"GradientDirection=", Flag<T>{&T::gradientVertical, "Vertical", "Horizontal"}},
      {"3DEffect=", Custom<T>{[](Writer& w, const char* k, const T& o) {
                                w.key(k, kEffects[int(o.effect3D.value_or(QvdEffect3D::Raised))]);
                              },
                              [](const Block& b, int n, const char* k, const QString&, T& o) {
                                o.effect3D = wordOf<QvdEffect3D>(b, n, k, kEffects);
                              }}},
      {"Antialiasing=", Custom<T>{[](Writer& w, const char* k, const T& o) {
                                    w.boolean(k, o.antialiasing.value_or(false));
                                  },
                                  [](const Block& b, int n, const char* k, const QString&, T& o) {
                                    if (b.has(n)) o.antialiasing = !b.says(n, k, "FALSE");
                                  }}},
      {.key = "Bitmap=",
       .target = Custom<T>{[](Writer& w, const char* k, const T& o) {
                             w.key(k, QStringLiteral("'") + o.texture.value_or(QString()) +
                                          QStringLiteral("'"));
                           },
                           [](const Block& b, int n, const char* k, const QString& v, T& o) {
                             if (!b.has(n)) return;
                             if (b.says(n, k, "''")) {
                               o.texture = QString();
                               return;
                             }
                             QString t = b.value(n, "Bitmap='");
                             if (t.endsWith(u'\'')) t.chop(1);
                             o.texture = t;
                             o.textureRelative = v == u"1.20";
                           }},
       .readFrom = since120},
      {.key = "Transparency=",
       .target = Custom<T>{
           [](Writer& w, const char* k, const T& o) { w.key(k, percentFromAlpha(o.alpha)); },
           [](const Block& b, int n, const char* k, const QString&, T& o) {
             o.alpha = alphaFromPercent(b.integer(n, k, 0));
           }},
       .readFrom = since700},
      {.key = "Angle=", .target = &T::angle, .readFrom = since700},
      {.key = "Radius=", .target = &T::radius, .readFrom = since700},
      {.key = "Circle=", .target = &T::circle, .readFrom = since700},
      {.key = "BorderStyle=",
       .target = Flag<T>{&T::borderFlat, "Flat", "3D"},
       .readFrom = since700},
      {.key = "ShadowTransparency=",
       .target = Custom<T>{[](Writer& w, const char* k, const T& o) {
                             w.key(k, percentFromAlpha(o.shadowAlpha.value_or(100)));
                           },
                           [](const Block& b, int n, const char* k, const QString&, T& o) {
                             o.shadowAlpha = alphaFromPercent(b.integer(n, k, 0) % 256);
                           }},
       .readFrom = since703}};
  return fields;
}

bool isBlank(const QString& s) { return s.trimmed().isEmpty(); }

// The lines of a text block's text after its first, which shift the rest of the block; the
// ones not blank are appended to `parts` when it is given.
qsizetype textContinuation(const Block& b, QStringList* parts) {
  qsizetype n = 0;
  while (b.lines.Has(b.tag + 2 + n) && !b.lines[b.tag + 2 + n].contains(u"Left=")) {
    const QString& l = b.lines[b.tag + 2 + n];
    if (parts && !isBlank(l)) parts->append(l);
    ++n;
  }
  return n;
}

// Returns nothing for a block whose text is blank; `continuation` receives the number of text
// lines after the first, which shift the rest of the block.
std::optional<QvdText> readText(Block b, const QString& v, qsizetype* continuation) {
  const QString first = b.value(1, "Text=");
  QStringList parts{first};
  const qsizetype n = textContinuation(b, &parts);
  *continuation = n;
  // The first line decides: a blank one makes no object, whatever follows it.
  if (isBlank(first)) return std::nullopt;
  b.shift = n;

  QvdText o = readBlock(b, textFields(), v);
  o.text = parts.join(QStringLiteral("\r\n"));
  // What older versions stored differently, in the order the conversions build on each other.
  if (VersionBelow(v, "7.00")) {
    o.left -= 10;
    o.top -= 9;
    o.letterWidth += 1;
  }
  if (v == u"7.00" || v == u"7.02") {
    const int d = o.fontSize >= 30 && o.fontSize <= 39   ? 1
                  : o.fontSize >= 40 && o.fontSize <= 44 ? 2
                                                         : 0;
    o.left -= d;
    o.top -= d;
  }
  if (VersionBelow(v, "7.03") && o.shadowStyle && *o.shadowStyle != QvdShadowStyle::None)
    o.shadowAlpha = *o.shadowStyle == QvdShadowStyle::Sharp ? 255 : 128;
  if (v == u"7.00" && o.shadowStyle && *o.shadowStyle != QvdShadowStyle::None) o.shadowHeight += 3;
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
  return o;
}

// ---- one-step animation settings -----------------------------------------------------------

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

const Fields<QvdAnimation>& animationFields() {
  using A = QvdAnimation;
  static const Fields<A> fields{
      {"AnimationType=",
       Custom<A>{[](Writer& w, const char* k, const A& o) { w.key(k, o.type.value_or(0)); },
                 // Older versions name the transition instead.
                 [](const Block& b, int n, const char* k, const QString& v, A& o) {
                   o.type = VersionAtLeast(v, "7.00") ? std::optional(b.integer(n, k, 0))
                                                      : oldAnimationIndex(b.line(n));
                 }}},
      {"AnimationSpeed=", &A::speed},
      {"AnimationStep=", &A::step},
      {"AnimationLoop=", &A::loop},
      {"AnimationLastFrame=", &A::lastFrame},
      {.key = "AnimationReverse=",
       .target = Custom<A>{
           [](Writer& w, const char* k, const A& o) { w.boolean(k, o.reverse.value_or(false)); },
           [](const Block& b, int n, const char* k, const QString&, A& o) {
             o.reverse = b.says(n, k, "TRUE");
           }},
       .readFrom = since120},
      {.key = "AnimationBackColor=",
       .target = Custom<A>{[](Writer& w, const char* k, const A& o) {
                             w.color(k, o.backColor.value_or(clr::White));
                           },
                           [](const Block& b, int n, const char* k, const QString&, A& o) {
                             o.backColor = b.color(n, k, clr::White);
                           }},
       .readFrom = since700}};
  return fields;
}

// ---- link code ----------------------------------------------------------------------------

const Fields<QvdHtmlCode>& htmlCodeFields() {
  using H = QvdHtmlCode;
  static const Fields<H> fields{{"LinkTo=", &H::linkTo},
                                {"ImageLocation=", &H::imageLocation},
                                {"ImageFileName=", &H::imageFileName},
                                {"Window=", Flag<H>{&H::newWindow, "NEW", "SAME"}},
                                {"IncludeSize=", &H::includeSize, 1},
                                {"LinkCode=", &H::linkCode},
                                {"ImgCode=", &H::imgCode}};
  return fields;
}

// ---- background gradient and outline ------------------------------------------------------

const Fields<QvdBackgroundGradient>& backgroundGradientFields() {
  using G = QvdBackgroundGradient;
  static const Fields<G> fields{{"StartColor=", &G::startColor},
                                {"EndColor=", &G::endColor},
                                {"ColorCount=", &G::colorCount, 48},
                                {"GradientStyle=", &G::style, 3}};
  return fields;
}

const Fields<QvdBackgroundShape>& backgroundShapeFields() {
  using S = QvdBackgroundShape;
  static const Fields<S> fields{{"BackgroundShapeFileName=", &S::fileName},
                                {"BackgroundShape=", &S::shape}};
  return fields;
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
  if (p.backgroundGradient)
    writeBlock(w, "<BACKGROUNDGRADIENT>", backgroundGradientFields(), *p.backgroundGradient);
  if (p.backgroundShape)
    writeBlock(w, "<BACKGROUNDSHAPE>", backgroundShapeFields(), *p.backgroundShape);
  w.key("BackgroundType=", p.header.backgroundType.value_or(0));
  w.key("BackgroundAnim=", p.header.backgroundAnim.value_or(-1));
  for (const QvdObject& o : p.objects) {
    std::visit(
        [&w](const auto& block) {
          using T = std::decay_t<decltype(block)>;
          if constexpr (std::is_same_v<T, QvdImage>) writeBlock(w, "<IMAGE>", imageFields(), block);
          if constexpr (std::is_same_v<T, QvdTransImage>)
            writeBlock(w, "<TRANSIMAGE>", transImageFields(), block);
          if constexpr (std::is_same_v<T, QvdShape>) writeBlock(w, "<SHAPE>", shapeFields(), block);
          if constexpr (std::is_same_v<T, QvdText>)
            writeBlock(w, "<SMOOTHTEXT>", textFields(), block);
        },
        o);
  }
  if (p.animation) writeBlock(w, "<ANIMATION>", animationFields(), *p.animation);
  if (p.htmlCode) writeBlock(w, "<HTML CODE>", htmlCodeFields(), *p.htmlCode);
  w.tag("</QVD>");
  return out;
}

namespace {
// The blocks that end with a closing tag of their own name ("<SMALLTEXT>" of old files is passed
// over whatever follows it).
const QStringList kBlockTags{"<IMAGE>",           "<TRANSIMAGE>", "<SHAPE>",
                             "<SMOOTHTEXT>",      "<ANIMATION>",  "<BACKGROUNDGRADIENT>",
                             "<BACKGROUNDSHAPE>", "<HTML CODE>"};
// Their closing tags in the same order, then the file's.
const QStringList kClosingTags = [] {
  QStringList closing;
  for (const QString& tag : kBlockTags) closing << QStringLiteral("</") + tag.mid(1);
  return closing << QStringLiteral("</QVD>");
}();

// The lines the block search moves on by after a text's tag, its text's continuation lines left
// out.
qsizetype textStep(const QString& v) {
  return v == u"7.00" || v == u"7.02" ? 26 : v == u"7.03" ? 27 : 21;
}

// The lines the block search moves on by after an object's tag. A text's own lines are passed
// over too, so a text line that looks like a tag is never read as one.
qsizetype objectStep(const Block& b, const QString& v) {
  const QString& tag = b.lines[b.tag];
  if (tag == u"<IMAGE>") return 7;
  if (tag == u"<TRANSIMAGE>") return 11;
  if (tag == u"<SHAPE>") return v == u"6.00" ? 20 : 16;
  return textStep(v) + textContinuation(b, nullptr);
}
}  // namespace

QvdReadResult ReadProjectLines(const QStringList& lines) {
  textfile::TTextLines text(lines);
  return ReadProjectTextLines(text);
}

QvdReadResult ReadProjectTextLines(textfile::TTextLines& lines) {
  QvdReadResult r;
  if (!lines.Has(1) || (lines[0].trimmed() != u"<QVD>" && lines.Last().trimmed() != u"</QVD>"))
    return r;
  r.accepted = true;
  QvdProject& p = r.project;
  const QString v = VersionOf(lines[1]);
  p.version = v;
  // Where each kind of block is closed last: a block whose tag comes after that is cut off.
  // Found in one pass that keeps no line, so that the lines past the object limit are passed
  // over without being made.
  const QList<qsizetype> lastClosing = lines.LastIndexesOf(kClosingTags);
  qsizetype pos = 0;
  try {
    readHeader(lines, v, p.header);
    pos = VersionAtLeast(v, "9.00") ? 20 : VersionAtLeast(v, "8.00") ? 18 : 16;
    const auto cutOff = [&](const QString& tag) {
      return lastClosing[kBlockTags.indexOf(tag)] < pos;
    };
    for (;;) {
      // Only a line that begins with "<" can be a tag: the search passes the others one by one,
      // here without making them. No block looks back, so the lines passed are let go.
      pos = lines.ForgetUntilLineStartingWith(pos, u'<');
      // A file that ends before its closing line was cut, wherever that happened: between
      // two blocks, in a key or tag of its own, or inside a block.
      if (!lines.Has(pos)) {
        r.incomplete = true;
        break;
      }
      if (lines[pos].trimmed() == u"</QVD>") break;
      const QString& l = lines[pos];
      const Block b{lines, pos};
      qsizetype step = 1;
      if (kBlockTags.contains(l) && cutOff(l)) r.incomplete = true;
      if (p.objects.size() >= std::size_t(kMaxObjects) && isObjectTag(l) && l != u"<SMALLTEXT>") {
        // Past the limit objects are stepped over unmade; the blocks after them still count.
        r.error = TooManyObjectsMessage();
        pos += objectStep(b, v);
        continue;
      }
      if (l == u"<IMAGE>") {
        p.objects.emplace_back(readBlock(b, imageFields(), v));
        step = objectStep(b, v);
      } else if (l == u"<TRANSIMAGE>") {
        p.objects.emplace_back(readBlock(b, transImageFields(), v));
        step = objectStep(b, v);
      } else if (l == u"<SHAPE>") {
        p.objects.emplace_back(readShape(b, v));
        step = objectStep(b, v);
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
        step = textStep(v) + continuation;
      } else if (l == u"<SMALLTEXT>") {
        step = 18;
      } else if (l == u"<ANIMATION>") {
        p.animation = readBlock(b, animationFields(), v);
        step = 6;
      } else if (l == u"<BACKGROUNDGRADIENT>") {
        p.backgroundGradient = readBlock(b, backgroundGradientFields(), v);
        step = 5;
      } else if (l == u"<BACKGROUNDSHAPE>") {
        p.backgroundShape = readBlock(b, backgroundShapeFields(), v);
        step = 3;
      } else if (l == u"<HTML CODE>") {
        p.htmlCode = readBlock(b, htmlCodeFields(), v);
        step = 8;
      }
      pos += step;
    }
  } catch (const EConvertError& e) {
    r.error = ExceptionText(e);
    // The value that stopped the reading may be one the cut left half-written.
    if (lastClosing.back() < pos) r.incomplete = true;
  }
  return r;
}

}  // namespace qvd
