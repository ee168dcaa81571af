// TSmoothLabel3D: the banner's text object. A label whose wide text is drawn by its TrueType
// renderer with the effects of its TFont3D; every changed setting re-renders at once and
// painting only draws the finished images, blended together once.
#pragma once

#include <QImage>
#include <QString>
#include <QWidget>
#include <memory>

#include "objects/canvas_object.h"
#include "objects/text/font3d.h"
#include "objects/text/true_type.h"
#include "platform/alignment.h"
#include "platform/color.h"
#include "platform/font.h"

class TSmoothLabel3D : public QWidget, public TCanvasObject {
  Q_OBJECT
  Q_PROPERTY(QString CaptionW READ CaptionW WRITE SetCaptionW)
  Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
  Q_PROPERTY(bool Transparent READ Transparent WRITE SetTransparent)
  Q_PROPERTY(bool AutoSize READ AutoSize WRITE SetAutoSize)

 public:
  enum class TSender { Font3D, Font };

  explicit TSmoothLabel3D(QWidget* parent = nullptr);
  ~TSmoothLabel3D() override;

  const QString& CaptionW() const { return captionW_; }
  void SetCaptionW(const QString& text);
  // The 8-bit caption, drawn only while CaptionW is empty.
  const QString& Caption() const { return caption_; }
  void SetCaption(const QString& text);
  TFont3D& Font3D() { return font3d_; }
  const TFont3D& Font3D() const { return font3d_; }
  TFont& Font() { return font_; }
  const TFont& Font() const { return font_; }
  TAlignment Alignment() const { return alignment_; }
  virtual void SetAlignment(TAlignment a);
  TTextLayout Layout() const { return layout_; }
  virtual void SetLayout(TTextLayout l);
  TColor Color() const { return color_; }
  void SetColor(TColor c);
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool t);
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool a);
  // The editor's mark: 1 once the user placed the text, so it is no longer centred by itself.
  int Tag() const { return tag_; }
  void SetTag(int tag) { tag_ = tag; }
  bool ParentFont() const { return parentFont_; }
  void SetParentFont(bool p) { parentFont_ = p; }
  // Set while the object is read from a stream: AutoSize does not resize then.
  void SetLoading(bool loading) { loading_ = loading; }

  virtual void SettingsChanged(TSender sender);
  void FitBounds();

  void PaintCanvasObject(QPainter& painter, const QImage& below) override;
  const TTryeType& Renderer() const { return renderer_; }
  // Shares the renderer's kept outlines and renders with other texts (null: its own again).
  void SetRenderCache(std::shared_ptr<TTextRenderCache> cache) {
    renderer_.SetCache(std::move(cache));
  }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void UpdateRenderer(TSender sender);
  void PaintTo(QPainter& painter);

  TTryeType renderer_;
  TFont3D font3d_;
  TFont font_;
  QString captionW_, caption_;
  TAlignment alignment_ = TAlignment::taLeftJustify;
  TTextLayout layout_ = TTextLayout::tlTop;
  TColor color_ = syscolor::BtnFace;
  bool transparent_ = false;
  bool autoSize_ = true;
  bool parentFont_ = true;
  bool loading_ = false;
  int tag_ = 0;
  bool handingOver_ = false;
};
