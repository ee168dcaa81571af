// The pixel rules of the transparent image: background shares by transparency type, the
// bias curves, the fifteen fade shapes and the channel mix. No widgets here.
#pragma once

#include <QImage>
#include <cstdint>
#include <functional>

#include "platform/color.h"

enum TTransType { ttNone, ttKey, ttAlpha, ttRed, ttGreen, ttBlue };
enum TTransFade {
  tfNone,
  tfLeft,
  tfRight,
  tfUp,
  tfDown,
  tfLeftDown,
  tfRightDown,
  tfLeftUp,
  tfRightUp,
  tfCenter,
  tfPeak,
  tfHorizon,
  tfVertical,
  tfButton,
  tfRoundButton,
};
enum TCanvasType { ctTransparent, ctLumFilter };

struct TRGB {
  std::uint16_t R = 0, G = 0, B = 0;
};
// (ForeColor, BackColor, MergeColor, X, Y); the handler sets all three channels of MergeColor.
using TCalcFunction = std::function<void(TRGB fore, TRGB back, TRGB& merge, int x, int y)>;

struct TransSettings {
  TTransType transType = ttNone;
  int transPercent = 50;
  int minCutoff = 0;
  int maxCutoff = 100;
  TColor keyColor{0};
  bool inverse = false;
  TTransFade fade = tfNone;
  double fadeBias = 0;    // TransBiasPercent / 100
  double screenBias = 0;  // ScreenBiasPercent / 100
  TCanvasType canvasType = ctTransparent;
  int frameWidth = 10;
  TCalcFunction calc;  // used when set (UseCalcEvent with a handler)
};

// v lifted (0 < b <= 1) or lowered (-1 <= b < 0); v itself otherwise or outside 0..1.
double BiasCurve(double b, double v);

// The share of the background at (x, y) of a w x h control, for the share s before the fade.
int FadePercent(const TransSettings& t, int x, int y, int w, int h, int s);

// The background share for one picture pixel before the fade, from its colour.
int ColorShare(const TransSettings& t, QRgb picture);

int MixChannel(int p, int b, int s);
int LumFilterChannel(int c, int s);

// Mixes `picture` (the control's size) with `background` (the pixels below it, same size) into
// an opaque result; only the first `cols` x `rows` pixels are mixed, the rest stays black.
QImage BlendTransPixels(const TransSettings& t, const QImage& picture, const QImage& background,
                        int cols, int rows);
