// Text geometry of a logical font on TrueType outlines.
#include "objects/text/text_geometry.h"

#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QTransform>
#include <algorithm>
#include <cmath>

namespace {
// Big-endian, as TrueType tables are stored: bytes 8 and 0 give 2048. A read past the end gives 0,
// so a table the font lacks reads as zeros, which LoadTables takes as the sign to use its
// fallbacks.
std::uint16_t U16(const QByteArray& t, int at) {
  if (at + 2 > t.size()) return 0;
  return std::uint16_t((std::uint8_t(t[at]) << 8) | std::uint8_t(t[at + 1]));
}
std::int16_t S16(const QByteArray& t, int at) { return std::int16_t(U16(t, at)); }
// Halves go up for negative values too: 2.5 gives 3 and -2.5 gives -2, where std::lround would
// give -3.
int RoundUp(double v) { return int(std::floor(v + 0.5)); }

// Letters the layout gives a glyph each from the font's character map, at the font's advance,
// left to right: Latin, Greek, Cyrillic and the common signs, without marks, format characters
// or right-to-left signs.
bool SimpleLetter(char32_t cp) {
  switch (QChar::script(cp)) {
    case QChar::Script_Latin:
    case QChar::Script_Greek:
    case QChar::Script_Cyrillic:
    case QChar::Script_Common:
      break;
    default:
      return false;
  }
  switch (QChar::category(cp)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
      return false;
    default:
      break;
  }
  switch (QChar::direction(cp)) {
    case QChar::DirL:
    case QChar::DirEN:
    case QChar::DirES:
    case QChar::DirET:
    case QChar::DirCS:
    case QChar::DirWS:
    case QChar::DirON:
      return true;
    default:
      return false;
  }
}

// Whether a cluster's letters join the next cluster's (`forward`: the last one that is not
// transparent joins forwards) or the previous one's (its first joins backwards).
bool Joins(const QString& text, int from, int to, bool forward) {
  const std::vector<char32_t> cps = CodePoints(text.mid(from, to - from));
  for (std::size_t k = 0; k < cps.size(); ++k) {
    // Forwards the search starts at the last letter, backwards at the first, and steps over
    // transparent marks. Arabic beh joins on both sides but alef only to the letter before it, so
    // beh then alef join, while alef then beh do not.
    switch (QChar::joiningType(cps[forward ? cps.size() - 1 - k : k])) {
      case QChar::Joining_Transparent:
        continue;
      case QChar::Joining_Dual:
      case QChar::Joining_Causing:
        return true;
      case QChar::Joining_Left:
        return forward;
      case QChar::Joining_Right:
        return !forward;
      default:
        return false;
    }
  }
  // Reached by an empty cluster or one of transparent marks alone, which joins nothing.
  return false;
}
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

// A surrogate pair gives one entry, so the result can be shorter than the text. Simple compares
// its length with the number of glyphs.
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

// Finds the font in three steps, each used when the one before gives no valid font: the file, the
// family, the default font. The size of 12 only serves to open it; LoadTables sets the real one
// from the font's tables. Afterwards Shape turns a text into clusters and glyphs, and the extents
// and outlines are both built from these, so that measuring and drawing agree.
TTextFont::TTextFont(const TLogFont& font) : log_(font) {
  const QString& face = font.faceName;
  bool fromFile = false;
  // Only a name with a slash is tried as a file; a bare file name is looked up as a family.
  if (face.contains('/') && QFileInfo(face).isFile()) {
    raw_ = QRawFont(face, 12.0, QFont::PreferNoHinting);
    fromFile = raw_.isValid();
  }
  if (!raw_.isValid()) {
    QFont f(face);
    f.setPixelSize(12);
    // Two weights are asked for, split at 600: 500 gives normal and 700 bold.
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
  // Without a font the metrics stay 0 and faces_ empty, so the public methods test Valid() before
  // they touch a glyph.
  if (!raw_.isValid()) return;
  LoadTables();
  MakeLayoutFont(fromFile);
  // Stored after LoadTables, as this copy has to be at the final size. Being the first entry, it
  // gives the chosen font face 0, the number Shape writes for simple texts.
  faces_.push_back({raw_.familyName(), raw_.styleName(), raw_.weight(), raw_.style(), raw_, {}});
}

void TTextFont::MakeLayoutFont(bool fromFile) {
  QFont f;
  if (fromFile) {
    // The file's own family and style, so that the layout shapes with that very file.
    const QString family = raw_.familyName();
    // Registered only when the family or style is not known yet, so further fonts made from the
    // same file do not add it again.
    if (!QFontDatabase::hasFamily(family) ||
        !QFontDatabase::styles(family).contains(raw_.styleName()))
      QFontDatabase::addApplicationFont(log_.faceName);
    f = QFont(family);
    f.setWeight(QFont::Weight(raw_.weight()));
    f.setStyle(raw_.style());
  } else {
    f = QFont(log_.faceName);
    f.setWeight(log_.weight >= 600 ? QFont::Bold : QFont::Normal);
    f.setItalic(log_.italic);
  }
  f.setStyleStrategy(QFont::ForceOutline);
  f.setHintingPreference(QFont::PreferNoHinting);
  // Simple texts are placed by plain advances; kerning here would make the two ways of shaping
  // disagree.
  f.setKerning(false);
  // The text has a character extra between its letters: Qt leaves out the optional ligatures of
  // letter-spaced text, and a spacing of 100 % moves nothing.
  f.setLetterSpacing(QFont::PercentageSpacing, 100);
  layoutFont_ = f;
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
  // The cell height comes from the OS/2 win metrics. When both are 0 the hhea values stand in,
  // whose descent is negative below the baseline and so changes its sign.
  int winAscent = U16(os2, 74), winDescent = U16(os2, 76);
  if (winAscent + winDescent == 0) {
    winAscent = S16(hhea, 4);
    winDescent = -S16(hhea, 6);
  }
  // Keeps the sum above 0, since a positive height is divided by it below.
  if (winAscent + winDescent <= 0) {
    winAscent = unitsPerEm_;
    winDescent = 0;
  }
  strikeSize_ = S16(os2, 26);
  strikePos_ = S16(os2, 28);
  underlinePos_ = S16(post, 8);
  underlineSize_ = S16(post, 10);
  const int longMetrics = U16(hhea, 34);
  // Each long metric takes four bytes and starts with the advance. The size test ends the loop
  // early when the table is shorter than hhea says.
  for (int i = 0; i < longMetrics && 4 * i + 2 <= hmtx.size(); ++i)
    advanceUnits_.push_back(U16(hmtx, 4 * i));

  const int h = log_.height == 0 ? -12 : log_.height;
  // A negative height sets the em, a positive one the whole cell. Take 2048 units per em, win
  // ascent 1854 and descent 434. Height -20 gives an em of 20, ascent 18 and descent 4, a cell of
  // 22. Height 20 gives an em of about 17.9, ascent 16 and descent 4.
  if (h < 0) {
    ppem_ = -double(h);
    ascent_ = RoundUp(winAscent * ppem_ / unitsPerEm_);
    descent_ = RoundUp(winDescent * ppem_ / unitsPerEm_);
  } else {
    ppem_ = double(h) * unitsPerEm_ / (winAscent + winDescent);
    ascent_ = RoundUp(double(winAscent) * h / (winAscent + winDescent));
    // The remainder rather than a rounding of its own, so that ascent and descent add up to
    // exactly the height asked for.
    descent_ = h - ascent_;
  }
  raw_.setPixelSize(ppem_ > 0 ? ppem_ : 1);
}

int TTextFont::AdvanceOfGlyph(std::uint32_t glyph) const {
  if (advanceUnits_.empty()) {
    const QList<QPointF> a =
        raw_.advancesForGlyphIndexes(QList<quint32>{glyph}, QRawFont::UseDesignMetrics);
    return a.isEmpty() ? 0 : RoundUp(a.front().x());
  }
  // Glyphs after the last long metric share its advance, as the table format has it for the equal
  // widths at its end.
  const std::uint16_t units =
      glyph < advanceUnits_.size() ? advanceUnits_[glyph] : advanceUnits_.back();
  // Rounded for each glyph, so a text's width is a sum of whole pixels: 1139 units of 2048 at an
  // em of 20 are 11.12 and count as 11.
  return RoundUp(units * ppem_ / unitsPerEm_);
}

const QPainterPath& TTextFont::GlyphPath(std::uint32_t face, std::uint32_t glyph) const {
  // Loading an outline runs the font's hinting program, which costs more than the rest of a
  // small text's render; texts typed one letter at a time ask for the same glyphs again. A text
  // of very many different glyphs starts the store afresh rather than growing it without end.
  constexpr std::size_t kKeptGlyphs = 4096;
  // The returned reference lasts until a later call empties this face's store, so use it before
  // asking for another glyph.
  TFace& f = faces_[face];
  if (const auto it = f.paths.find(glyph); it != f.paths.end()) return it->second;
  if (f.paths.size() >= kKeptGlyphs) f.paths.clear();
  return f.paths.emplace(glyph, f.raw.pathForGlyph(glyph)).first->second;
}

std::uint32_t TTextFont::FaceOf(const QRawFont& font) const {
  // Shortcut for layout fonts met lately, which saves comparing names for each run.
  for (const auto& [known, face] : seen_)
    if (known == font) return face;
  // The layout's fonts are at its own size: they are told apart by name and style.
  const QString family = font.familyName(), style = font.styleName();
  const int weight = font.weight();
  const QFont::Style slant = font.style();
  std::uint32_t face = 0;
  while (face < faces_.size() && !(faces_[face].family == family && faces_[face].style == style &&
                                   faces_[face].weight == weight && faces_[face].slant == slant))
    ++face;
  if (face == faces_.size()) {
    QRawFont raw = font;
    // Fallback outlines must come at the text's size, not at the larger or smaller one the layout
    // used.
    raw.setPixelSize(ppem_ > 0 ? ppem_ : 1);
    // Faces are only ever added, so the face numbers inside kept shaped texts stay valid.
    faces_.push_back({family, style, weight, slant, raw, {}});
  }
  constexpr std::size_t kKeptFonts = 16;
  // Forgetting the oldest loses only the shortcut; the search by name finds its face again.
  if (seen_.size() >= kKeptFonts) seen_.erase(seen_.begin());
  seen_.emplace_back(font, face);
  return face;
}

bool TTextFont::Simple(const QString& text, std::vector<std::uint32_t>& glyphs) const {
  const std::vector<char32_t> cps = CodePoints(text);
  if (!std::all_of(cps.begin(), cps.end(), SimpleLetter)) return false;
  const QList<quint32> g = raw_.glyphIndexesForString(text);
  // One glyph for each code point is what lets Shape pair them by position.
  if (std::size_t(g.size()) != cps.size()) return false;
  glyphs.assign(g.begin(), g.end());
  // Glyph 0 is the missing-glyph box, so such a letter needs the layout to look for a fallback
  // font. Glyphs without an advance go there too, as the simple way marks every cluster as spaced.
  return std::all_of(glyphs.begin(), glyphs.end(),
                     [this](std::uint32_t i) { return i != 0 && AdvanceOfGlyph(i) != 0; });
}

std::shared_ptr<const TShapedText> TTextFont::Shape(const QString& text) const {
  for (auto it = shaped_.begin(); it != shaped_.end(); ++it)
    if (it->first == text) {
      // Moves the text found to the end, so the front is the one unused longest: with A, B, C, D
      // kept, a hit on B leaves A, C, D, B.
      std::rotate(it, it + 1, shaped_.end());
      return shaped_.back().second;
    }
  auto shaped = std::make_shared<TShapedText>();
  std::vector<std::uint32_t> glyphs;
  if (Valid() && Simple(text, glyphs)) {
    int at = 0;
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
      // Positions count UTF-16 units while glyphs count code points, so a surrogate pair moves on
      // by 2.
      const int length = text[at].isHighSurrogate() && at + 1 < text.size() ? 2 : 1;
      shaped->clusters.push_back(
          {at, length, AdvanceOfGlyph(glyphs[i]), true, std::uint32_t(i), 1});
      shaped->glyphs.push_back({glyphs[i], 0, 0, 0});
      at += length;
    }
  } else {
    *shaped = ShapeByLayout(text);
  }
  // The measurement and every pass of a render ask for the same text.
  constexpr std::size_t kKeptTexts = 4;
  // A caller still holding the dropped text keeps it alive through its shared pointer.
  if (shaped_.size() >= kKeptTexts) shaped_.erase(shaped_.begin());
  shaped_.emplace_back(text, shaped);
  return shaped;
}

// Lays the text out as one line at a reference size, collects glyphs and extent for each grapheme,
// merges ligatures, sorts the clusters from left to right and scales them to the font's size. The
// order of the steps counts: merging and the list of missing letters need the text's order, the
// joining test the visual one.
TShapedText TTextFont::ShapeByLayout(const QString& text) const {
  TShapedText out;
  // The empty text leaves here, before its length is divided by.
  if (!Valid() || text.isEmpty()) return out;
  // Laid out at the font's units per em, the chosen font's advances are whole; Qt counts in
  // 1/64 pixels in 32 bits, so a very long text is laid out smaller.
  const int ref = int(std::clamp<qsizetype>((qsizetype(1) << 22) / text.size(), 16, unitsPerEm_));
  QFont font = layoutFont_;
  font.setPixelSize(ref);
  QTextLayout layout(text, font);
  // The direction of the text comes from its first strong letter, as in the text box.
  QTextOption option(Qt::AlignLeft | Qt::AlignAbsolute);
  option.setTextDirection(Qt::LayoutDirectionAuto);
  option.setWrapMode(QTextOption::NoWrap);
  layout.setTextOption(option);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  // Wrapping is off, so the width of 0 does not break the text.
  if (line.isValid()) line.setLineWidth(0);
  layout.endLayout();
  if (!line.isValid()) return out;
  const double baseline = line.y() + line.ascent();

  // Each grapheme cluster with its glyphs and the stretch of the line it covers (its glyph
  // runs' boxes, which are the advances of its glyphs).
  struct TUnit {
    int from = 0, to = 0;
    double left = 0, right = 0;
    std::vector<TShapedText::TGlyph> glyphs;  // at the layout's places
  };
  const auto unitOf = [&](int from, int to) {
    TUnit u{from, to, 0, 0, {}};
    bool first = true;
    for (const QGlyphRun& run : line.glyphRuns(from, to - from)) {
      const std::uint32_t face = FaceOf(run.rawFont());
      const QList<quint32> indexes = run.glyphIndexes();
      const QList<QPointF> places = run.positions();
      for (qsizetype i = 0; i < indexes.size() && i < places.size(); ++i)
        u.glyphs.push_back({indexes[i], face, places[i].x(), places[i].y()});
      const QRectF box = run.boundingRect();
      // The first box sets both edges; comparing it with the initial 0 would stretch a cluster in
      // the middle of the line back to its start.
      u.left = first ? box.left() : std::min(u.left, box.left());
      u.right = first ? box.right() : std::max(u.right, box.right());
      first = false;
    }
    return u;
  };
  const auto same = [](const TShapedText::TGlyph& x, const TShapedText::TGlyph& y) {
    // Exact comparison is enough, since a glyph reported for two graphemes of one layout comes
    // with the same position both times.
    return x.index == y.index && x.face == y.face && x.x == y.x && x.y == y.y;
  };
  std::vector<TUnit> units;
  QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
  int from = 0;
  // At the end of the text the finder returns -1, which ends the loop.
  for (qsizetype to = graphemes.toNextBoundary(); to > from; to = graphemes.toNextBoundary()) {
    TUnit u = unitOf(from, int(to));
    from = int(to);
    if (u.glyphs.empty()) continue;  // drawn by nothing and taking no room (a soft hyphen)
    // Letters drawn by one glyph together (a ligature) are one cluster; the layout gives the
    // stretch of the whole of it only when asked for all its letters.
    TUnit* last = units.empty() ? nullptr : &units.back();
    // Only direct neighbours in the text can merge; a skipped grapheme in between leaves a gap
    // that keeps them apart.
    if (last && last->to == u.from &&
        std::any_of(u.glyphs.begin(), u.glyphs.end(), [&](const auto& g) {
          return std::any_of(last->glyphs.begin(), last->glyphs.end(),
                             [&](const auto& h) { return same(g, h); });
        }))
      *last = unitOf(last->from, u.to);
    else
      units.push_back(std::move(u));
  }
  // Done before the sort, while the units still follow the text.
  for (const TUnit& u : units)
    if (std::any_of(u.glyphs.begin(), u.glyphs.end(), [](const auto& g) { return g.index == 0; })) {
      const QString letter = text.mid(u.from, u.to - u.from);
      if (!out.missing.contains(letter)) out.missing.push_back(letter);
    }

  // Where two clusters start at the same place, the narrower goes first, so one without width
  // comes before the letter drawn there. Complete ties keep the text's order.
  std::stable_sort(units.begin(), units.end(), [](const TUnit& x, const TUnit& y) {
    return x.left != y.left ? x.left < y.left : x.right < y.right;
  });
  const double scale = ppem_ / ref;
  for (std::size_t i = 0; i < units.size(); ++i) {
    const TUnit& u = units[i];
    TShapedText::TCluster c{u.from,
                            u.to - u.from,
                            RoundUp((u.right - u.left) * ppem_ / ref),
                            true,
                            std::uint32_t(out.glyphs.size()),
                            std::uint32_t(u.glyphs.size())};
    bool joined = false;
    if (i + 1 < units.size()) {
      const TUnit& next = units[i + 1];
      // The neighbour on the right follows in the text in a left-to-right run and precedes it in a
      // right-to-left one. The test for joining forwards has to go to whichever comes first in the
      // text.
      if (u.to == next.from)
        joined = Joins(text, u.from, u.to, true) && Joins(text, next.from, next.to, false);
      else if (next.to == u.from)
        joined = Joins(text, next.from, next.to, true) && Joins(text, u.from, u.to, false);
    }
    // The last cluster on the right has no neighbour to join, so it is spaced whenever it has an
    // advance.
    c.spaced = c.advance != 0 && !joined;
    out.clusters.push_back(c);
    for (const auto& g : u.glyphs)
      out.glyphs.push_back({g.index, g.face, (g.x - u.left) * scale, (g.y - baseline) * scale});
  }
  return out;
}

std::vector<int> TTextFont::Advances(const QString& text) const {
  std::vector<int> out;
  if (!Valid()) return out;
  const std::shared_ptr<const TShapedText> shaped = Shape(text);
  out.reserve(shaped->clusters.size());
  for (const auto& c : shaped->clusters) out.push_back(c.advance);
  return out;
}

QSize TTextFont::TextExtent(const QString& text, int charExtra) const {
  if (text.isEmpty() || !Valid()) return {0, 0};
  long long w = 0;
  // The extra also follows the last cluster: three of 10 pixels with an extra of 2 measure 36.
  for (const auto& c : Shape(text)->clusters) w += c.advance + (c.spaced ? charExtra : 0);
  return {int(w), Height()};
}

QRect TTextFont::CalcTextRect(const QString& text, int charExtra, QPoint topLeft) const {
  if (text.isEmpty() || !Valid()) return QRect(topLeft, QSize(0, 0));
  int lines = 1, widest = 0;
  qsizetype start = 0;
  // Runs one step past the last character to close the final line. A text ending in a line break
  // therefore counts an empty line after it: "a" and LF make two lines.
  for (qsizetype i = 0; i <= text.size(); ++i) {
    const bool end = i == text.size();
    if (!end && text[i] != '\r' && text[i] != '\n') continue;
    widest = std::max(widest, TextExtent(text.mid(start, i - start), charExtra).width());
    if (end) break;
    // Steps over the LF of a CR LF, which would otherwise count as a second break.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
    ++lines;
  }
  return QRect(topLeft, QSize(widest, lines * Height()));
}

QPainterPath TTextFont::TextPath(const QString& text, QPointF ref, int charExtra, int escapement,
                                 bool centred) const {
  if (!Valid() || text.isEmpty()) {
    QPainterPath none;
    none.setFillRule(Qt::OddEvenFill);
    return none;
  }
  const std::shared_ptr<const TShapedText> shaped = Shape(text);
  // The clusters are already in visual order, so the whole run is drawn from left to right
  // whatever the script.
  return ClustersPath(*shaped, 0, shaped->clusters.size(), ref, charExtra, escapement, centred);
}

// Builds the run flat, with its cell's top-left corner at the origin, and places it with one
// transform at the end. Underline and strike-out are added before that, so they turn with the
// letters.
QPainterPath TTextFont::ClustersPath(const TShapedText& shaped, std::size_t first,
                                     std::size_t count, QPointF ref, int charExtra, int escapement,
                                     bool centred) const {
  QPainterPath run;
  // Under odd-even filling, the area where a line crosses a letter comes out empty.
  run.setFillRule(Qt::OddEvenFill);
  // A count that reaches past the last cluster is cut to what there is.
  const std::size_t end = std::min(shaped.clusters.size(), first + count);
  if (!Valid() || first >= end) return run;
  // Counting first lets the path reserve its room once; it also loads the outlines, which the
  // second pass then normally finds in the store.
  int elements = 0;
  for (std::size_t k = first; k < end; ++k)
    for (std::uint32_t i = shaped.clusters[k].glyph;
         i < shaped.clusters[k].glyph + shaped.clusters[k].glyphs; ++i)
      elements += GlyphPath(shaped.glyphs[i].face, shaped.glyphs[i].index).elementCount();
  run.reserve(elements + 10);  // and an underline and a strike-out
  double pen = 0;
  for (std::size_t k = first; k < end; ++k) {
    const TShapedText::TCluster& c = shaped.clusters[k];
    for (std::uint32_t i = c.glyph; i < c.glyph + c.glyphs; ++i) {
      const TShapedText::TGlyph& g = shaped.glyphs[i];
      const QPainterPath& p = GlyphPath(g.face, g.index);
      // Glyph places are relative to the baseline, which lies ascent_ below the top of the cell.
      if (!p.isEmpty()) run.addPath(p.translated(pen + g.x, ascent_ + g.y));
    }
    // The same sum as in TextExtent, so the outline advances by exactly the measured width.
    pen += c.advance + (c.spaced ? charExtra : 0);
  }
  const double scale = ppem_ / unitsPerEm_;
  if (log_.underline) {
    // Font units count upwards and the screen downwards, hence the subtraction: ascent 18 and a
    // position of -2 pixels put the line's top at 20. A thickness that rounds to 0 is still drawn
    // 1 pixel high.
    const double top = ascent_ - RoundUp(underlinePos_ * scale);
    run.addRect(QRectF(0, top, pen, std::max(1, RoundUp(underlineSize_ * scale))));
  }
  if (log_.strikeOut) {
    const double top = ascent_ - RoundUp(strikePos_ * scale);
    run.addRect(QRectF(0, top, pen, std::max(1, RoundUp(strikeSize_ * scale))));
  }
  QTransform t;
  // The calls act on a point in reverse order: the run moves left by half its width, turns around
  // the origin and then goes to ref. A centred run thus turns around its top centre; centring
  // before the turn in this list would shift it along the screen's axis instead.
  t.translate(ref.x(), ref.y());
  t.rotate(-escapement / 10.0);  // Qt turns clockwise on screen; escapement turns the other way
  if (centred) t.translate(-pen / 2.0, 0);
  QPainterPath out = t.map(run);
  out.setFillRule(Qt::OddEvenFill);
  return out;
}
