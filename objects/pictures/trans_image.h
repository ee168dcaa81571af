// TCustomTransCanvas, a control that mixes what it draws with the banner rendered below it,
// and TTransImage, the picture control built on it (stretch, center, tile or offsets).
#pragma once

#include <QImage>
#include <QWidget>
#include <functional>

#include "codecs/picture.h"
#include "objects/canvas_object.h"
#include "objects/pictures/trans_blend.h"

class TCustomTransCanvas : public QWidget, public TCanvasObject {
  Q_OBJECT
 public:
  enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
  using TCalcEvent = std::function<void(TCustomTransCanvas* sender, TRGB fore, TRGB back,
                                        TRGB& merge, int x, int y)>;
  using TPaintEvent = std::function<void(TCustomTransCanvas* sender, QPainter& canvas)>;

  explicit TCustomTransCanvas(QWidget* parent = nullptr);

  TTransType TransType() const { return settings_.transType; }
  void SetTransType(TTransType v);
  int TransPercent() const { return settings_.transPercent; }
  void SetTransPercent(int v);
  int TransMinCutoff() const { return settings_.minCutoff; }
  void SetTransMinCutoff(int v);
  int TransMaxCutoff() const { return settings_.maxCutoff; }
  void SetTransMaxCutoff(int v);
  TColor TransKeyColor() const { return settings_.keyColor; }
  void SetTransKeyColor(TColor v);
  bool Inverse() const { return settings_.inverse; }
  void SetInverse(bool v);
  TTransFade TransFade() const { return settings_.fade; }
  void SetTransFade(TTransFade v);
  int TransBiasPercent() const { return transBiasPercent_; }
  void SetTransBiasPercent(int v);
  int ScreenBiasPercent() const { return screenBiasPercent_; }
  void SetScreenBiasPercent(int v);
  TCanvasType CanvasType() const { return settings_.canvasType; }
  void SetCanvasType(TCanvasType v);
  int FrameWidth() const { return settings_.frameWidth; }
  void SetFrameWidth(int v);
  bool UseCalcEvent() const { return useCalcEvent_; }
  void SetUseCalcEvent(bool v);
  TCalcEvent OnCalc;
  TPaintEvent OnPaint;

  TAlign Align() const { return align_; }
  void SetAlign(TAlign v);
  TColor Color() const { return color_; }
  void SetColor(TColor c) { color_ = c; }

  // Mixes again with the background of the last paint.
  void Redraw() { update(); }

  // The blended control for the given pixels below it (canvas coordinates); also what the
  // canvas render draws.
  QImage Blend(const QImage& below);
  void PaintCanvasObject(QPainter& painter, const QImage& below) override;
  bool BlendsWithBelow() const override { return true; }

 protected:
  // Draws what is to be mixed into the picture bitmap (the control's size, black at first).
  virtual void DrawPicture(QPainter& canvas);
  void paintEvent(QPaintEvent*) override;

 private:
  QImage CaptureBackground(const QImage& below) const;
  // The part of the control that lies inside its parent (or `below` when there is no parent).
  QSize VisibleBlock(const QImage& below) const;

  TransSettings settings_;
  int transBiasPercent_ = 0;
  int screenBiasPercent_ = 0;
  bool useCalcEvent_ = false;
  TAlign align_ = alNone;
  TColor color_ = syscolor::Window;
  QImage background_;  // the pixels below, captured at the last paint
};

class TTransImage : public TCustomTransCanvas {
  Q_OBJECT
 public:
  explicit TTransImage(QWidget* parent = nullptr);
  // An animated picture's painters end with the control.
  ~TTransImage() override;

  TPicture& Picture() { return picture_; }
  const TPicture& Picture() const { return picture_; }
  // Takes over a copy of the picture's image.
  void SetPicture(const TPicture& picture);
  void SetPictureImage(const QImage& image);
  // Call after loading into Picture() directly. An animated GIF then plays: each frame its
  // painter paints is blended again.
  void PictureChanged();

  bool Stretch() const { return stretch_; }
  void SetStretch(bool v);
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool v);
  bool Center() const { return center_; }
  void SetCenter(bool v);
  bool Tile() const { return tile_; }
  void SetTile(bool v);
  bool AspectLock() const { return aspectLock_; }
  void SetAspectLock(bool v);
  int XOffset() const { return xOffset_; }
  void SetXOffset(int v);
  int YOffset() const { return yOffset_; }
  void SetYOffset(int v);

 protected:
  void DrawPicture(QPainter& canvas) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  // Keeps the height at width / aspect while stretching with the aspect locked.
  void ApplyAspectLock();
  void ApplyAutoSize();

  TPicture picture_;
  bool stretch_ = false, autoSize_ = false, center_ = false, tile_ = false, aspectLock_ = false;
  int xOffset_ = 0, yOffset_ = 0;
};
