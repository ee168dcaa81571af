// Text geometry of a logical font on TrueType outlines: win-metric cell heights, integer
// advances with a character extra after every character, outlines of runs with escapement,
// underline and strike-out as rectangles.
#pragma once

#include <QPainterPath>
#include <QPoint>
#include <QRawFont>
#include <QSize>
#include <QString>
#include <cstdint>
#include <unordered_map>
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

// Glyph metrics and outlines for one logical font. A face name that is a path to a font file
// loads that file; otherwise the installed family of that name is used, with the system's
// fallback when it is missing. Glyph outlines are kept once loaded, so one font is used by one
// thread at a time (as the renderer's store that holds it is).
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

  // The integer advance of one code point (0 for an invalid font).
  int CharWidth(char32_t cp) const;
  // Advance of each code point of `text`.
  std::vector<int> Advances(const QString& text) const;
  // Text extent: the sum of the advances plus `charExtra` after every character, by the cell
  // height; an empty text has height 0.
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

 private:
  void LoadTables();
  std::uint32_t GlyphOf(char32_t cp) const;
  int AdvanceOfGlyph(std::uint32_t glyph) const;
  // The glyph's outline at the font's size, loaded (and hinted) once.
  const QPainterPath& GlyphPath(std::uint32_t glyph) const;

  TLogFont log_;
  QRawFont raw_;
  double ppem_ = 0;
  int ascent_ = 0;
  int descent_ = 0;
  int unitsPerEm_ = 2048;
  std::vector<std::uint16_t> advanceUnits_;  // per long metric of the horizontal metrics table
  int underlinePos_ = 0, underlineSize_ = 0, strikePos_ = 0, strikeSize_ = 0;  // font units
  mutable std::unordered_map<std::uint32_t, QPainterPath> glyphPaths_;
};
