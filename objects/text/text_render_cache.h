// TTextRenderCache: what a text renderer keeps for its next render of the same text: glyph
// outlines, their traced samples, loaded fonts and, where enabled, the finished images. Each
// renderer has one of its own; the texts of a canvas rebuilt for every frame share one, so a
// frame finds what the frame before it rendered.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QPainterPath>
#include <QPoint>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "objects/raster/raster.h"
#include "objects/raster/scan_fill.h"
#include "objects/text/text_geometry.h"

class TTextRenderCache {
 public:
  struct TLimits {
    std::size_t paths = 6;  // shadow, border, edges and face of one render
    std::size_t spans = 24;
    std::size_t spanBytes = std::size_t(32) << 20;
    std::size_t fonts = 2;
    std::size_t results = 0;  // finished images: none unless shared
    std::size_t resultBytes = 0;
  };
  // For texts rebuilt frame after frame: several texts' outlines and their finished images.
  static TLimits ForRebuiltTexts();

  TTextRenderCache();  // the limits of one renderer's own store
  explicit TTextRenderCache(TLimits limits) : limits_(limits) {}

  // Everything a text outline depends on.
  struct TPathKey {
    TLogFont font;
    QString text;
    QPoint at;
    int factor = 0, extra = 0, escapement = 0, radius = 0, textHeight = 0, margin = 0;
    bool circle = false;
    double beginAngle = 0;
    bool operator==(const TPathKey&) const = default;
  };
  const QPainterPath* FindPath(const TPathKey& key) const;
  void KeepPath(TPathKey key, QPainterPath path);

  // An outline traced for a work image of that size, stroked with a pen that wide (0: filled).
  struct TSpanKey {
    TPathKey path;
    int pen = 0, width = 0, height = 0;
    bool operator==(const TSpanKey&) const = default;
  };
  // The kept samples, made most recently used; null when none are kept. They stay valid for
  // their holder after the store lets them go.
  std::shared_ptr<const TSpans> FindSpans(const TSpanKey& key);
  // Keeps the samples, unless they exceed the budget alone.
  void KeepSpans(TSpanKey key, std::shared_ptr<const TSpans> spans);

  // The font of a logical font, loaded once.
  std::shared_ptr<const TTextFont> Font(const TLogFont& font);

  // A finished render: the text and shadow images and the colours the render settled on.
  struct TResult {
    raster::TWorkImage text, shadow;
    std::uint32_t frontColor = 0, shadowColor = 0;
    std::int64_t peakWorkBytes = 0;
  };
  // `settings` holds every setting a render reads; the texture is compared by its pixels.
  struct TResultKey {
    QByteArray settings;
    QImage texture;
    bool operator==(const TResultKey& other) const {
      return settings == other.settings && texture == other.texture;
    }
  };
  bool KeepsResults() const { return limits_.results > 0; }
  // Kept results are shared, never copied: the renderers that show one only read it.
  std::shared_ptr<const TResult> FindResult(const TResultKey& key);
  void KeepResult(TResultKey key, std::shared_ptr<const TResult> result);

 private:
  TLimits limits_;
  std::vector<std::pair<TPathKey, QPainterPath>> paths_;
  std::vector<std::pair<TSpanKey, std::shared_ptr<const TSpans>>> spans_;
  std::vector<std::shared_ptr<const TTextFont>> fonts_;
  std::vector<std::pair<TResultKey, std::shared_ptr<const TResult>>> results_;
};
