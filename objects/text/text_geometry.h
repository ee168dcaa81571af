// Text geometry of a logical font on TrueType outlines: win-metric cell heights, the text shaped
// into grapheme clusters in visual order (with glyphs from fallback fonts), integer advances with
// a character extra between clusters, outlines of runs with escapement, underline and strike-out.
#pragma once

#include <QFont>
#include <QPainterPath>
#include <QPoint>
#include <QRawFont>
#include <QSize>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

// A logical font as a renderer builds it.
struct TLogFont {
  QString faceName = "Arial";
  int height = 12;      // negative: em height; positive: cell height (pixels)
  int width = 0;        // unused: glyphs keep their proportions
  int escapement = 0;   // tenths of a degree, counter-clockwise
  int orientation = 0;  // kept with the escapement
  int weight = 700;
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
  std::uint8_t charSet = 134;
  std::uint8_t outPrecision = 0;
  std::uint8_t clipPrecision = 0;
  std::uint8_t quality = 0;
  std::uint8_t pitchAndFamily = 0;
  bool operator==(const TLogFont&) const = default;
};

// The text as it is drawn: each line break (CR LF, CR or LF) and each tab becomes a space and the
// other control characters are left out, since fonts have no glyph for them. A text without
// control characters comes back as it is.
QString DrawnText(const QString& text);

// The code points of a text, surrogate pairs joined (a lone surrogate stands for itself).
std::vector<char32_t> CodePoints(const QString& text);

// A text as it is drawn in one font: its grapheme clusters from left to right, each with the
// glyphs that draw it. Letters joined into one glyph (a ligature) make one cluster.
struct TShapedText {
  struct TGlyph {
    std::uint32_t index = 0;
    std::uint32_t face = 0;  // 0 the chosen font, others the fallback fonts of its letters
    double x = 0, y = 0;     // from the cluster's pen position on the baseline
  };
  struct TCluster {
    int from = 0, length = 0;  // its characters in the text
    int advance = 0;
    // The character extra follows it: not between two letters that join, nor after a cluster
    // that takes no room.
    bool spaced = true;
    std::uint32_t glyph = 0, glyphs = 0;  // its glyphs in `glyphs`
  };
  std::vector<TCluster> clusters;
  std::vector<TGlyph> glyphs;
  // The letters no installed font has a glyph for (drawn as the chosen font's missing-glyph
  // box), each once, in the order of the text.
  QStringList missing;
};

// Glyph metrics and outlines for one logical font. A face name that is a path to a font file
// loads that file; otherwise the installed family of that name is used, with the system's
// fallback when it is missing. Texts are shaped by Qt's text layout, which orders them by the
// bidirectional algorithm and takes the letters the font lacks from other installed fonts; a
// left-to-right text of simple letters that the font has every one of is laid out from the
// font's own tables, which gives the same glyphs and places. Shaped texts and glyph outlines are
// kept once made, so one font is used by one thread at a time (as the renderer's store that
// holds it is).
class TTextFont {
 public:
  TTextFont() = default;
  explicit TTextFont(const TLogFont& font);

  bool Valid() const { return raw_.isValid(); }
  const QRawFont& Raw() const { return raw_; }
  const TLogFont& LogFont() const { return log_; }
  double EmSize() const { return ppem_; }
  int Ascent() const { return ascent_; }
  int Descent() const { return descent_; }
  int Height() const { return ascent_ + descent_; }

  // The text shaped, kept for the next few calls with the same text.
  std::shared_ptr<const TShapedText> Shape(const QString& text) const;
  // The text shaped by Qt's layout, whatever its letters.
  TShapedText ShapeByLayout(const QString& text) const;

  // Advance of each cluster of `text`, left to right.
  std::vector<int> Advances(const QString& text) const;
  // Text extent: the sum of the advances plus `charExtra` after every spaced cluster, by the
  // cell height; an empty text has height 0.
  QSize TextExtent(const QString& text, int charExtra) const;
  // The rectangle a formatted-text calculation gives from `topLeft`: lines split at CR, LF or
  // CR LF, width of the widest line, one cell height per line; empty text gives an empty
  // rectangle at `topLeft`.
  QRect CalcTextRect(const QString& text, int charExtra, QPoint topLeft) const;

  // Outline of `text` written with its cell's top-left corner at `ref` (or, with `centred`,
  // the top centre of the run), turned counter-clockwise by `escapement` tenths of a degree
  // around `ref`, underline and strike-out added.
  QPainterPath TextPath(const QString& text, QPointF ref, int charExtra, int escapement,
                        bool centred = false) const;
  // The same for `count` clusters of a shaped text from cluster `first`.
  QPainterPath ClustersPath(const TShapedText& shaped, std::size_t first, std::size_t count,
                            QPointF ref, int charExtra, int escapement, bool centred) const;

 private:
  struct TFace {
    QString family, style;  // as the layout names the font
    int weight = 0;
    QFont::Style slant = QFont::StyleNormal;
    QRawFont raw;  // at the font's size
    // Outlines loaded (and hinted) once.
    std::unordered_map<std::uint32_t, QPainterPath> paths;
  };
  void LoadTables();
  void MakeLayoutFont(bool fromFile);
  std::uint32_t FaceOf(const QRawFont& font) const;
  bool Simple(const QString& text, std::vector<std::uint32_t>& glyphs) const;
  int AdvanceOfGlyph(std::uint32_t glyph) const;
  // The glyph's outline at the font's size, loaded once.
  const QPainterPath& GlyphPath(std::uint32_t face, std::uint32_t glyph) const;

  TLogFont log_;
  QRawFont raw_;
  QFont layoutFont_;  // shapes texts at the chosen font's units per em
  double ppem_ = 0;
  int ascent_ = 0;
  int descent_ = 0;
  int unitsPerEm_ = 2048;
  std::vector<std::uint16_t> advanceUnits_;  // per long metric of the horizontal metrics table
  int underlinePos_ = 0, underlineSize_ = 0, strikePos_ = 0, strikeSize_ = 0;  // font units
  mutable std::vector<TFace> faces_;                              // [0] the chosen font
  mutable std::vector<std::pair<QRawFont, std::uint32_t>> seen_;  // layout fonts met, by face
  mutable std::vector<std::pair<QString, std::shared_ptr<const TShapedText>>> shaped_;
};
