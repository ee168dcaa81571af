// TArtPanel: the banner canvas. Paints its own surface (colour, bevels, caption, corner bitmaps);
// its child widgets are the banner's objects, bottom-most first, rendered by RenderBanner.
#pragma once

#include <QFont>
#include <QImage>
#include <QString>
#include <QWidget>
#include <array>

#include "platform/alignment.h"
#include "platform/color.h"

// The canvas names the alignments unscoped, as the text object does with its own qualifier.
using enum TAlignment;
enum TAlignmentVert { tavTop, tavCenter, tavBottom };
enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };

class TArtPanel : public QWidget {
  Q_OBJECT
 public:
  explicit TArtPanel(QWidget* parent = nullptr);

  TColor Color() const { return color_; }
  void SetColor(TColor value);
  TBevelCut BevelInner() const { return bevelInner_; }
  void SetBevelInner(TBevelCut value);
  TBevelCut BevelOuter() const { return bevelOuter_; }
  void SetBevelOuter(TBevelCut value);
  int BevelWidth() const { return bevelWidth_; }
  void SetBevelWidth(int value);
  int BorderWidth() const { return borderWidth_; }
  void SetBorderWidth(int value);
  QString Caption() const { return caption_; }
  void SetCaption(const QString& value);
  // The caption's font; kept apart from QWidget::font so the objects do not inherit it.
  QFont Font() const { return font_; }
  void SetFont(const QFont& value);
  TColor FontColor() const { return fontColor_; }
  void SetFontColor(TColor value);

  TAlignment AlignmentHorz() const { return alignmentHorz_; }
  void SetAlignmentHorz(TAlignment value);
  TAlignmentVert AlignmentVert() const { return alignmentVert_; }
  void SetAlignmentVert(TAlignmentVert value);
  // Corner index 0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right.
  const QImage& Edge(int index) const { return edges_.at(index); }
  // Copies `bitmap` into the corner (an index outside 0..3 copies nothing); repaints always.
  void SetEdge(int index, const QImage& bitmap);
  bool EdgesTransparent() const { return edgesTransparent_; }
  void SetEdgesTransparent(bool value);
  TColor ColorHighlight() const { return colorHighlight_; }
  void SetColorHighlight(TColor value);
  TColor ColorShadow() const { return colorShadow_; }
  void SetColorShadow(TColor value);

  // Takes another canvas's border: border and bevel widths, both bevels and their two colours.
  void CopyBorder(const TArtPanel& from);

  // Paints only the panel's own surface, client rectangle at the painter's origin.
  void PaintSurface(QPainter& painter) const;
  // The renders below allocate at most this many pixels; a larger canvas gives a null image.
  static constexpr qint64 kMaxRenderPixels = qint64(1) << 26;
  // The whole banner as a 32-bit image: the surface, then every visible child bottom-most first.
  // TCanvasObject children paint themselves; other widgets are rendered as they draw on screen.
  QImage RenderBanner() const;
  // The surface and the visible siblings below `child`: what a blending object lies on.
  // Invokable, so a child can ask its parent without knowing the canvas class.
  Q_INVOKABLE QImage RenderBelow(const QWidget* child) const;

  // Paint events received; tests count repaints with it.
  int PaintCount() const { return paintCount_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QImage RenderUpTo(const QWidget* stop) const;
  void AlignChildren() const;
  template <typename T>
  void Store(T& field, const T& value);

  TColor color_ = syscolor::BtnFace;
  TBevelCut bevelInner_ = bvNone;
  TBevelCut bevelOuter_ = bvRaised;
  int bevelWidth_ = 1;
  int borderWidth_ = 0;
  QString caption_;
  QFont font_;
  TColor fontColor_ = syscolor::WindowText;
  TAlignment alignmentHorz_ = TAlignment::taCenter;
  TAlignmentVert alignmentVert_ = tavCenter;
  std::array<QImage, 4> edges_;
  bool edgesTransparent_ = true;
  TColor colorHighlight_ = syscolor::BtnHighlight;
  TColor colorShadow_ = syscolor::BtnShadow;
  int paintCount_ = 0;
};

// A child that fills its canvas's client area and follows it when the canvas is resized.
void SetAlignClient(QWidget* child, bool on);

// Deleted objects stay on the canvas with their name, hidden and moved off to Left = -500, so the
// last one can be brought back; the flag, not the position, says an object is gone, because
// -500 is a position a user can reach.
constexpr int kDeletedLeft = -500;
void MarkDeleted(QWidget* object);
void MarkUndeleted(QWidget* object, int left);
bool IsDeleted(const QWidget* object);

// Pixels of the image's bottom-left colour made fully transparent (the bitmap transparency rule).
QImage WithBottomLeftTransparent(const QImage& image);
