// TSmootShape3D, the banner's shape object, with its fill (TBrushEx), outline (TPenEx) and
// shadow (TShadow) settings; every change re-renders at once, painting only composites.
#pragma once

#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <stdexcept>

#include "codecs/picture.h"
#include "objects/canvas_object.h"
#include "objects/shapes/shape_smoot.h"
#include "objects/shapes/shape_types.h"
#include "platform/color.h"
#include "platform/convert_error.h"

// Fires after a stored change.
class TChangeNotifier {
 public:
  std::function<void()> OnChange;

 protected:
  void Changed() {
    if (OnChange) OnChange();
  }
};

class TBrushEx : public TChangeNotifier {
 public:
  TColor Color() const { return color_; }
  void SetColor(TColor v);
  TSBrushStyle Style() const { return style_; }
  void SetStyle(TSBrushStyle v);
  TColor EndColor() const { return endColor_; }
  void SetEndColor(TColor v);
  int ColorCount() const { return colorCount_; }
  void SetColorCount(int v);
  TSGradientType GradientType() const { return gradientType_; }
  void SetGradientType(TSGradientType v);

  const TPicture& Picture() const { return picture_; }
  // Copies the picture's image; notifies even when it is the same.
  void SetPicture(const TPicture& picture);
  void SetPictureImage(const QImage& image);
  // Loads the owned picture from a file (the picture is unchanged when that fails) and notifies.
  void LoadPictureFromFile(const QString& fileName);
  // Copies only the base brush settings (the colour).
  void Assign(const TBrushEx& other) { SetColor(other.Color()); }

 private:
  TColor color_ = clr::White;
  TSBrushStyle style_ = brsColor;
  TColor endColor_{0xFF0000};
  int colorCount_ = 20;
  TSGradientType gradientType_ = gtVertical;
  TPicture picture_;
};

class TPenEx : public TChangeNotifier {
 public:
  TColor Color() const { return color_; }
  void SetColor(TColor v);
  int Width() const { return width_; }
  void SetWidth(int v);
  TPenStyle Style() const { return style_; }
  void SetStyle(TPenStyle v);
  TPenMode Mode() const { return mode_; }
  void SetMode(TPenMode v);
  bool PenClear() const { return style_ == psClear; }
  void SetPenClear(bool v) { SetStyle(v ? psClear : psSolid); }

  void Assign(const TPenEx& other);

 private:
  TColor color_ = clr::Black;
  int width_ = 1;
  TPenStyle style_ = psSolid;
  TPenMode mode_ = pmCopy;
};

class TShadow : public TChangeNotifier {
 public:
  TSShadowStyle Style() const { return style_; }
  void SetStyle(TSShadowStyle v);
  TColor Color() const { return color_; }
  void SetColor(TColor v);
  int Delpth() const { return delpth_; }
  void SetDelpth(int v);
  int Direction3D() const { return direction3D_; }
  void SetDirection3D(int v);

  // Assigning a whole shadow is refused, as the class library refuses it.
  [[noreturn]] void Assign(const TShadow&) {
    throw EConvertError("Cannot assign a TShadow to a TShadow");
  }

 private:
  TSShadowStyle style_ = ssNone;
  TColor color_{0x0000FF};
  int delpth_ = 10;
  int direction3D_ = 45;
};

class TSmootShape3D : public QWidget, public TCanvasObject {
  Q_OBJECT
 public:
  explicit TSmootShape3D(QWidget* parent = nullptr);

  std::uint8_t AlphaTransparency() const { return alphaTransparency_; }
  void SetAlphaTransparency(std::uint8_t v);
  bool AntiAliasing() const { return antiAliasing_; }
  void SetAntiAliasing(bool v);
  QString FileName() const { return fileName_; }
  void SetFileName(const QString& v);
  int RoundPercent() const { return roundPercent_; }
  void SetRoundPercent(int v);
  TSShape Shape() const { return shape_; }
  void SetShape(TSShape v);

  TBrushEx& Brush() { return brush_; }
  const TBrushEx& Brush() const { return brush_; }
  void SetBrush(const TBrushEx& b) { brush_.Assign(b); }
  TPenEx& Pen() { return pen_; }
  const TPenEx& Pen() const { return pen_; }
  void SetPen(const TPenEx& p) { pen_.Assign(p); }
  TShadow& Shadow() { return shadow_; }
  const TShadow& Shadow() const { return shadow_; }
  void SetShadow(const TShadow& s) { shadow_.Assign(s); }

  int Tag() const { return tag_; }
  void SetTag(int v) { tag_ = v; }

  // Hands the settings to the renderer and renders.
  void UpdateRenderer();
  // The notification target of the brush, pen and shadow.
  void StyleChanged();
  // How many renders have run (to tell a re-render from none).
  int RenderCount() const { return renderCount_; }
  const TShapeSmoot& Renderer() const { return renderer_; }

  void PaintCanvasObject(QPainter& painter, const QImage& below) override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  // Hidden widgets get no resize events, so a size change shows at the next paint too.
  void SyncSize();

  std::uint8_t alphaTransparency_ = 0;
  bool antiAliasing_ = true;
  QString fileName_;
  int roundPercent_ = 33;
  TSShape shape_ = sstRectangle;
  int tag_ = 0;
  TBrushEx brush_;
  TPenEx pen_;
  TShadow shadow_;
  TShapeSmoot renderer_;
  bool rendererReady_ = false;
  int renderCount_ = 0;
};
