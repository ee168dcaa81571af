// The enumerations of the shape object and its fills, and the left-top-right-bottom
// rectangle the GDI-style drawing code works in.
#pragma once

#include "platform/saturating.h"

enum TSShape {
  sstRectangle,
  sstTriangle,
  sstArrowUp,
  sstArrowLeft,
  sstArrowRight,
  sstArrowDown,
  sstPill,
  sstDiamond,
  sstPentagon,
  sstHexagon,
  sstHeptagon,
  sstOctagon,
  sstEllipse,
  sstRoundRect,
  sstComb,
  sstStar,
  sst16Star,
  sst24Star,
  sst32Star,
  sstHLine,
  sstVLine,
  sst1RoundCornerLowerLeft,
  sst1RoundCornerLowerRight,
  sst1RoundCornerUpperLeft,
  sst1RoundCornerUpperRight,
  sst2RoundCornersBottom,
  sst2RoundCornersLeft,
  sst2RoundCornersRight,
  sst2RoundCornersTop,
};
constexpr int kShapeKindCount = 29;

enum TSBrushStyle {
  brsClear,
  brsColor,
  brsGradient,
  brsImageFillStretch,
  brsImageFillTile,
  brsVistaGradient,
  brsGlassGradient,
};

enum TSGradientType {
  gtBottomLeft,
  gtBottomRight,
  gtElliptical,
  gtHorizontal,
  gtSquare,
  gtTopLeft,
  gtTopLeftDiagonal,
  gtTopRight,
  gtTopRightDiagonal,
  gtVertical,
};
constexpr int kGradientTypeCount = 10;

enum TSShadowStyle { ssNone, ss3d, ssDiffuse, ssGlow };

// A rectangle as GDI gives it: it covers columns Left..Right-1 and rows Top..Bottom-1.
// Its arithmetic saturates: the corners may come from a file.
struct GdiRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  constexpr int Width() const { return sat::Sub(Right, Left); }
  constexpr int Height() const { return sat::Sub(Bottom, Top); }
  constexpr GdiRect Inflated(int dx, int dy) const {
    return {sat::Sub(Left, dx), sat::Sub(Top, dy), sat::Add(Right, dx), sat::Add(Bottom, dy)};
  }
  constexpr GdiRect Offset(int dx, int dy) const {
    return {sat::Add(Left, dx), sat::Add(Top, dy), sat::Add(Right, dx), sat::Add(Bottom, dy)};
  }
  constexpr bool operator==(const GdiRect&) const = default;
};

// The class library's pen styles as the shape object's pen carries them.
enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };

enum TPenMode {
  pmBlack,
  pmWhite,
  pmNop,
  pmNot,
  pmCopy,
  pmNotCopy,
  pmMergePenNot,
  pmMaskPenNot,
  pmMergeNotPen,
  pmMaskNotPen,
  pmMerge,
  pmNotMerge,
  pmMask,
  pmNotMask,
  pmXor,
  pmNotXor,
};
