// Text geometry of a logical font on TrueType outlines.
#include "objects/text/text_geometry.h"

#include <QFileInfo>
#include <QFont>
#include <QTransform>
#include <algorithm>
#include <cmath>

namespace {
std::uint16_t U16(const QByteArray& t, int at) {
  if (at + 2 > t.size()) return 0;
  return std::uint16_t((std::uint8_t(t[at]) << 8) | std::uint8_t(t[at + 1]));
}
std::int16_t S16(const QByteArray& t, int at) { return std::int16_t(U16(t, at)); }
int RoundUp(double v) { return int(std::floor(v + 0.5)); }
}  // namespace

QString DrawnText(const QString& text) {
  const auto isControl = [](QChar c) { return c.category() == QChar::Other_Control; };
  if (std::none_of(text.begin(), text.end(), isControl)) return text;
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') continue;  // CR LF: one space
    if (c == u'\r' || c == u'\n' || c == u'\t')
      out += u' ';
    else if (!isControl(c))
      out += c;
  }
  return out;
}

std::vector<char32_t> CodePoints(const QString& text) {
  std::vector<char32_t> out;
  out.reserve(std::size_t(text.size()));
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
      out.push_back(QChar::surrogateToUcs4(c, text[i + 1]));
      ++i;
    } else {
      out.push_back(c.unicode());
    }
  }
  return out;
}

TTextFont::TTextFont(const TLogFont& font) : log_(font) {
  const QString& face = font.faceName;
  if (face.contains('/') && QFileInfo(face).isFile())
    raw_ = QRawFont(face, 12.0, QFont::PreferNoHinting);
  if (!raw_.isValid()) {
    QFont f(face);
    f.setPixelSize(12);
    f.setWeight(font.weight >= 600 ? QFont::Bold : QFont::Normal);
    f.setItalic(font.italic);
    f.setStyleStrategy(QFont::ForceOutline);
    f.setHintingPreference(QFont::PreferNoHinting);
    raw_ = QRawFont::fromFont(f);
    if (!raw_.isValid()) {
      QFont fallback;
      fallback.setPixelSize(12);
      fallback.setWeight(f.weight());
      fallback.setItalic(font.italic);
      raw_ = QRawFont::fromFont(fallback);
    }
  }
  if (!raw_.isValid()) return;
  LoadTables();
}

void TTextFont::LoadTables() {
  const QByteArray head = raw_.fontTable("head");
  const QByteArray os2 = raw_.fontTable("OS/2");
  const QByteArray hhea = raw_.fontTable("hhea");
  const QByteArray post = raw_.fontTable("post");
  const QByteArray hmtx = raw_.fontTable("hmtx");
  unitsPerEm_ = U16(head, 18);
  if (unitsPerEm_ <= 0) unitsPerEm_ = int(std::lround(raw_.unitsPerEm()));
  if (unitsPerEm_ <= 0) unitsPerEm_ = 2048;
  int winAscent = U16(os2, 74), winDescent = U16(os2, 76);
  if (winAscent + winDescent == 0) {
    winAscent = S16(hhea, 4);
    winDescent = -S16(hhea, 6);
  }
  if (winAscent + winDescent <= 0) {
    winAscent = unitsPerEm_;
    winDescent = 0;
  }
  strikeSize_ = S16(os2, 26);
  strikePos_ = S16(os2, 28);
  underlinePos_ = S16(post, 8);
  underlineSize_ = S16(post, 10);
  const int longMetrics = U16(hhea, 34);
  for (int i = 0; i < longMetrics && 4 * i + 2 <= hmtx.size(); ++i)
    advanceUnits_.push_back(U16(hmtx, 4 * i));

  const int h = log_.height == 0 ? -12 : log_.height;
  if (h < 0) {
    ppem_ = -double(h);
    ascent_ = RoundUp(winAscent * ppem_ / unitsPerEm_);
    descent_ = RoundUp(winDescent * ppem_ / unitsPerEm_);
  } else {
    ppem_ = double(h) * unitsPerEm_ / (winAscent + winDescent);
    ascent_ = RoundUp(double(winAscent) * h / (winAscent + winDescent));
    descent_ = h - ascent_;
  }
  raw_.setPixelSize(ppem_ > 0 ? ppem_ : 1);
}

std::uint32_t TTextFont::GlyphOf(char32_t cp) const {
  if (!Valid()) return 0;
  const QString s = QString::fromUcs4(&cp, 1);
  const QList<quint32> g = raw_.glyphIndexesForString(s);
  return g.isEmpty() ? 0 : g.front();
}

int TTextFont::AdvanceOfGlyph(std::uint32_t glyph) const {
  if (advanceUnits_.empty()) {
    const QList<QPointF> a =
        raw_.advancesForGlyphIndexes(QList<quint32>{glyph}, QRawFont::UseDesignMetrics);
    return a.isEmpty() ? 0 : RoundUp(a.front().x());
  }
  const std::uint16_t units =
      glyph < advanceUnits_.size() ? advanceUnits_[glyph] : advanceUnits_.back();
  return RoundUp(units * ppem_ / unitsPerEm_);
}

const QPainterPath& TTextFont::GlyphPath(std::uint32_t glyph) const {
  // Loading an outline runs the font's hinting program, which costs more than the rest of a
  // small text's render; texts typed one letter at a time ask for the same glyphs again. A text
  // of very many different glyphs starts the store afresh rather than growing it without end.
  constexpr std::size_t kKeptGlyphs = 4096;
  if (const auto it = glyphPaths_.find(glyph); it != glyphPaths_.end()) return it->second;
  if (glyphPaths_.size() >= kKeptGlyphs) glyphPaths_.clear();
  return glyphPaths_.emplace(glyph, raw_.pathForGlyph(glyph)).first->second;
}

int TTextFont::CharWidth(char32_t cp) const {
  if (!Valid()) return 0;
  return AdvanceOfGlyph(GlyphOf(cp));
}

std::vector<int> TTextFont::Advances(const QString& text) const {
  std::vector<int> out;
  if (!Valid()) return out;
  const QList<quint32> glyphs = raw_.glyphIndexesForString(text);
  out.reserve(std::size_t(glyphs.size()));
  for (quint32 g : glyphs) out.push_back(AdvanceOfGlyph(g));
  return out;
}

QSize TTextFont::TextExtent(const QString& text, int charExtra) const {
  if (text.isEmpty() || !Valid()) return {0, 0};
  long long w = 0;
  for (int a : Advances(text)) w += a + charExtra;
  return {int(w), Height()};
}

QRect TTextFont::CalcTextRect(const QString& text, int charExtra, QPoint topLeft) const {
  if (text.isEmpty() || !Valid()) return QRect(topLeft, QSize(0, 0));
  int lines = 1, widest = 0;
  qsizetype start = 0;
  for (qsizetype i = 0; i <= text.size(); ++i) {
    const bool end = i == text.size();
    if (!end && text[i] != '\r' && text[i] != '\n') continue;
    widest = std::max(widest, TextExtent(text.mid(start, i - start), charExtra).width());
    if (end) break;
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
    ++lines;
  }
  return QRect(topLeft, QSize(widest, lines * Height()));
}

QPainterPath TTextFont::TextPath(const QString& text, QPointF ref, int charExtra, int escapement,
                                 bool centred) const {
  QPainterPath run;
  run.setFillRule(Qt::OddEvenFill);
  if (!Valid() || text.isEmpty()) return run;
  const QList<quint32> glyphs = raw_.glyphIndexesForString(text);
  double pen = 0;
  for (quint32 g : glyphs) {
    const QPainterPath& p = GlyphPath(g);
    if (!p.isEmpty()) run.addPath(p.translated(pen, ascent_));
    pen += AdvanceOfGlyph(g) + charExtra;
  }
  const double scale = ppem_ / unitsPerEm_;
  if (log_.underline) {
    const double top = ascent_ - RoundUp(underlinePos_ * scale);
    run.addRect(QRectF(0, top, pen, std::max(1, RoundUp(underlineSize_ * scale))));
  }
  if (log_.strikeOut) {
    const double top = ascent_ - RoundUp(strikePos_ * scale);
    run.addRect(QRectF(0, top, pen, std::max(1, RoundUp(strikeSize_ * scale))));
  }
  QTransform t;
  t.translate(ref.x(), ref.y());
  t.rotate(-escapement / 10.0);  // Qt turns clockwise on screen; escapement turns the other way
  if (centred) t.translate(-pen / 2.0, 0);
  QPainterPath out = t.map(run);
  out.setFillRule(Qt::OddEvenFill);
  return out;
}
