// TTryeType: the text object's renderer. Draws the text as TrueType outlines at a supersampling
// factor, reduces and blurs it into a text image and a shadow image (premultiplied alpha), and
// blends both onto a target.
#pragma once

#include <QImage>
#include <QPainterPath>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "objects/raster/raster.h"
#include "objects/raster/scan_fill.h"
#include "objects/text/text_geometry.h"
#include "objects/text/text_render_cache.h"
#include "platform/font.h"

// A rectangle by its four edges (right and bottom exclusive).
struct TEdgeRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  int Width() const { return raster::CheckedSub(Right, Left); }
  int Height() const { return raster::CheckedSub(Bottom, Top); }
  TEdgeRect Offset(int dx, int dy) const;
  TEdgeRect Inflate(int dx, int dy) const;
  bool operator==(const TEdgeRect&) const = default;
};

class TTryeType {
 public:
  enum FillMode : std::uint8_t { fmVertical = 0, fmHorizontal, fmTriangles, fmTexture, fmSolid };
  enum ShadowStyle : std::uint8_t { shNone = 0, shDiffuse, shSharp, shGlow };
  enum Site : std::uint8_t { siFlying = 0, siLowered, siRaised };

  // ---- settings handed over by the text object (colours 0x00BBGGRR)
  bool TransparentBackground = true;
  std::uint32_t FrontColor = 0xFF0000;
  std::uint32_t GradientTopLeft = 0x0A0A0A, GradientBottomLeft = 0xFFFF00,
                GradientBottomRight = 0xFFFFFF, GradientTopRight = 0xFFFF00;
  std::uint8_t Fill = fmSolid;
  std::uint32_t BorderColor = 0x190019;
  int BorderHeight = 0;
  double EffectColor = 0;
  double Altitude = 0;
  bool AntiAliasing = true;
  int CharacterMargin = 0;
  std::uint8_t ShadowAlpha = 250;
  int ViewDirection = 0;
  std::uint8_t Alpha = 0;
  std::uint8_t Shadow = shDiffuse;
  std::uint8_t ShadowSite = siFlying;
  int Rotation = 0;  // tenths of a degree
  bool Circle = false;
  double CircleBeginAngle = 35.0;
  int CircleRadius = 200;
  bool TextureStretch = true;
  std::uint32_t ShadowColor = 0x191919;
  bool Edge3D = true;
  const TFont* Font = nullptr;
  // Off, every pass is painted with QPainter, the reference the own rasteriser reproduces.
  bool OwnRasteriser = true;

  // Shares what renders keep (outlines, samples, fonts, finished images) with other
  // renderers; null gives the renderer a store of its own again.
  void SetCache(std::shared_ptr<TTextRenderCache> cache);

  void SetText(const QString& text);
  const QString& Text() const { return text_; }
  // An empty image means no texture.
  void SetTexture(const QImage& texture);

  // ---- computed state
  TLogFont LogFont;
  int GlowWidth = 1;
  int Factor = 16;
  std::uint8_t BlurSize = 4;
  int TextHeight = 0;
  TEdgeRect Bounds, TextImageRect, TextRect, ShadowImageRect, ShadowTextRect;
  QPoint TextOrigin, ShadowOrigin;

  void TakeFont();
  // Measures the text and lays out every rectangle; returns the bounds.
  TEdgeRect Measure(bool keepBounds);
  void LayOut(bool keepBounds);
  void RotateBounds();
  // Renders the shadow image (unless no shadow) and the text image; with the settings of the
  // last render unchanged, the images stay as they are.
  void Render();
  // Blends the shadow and the text image onto `target` (premultiplied 32-bit), with the
  // renderer's (0, 0) at `origin`.
  void Draw(QImage& target, QPoint origin = {});
  // What Draw blends onto a transparent image of `area` (renderer coordinates), kept while the
  // images, their places and the alphas stay as they are: repainting an unchanged text is then
  // one image drawn. Null when the image cannot be had.
  QImage Composed(const QRect& area);

  const raster::TWorkImage& TextImage() const { return shown_ ? shown_->text : textImage_; }
  const raster::TWorkImage& ShadowImage() const { return shown_ ? shown_->shadow : shadowImage_; }
  // The letters of the text that no installed font can draw, as of the last measurement.
  const QStringList& MissingLetters() const { return missing_; }
  // Bytes of the largest work image of the last render.
  std::int64_t PeakWorkBytes() const { return peakWorkBytes_; }

  // The character extra of the border style: margin + 1 for the 3D edge, margin + half the
  // border + 1 for the outline.
  int CharacterExtra() const;
  // Offsets of the 3D edge copies, far to near, repeated offsets left out.
  static std::vector<QPoint> EdgeOffsets(int viewDirection, int n);
  // Blur size for a text height and shadow style.
  static int BlurSizeFor(int textHeight, std::uint8_t shadow);

  // Cluster placements of text on a circle, left to right as the text reads on a line: the
  // point and escapement of each drawn cluster (stops after one full turn).
  struct TCirclePlacement {
    std::size_t cluster;  // in the text shaped by the font
    QPoint at;
    int escapement;
  };
  std::vector<TCirclePlacement> CircleLayout(int x, int y, int radius, double beginAngle,
                                             int textHeight, const TTextFont& font) const;

 private:
  const TTextFont& PassFont(int factor);
  QPainterPath OutputPath(const TTextFont& font, QPoint at, int factor) const;
  QPainterPath MakeOutputPath(const TTextFont& font, QPoint at, int factor, int extra) const;
  // The outline of the letters the chosen font lacks, drawn from fallback fonts, as they stand
  // in OutputPath; empty when the font has every letter.
  QPainterPath FallbackPath(const TTextFont& font, QPoint at, int factor);
  // Widens the text and shadow image rectangles where the passes' ink of fallback letters
  // reaches beyond them: those stand taller or lower than the chosen font's cell.
  void HoldInk();
  // Every setting a render reads, for the cache of finished renders.
  TTextRenderCache::TResultKey ResultKey() const;
  void RenderPasses();
  void RenderText(int factor);
  void RenderShadow(int factor);
  void DrawBorder(QPainter& p, const TTextFont& font, QPoint at, int factor);
  void FillText(QPainter& p, const raster::TWorkImage& work, const TTextFont& font, QPoint at,
                const TEdgeRect& r, int factor);
  // A supersampled work image, kept between renders of the same size, and the part of it (in
  // memory rows) that may still hold pixels; everything else is zero. A finished pass leaves it
  // all zero, as the reduction clears what it reads.
  struct TWork {
    raster::TWorkImage image;
    TEdgeRect dirty;
    // A pass in one colour needs only a byte a pixel: 0 empty, else drawn on (bottom-up too).
    std::vector<std::uint8_t> coverage;
    int coverageWidth = 0, coverageHeight = 0;
    std::ptrdiff_t coverageStride = 0;
    TEdgeRect coverageDirty;
    // The image the pass paints on, kept so that its paint engine and buffers are kept too.
    QImage target;
  };
  bool MakeWork(TWork& work, int width, int height, int factor);
  bool MakeCoverage(TWork& work, int width, int height, int factor);
  // Widens the part of the work image drawn on by a path, stroked with a pen that wide.
  void Ink(const QPainterPath& path, int penWidth = 0);
  // One supersampled pass: sizes `image` to `imageRect`, draws into a work image F times as
  // large (R and the text-out point given to `draw`), makes it opaque and reduces it, all only
  // where the pass drew.
  using PassDrawer = std::function<void(QPainter&, const TTextFont&, QPoint, const TEdgeRect&)>;
  // `oneColour` (0x00BBGGRR) says that everything the pass draws is in that colour.
  // What a pass draws, for the own rasteriser: outlines filled with a label, later ones over
  // earlier ones. Label 1 is `colour`; label 2 (the face) takes its colour from `faceByRow` or
  // `faceByColumn` (work-image memory rows and columns) and is drawn only inside `faceArea`.
  struct TPlan {
    struct TFill {
      QPoint at;    // the text-out point of the outline
      int pen = 0;  // its stroke of a pen that wide; 0 the outline itself
      std::uint8_t label = 1;
      // Only the letters of fallback fonts, over the whole image whatever the label.
      bool fallback = false;
    };
    std::vector<TFill> fills;
    std::uint32_t colour = 0;
    std::vector<std::uint32_t> faceByRow, faceByColumn;
    TMaskBounds faceArea;
  };
  // Fills `plan` for a pass (R and the text-out point as for the drawer, the work image
  // `width` x `height`); false where only QPainter draws it as it should be.
  using PassPlanner =
      std::function<bool(const TTextFont&, QPoint, const TEdgeRect&, int, int, TPlan&)>;
  // `oneColour` (0x00BBGGRR) says that everything the pass draws is in that colour.
  bool RunPass(raster::TWorkImage& image, TWork& work, const TEdgeRect& imageRect,
               const TEdgeRect& textRect, QPoint origin, int factor, const PassDrawer& draw,
               std::optional<std::uint32_t> oneColour = std::nullopt,
               const PassPlanner& plan = nullptr);
  // Reduces a plan's fills into `image` straight from their samples; false (nothing drawn)
  // where the rasteriser declines a path.
  bool RunPlan(raster::TWorkImage& image, const TPlan& plan, int factor);
  bool PlanText(const TTextFont& font, QPoint at, const TEdgeRect& r, int factor, int width,
                int height, TPlan& plan);
  bool PlanShadow(const TTextFont& font, QPoint at, int factor, TPlan& plan);
  int ShadowPenWidth(int factor) const;

  // Outlines of recent passes: the glyphs' hinted outlines are the slow part of a small text's
  // render, and each render asks for the same few again; their samples serve the frames of an
  // animation that draw one text again.
  using TPathKey = TTextRenderCache::TPathKey;
  TPathKey PathKey(const TTextFont& font, QPoint at, int factor) const;
  std::shared_ptr<TTextRenderCache> cache_ = std::make_shared<TTextRenderCache>();
  std::shared_ptr<const TSpans> SpansFor(const TTextFont& font, const TPlan::TFill& fill,
                                         int factor, int width, int height);

  TScanFill scan_;
  TPlan plan_;  // kept for its buffers
  QString text_;
  QString drawn_;  // text_ as drawn (DrawnText)
  QStringList missing_;
  QImage texture_;
  raster::TWorkImage textImage_, shadowImage_;
  // The images of a result the shared store holds, shown in place of the own ones.
  std::shared_ptr<const TTextRenderCache::TResult> shown_;
  TWork textWork_, shadowWork_;
  QRectF ink_;
  std::optional<std::pair<TPathKey, QPainterPath>> fallbackPath_;  // the last one made
  std::shared_ptr<const TTextFont> font_;
  std::int64_t peakWorkBytes_ = 0;
  // Counts renders, so that a kept composition knows its images are the current ones.
  std::uint64_t renders_ = 0;
  // What the images were last rendered from, and the colours that render settled on.
  struct TRendered {
    TTextRenderCache::TResultKey key;
    std::uint32_t frontColor = 0, shadowColor = 0;
  };
  std::optional<TRendered> rendered_;
  // Everything Draw reads besides the images.
  struct TComposedKey {
    std::uint64_t renders = 0;
    QRect area;
    std::uint8_t shadow = 0, shadowAlpha = 0, alpha = 0;
    int textHeight = 0;
    TEdgeRect textImageRect, shadowImageRect;
    bool operator==(const TComposedKey&) const = default;
  };
  TComposedKey ComposedKey(const QRect& area) const;
  QImage composed_;
  TComposedKey composedKey_;
};
