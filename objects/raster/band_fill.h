// Stepped gradients: a few solid colour bands between a begin and an end colour, in the ten
// gradient geometries, painted GDI-style (solid brush and one-pixel pen of the band colour).
#pragma once

#include <QPainter>
#include <vector>

#include "objects/shapes/shape_types.h"
#include "platform/color.h"

using TColorArray = std::vector<TColor>;

// N + 1 colours from begin to end, channel by channel; N = 0 gives the begin colour alone.
TColorArray ColorRamp(TColor begin, TColor end, int n);

// The number of steps N that a band routine uses for a colour count and rectangle.
int BandSteps(TSGradientType type, const GdiRect& r, int colorCount);

void DrawHorizontalGradient(QPainter& p, const GdiRect& r, TColor begin, int count, TColor end);
void DrawVerticalGradient(QPainter& p, const GdiRect& r, TColor begin, int count, TColor end);
void DrawTopLeftGradient(QPainter& p, const GdiRect& r, TColor begin, int count, TColor end);
void DrawBottomLeftGradient(QPainter& p, const GdiRect& r, TColor begin, int count, TColor end);
void DrawTopRightGradient(QPainter& p, const GdiRect& r, TColor begin, int count, TColor end);
void DrawBottomRightGradient(QPainter& p, const GdiRect& r, TColor begin, int count, TColor end);
void DrawEllipticalGradient(QPainter& p, const GdiRect& r, TColor begin, int count, TColor end);
void DrawSquareGradient(QPainter& p, const GdiRect& r, TColor begin, int count, TColor end);
void DrawTopLeftDiagonalGradient(QPainter& p, const GdiRect& r, TColor begin, int count,
                                 TColor end);
void DrawTopRightDiagonalGradient(QPainter& p, const GdiRect& r, TColor begin, int count,
                                  TColor end);

// The routine of a gradient type.
void DrawBandGradient(QPainter& p, TSGradientType type, const GdiRect& r, TColor begin, int count,
                      TColor end);
