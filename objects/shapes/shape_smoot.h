// TShapeSmoot, the renderer of the shape object: lays out shape and shadow in the control,
// renders the fill and pen supersampled and reduces them, renders the 3D, diffuse or glow
// shadow, and composites both with the shape's transparency.
#pragma once

#include <QPainter>

#include "codecs/picture.h"
#include "objects/raster/raster.h"
#include "objects/shapes/shape_types.h"
#include "platform/color.h"

struct ShapeRenderSettings {
  GdiRect client;
  TSShape shape = sstRectangle;
  int roundPercent = 33;
  TColor color = TColor::fromRGB(0xF5, 0x00, 0xFF);  // fill colour and gradient begin colour
  TColor penColor = TColor::fromRGB(1, 1, 1);
  int penWidth = 3;
  TPenStyle penStyle = psSolid;
  int alphaTransparency = 50;
  bool antiAliasing = true;
  TSBrushStyle brushStyle = brsGradient;
  const TPicture* picture = nullptr;  // the brush's picture, owned by the shape
  TColor endColor = TColor::fromRGB(0, 0xFF, 0);
  int colorCount = 20;
  TSGradientType gradientType = gtSquare;
  TSShadowStyle shadowStyle = ssGlow;
  TColor shadowColor = TColor::fromRGB(0xF5, 0, 0);
  int depth = 10;
  int direction = 45;
};

struct ShapeLayout {
  int factor = 1;
  int margin = 0;
  GdiRect shapeRect, outlineRect, shadowRect, shadowOutlineRect;
  bool operator==(const ShapeLayout&) const = default;
};

class TShapeSmoot {
 public:
  // Takes the settings of a hand-over; `psClear` etc. come through SetPenStyle.
  void SetSettings(const ShapeRenderSettings& s);
  const ShapeRenderSettings& Settings() const { return s_; }
  // Stroke styles the renderer knows; any other value keeps the previous one.
  void SetPenStyle(int style);

  // Lays out and renders both images; returns the client rectangle.
  GdiRect Render();
  // Drops both images (a failed render draws nothing).
  void Clear() {
    shape_.Free();
    shadow_.Free();
  }
  // Composites the shadow and shape images with the painter's origin at the control's corner.
  void Paint(QPainter& painter) const;

  static ShapeLayout LayOut(const ShapeRenderSettings& s, int factor);
  const ShapeLayout& Layout() const { return layout_; }
  const raster::TWorkImage& ShapeImage() const { return shape_; }
  const raster::TWorkImage& ShadowImage() const { return shadow_; }

 private:
  void RenderShape();
  void RenderShadow();
  void FillShape(raster::TWorkImage& work, const GdiRect& r) const;
  void DrawPen(raster::TWorkImage& work, const GdiRect& r) const;
  // The fill of every style after brsColor, before it is masked by the outline.
  void FillContent(raster::TWorkImage& content, const GdiRect& r) const;
  void FillSmoothGradient(raster::TWorkImage& img, const GdiRect& r) const;
  void FillRadialGradient(raster::TWorkImage& img, const GdiRect& r, int n) const;
  void FillVeil(raster::TWorkImage& img, const GdiRect& r, bool glass) const;
  void FillPicture(raster::TWorkImage& img, const GdiRect& r) const;

  ShapeRenderSettings s_;
  ShapeLayout layout_;
  // Colours as rendered: black becomes RGB 0, 0, 1 so that it is not empty.
  TColor fill_, pen_, begin_, end_;
  raster::TWorkImage shape_;
  raster::TWorkImage shadow_;
};
