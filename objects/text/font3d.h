// The text object's effect settings: TFont3D with its border, gradient, shadow and circle
// sub-objects. Every write that changes a value fires the change notice of TFont3D.
#pragma once

#include <QImage>
#include <QString>
#include <functional>

#include "platform/color.h"

enum class TBorderStyle { sbs3D, sbsFlat };
enum class TSmoothFontGradientKind { sfgkVertical, sfgkHorizontal, sfgkPolyPoint };
enum class TSmoothFontShadowStyle { sfssNone, sfssDiffuse, sfssSharp, sfssGlow };
enum class TSmoothFontSite { sfpFlying, sfpLowered, sfpRaised };

// Base of the settings objects: stores a differing value, then notifies.
class TSettingsObject {
 public:
  // Holds a single target and may stay empty. On the sub-objects of a TFont3D the constructor
  // fills it, so assigning another function there cuts that sub-object off from the font's own
  // notice.
  std::function<void()> OnChange;

 protected:
  template <typename T>
  void Write(T& field, const T& value) {
    // The comparison is exact, for doubles too: the smallest difference counts as a change, and a
    // NaN differs even from itself, so writing one notifies each time. The field is stored before
    // the notice, so a handler already reads the new value.
    if (field == value) return;
    field = value;
    Changed();
  }
  void Changed() {
    // Calling an empty std::function throws, hence the test; without a listener a write just
    // stores.
    if (OnChange) OnChange();
  }
};

class TSmoothFontBorder : public TSettingsObject {
 public:
  TColor Color() const { return color_; }
  // Black is the renderer's empty pixel, so it is kept as $010101.
  void SetColor(TColor c) { Write(color_, c.value == 0 ? TColor(0x010101) : c); }
  double Height() const { return height_; }
  void SetHeight(double v) { Write(height_, v); }
  double EffectColor() const { return effectColor_; }
  void SetEffectColor(double v) { Write(effectColor_, v); }
  TBorderStyle BorderStyle() const { return style_; }
  void SetBorderStyle(TBorderStyle s) { Write(style_, s); }

 private:
  TColor color_{0x808080};
  double height_ = 0;
  double effectColor_ = 0;
  TBorderStyle style_ = TBorderStyle::sbs3D;
};

// Both colour pairs are stored as given. Unlike the border's colour, a black written here stays 0.
class TSmoothFontGradient : public TSettingsObject {
 public:
  bool Active() const { return active_; }
  void SetActive(bool v) { Write(active_, v); }
  TSmoothFontGradientKind Kind() const { return kind_; }
  void SetKind(TSmoothFontGradientKind k) { Write(kind_, k); }
  TColor BeginColor() const { return begin_; }
  void SetBeginColor(TColor c) { Write(begin_, c); }
  TColor EndColor() const { return end_; }
  void SetEndColor(TColor c) { Write(end_, c); }
  TColor SecondBeginColor() const { return secondBegin_; }
  void SetSecondBeginColor(TColor c) { Write(secondBegin_, c); }
  TColor SecondEndColor() const { return secondEnd_; }
  void SetSecondEndColor(TColor c) { Write(secondEnd_, c); }

 private:
  bool active_ = false;
  TSmoothFontGradientKind kind_ = TSmoothFontGradientKind::sfgkVertical;
  TColor begin_{0xFFFFFF}, end_{0}, secondBegin_{0xFFFFFF}, secondEnd_{0};
};

class TSmoothFontShadow : public TSettingsObject {
 public:
  int Alpha() const { return alpha_; }
  // Only the low byte is kept, so values wrap rather than clamp: 256 becomes 0, 300 becomes 44 and
  // -1 becomes 255. The masked value is the one compared, so writing 356 over the default 100
  // changes nothing and sends no notice.
  void SetAlpha(int v) { Write(alpha_, v & 0xFF); }
  TColor Color() const { return color_; }
  void SetColor(TColor c) { Write(color_, c); }
  TSmoothFontShadowStyle Style() const { return style_; }
  void SetStyle(TSmoothFontShadowStyle s) { Write(style_, s); }

 private:
  int alpha_ = 100;
  TColor color_{0};
  TSmoothFontShadowStyle style_ = TSmoothFontShadowStyle::sfssNone;
};

// The setters take angle and radius as passed, with no range check, and the values are kept and
// notified even while Active is false.
class TCircleFont : public TSettingsObject {
 public:
  bool Active() const { return active_; }
  void SetActive(bool v) { Write(active_, v); }
  double BeginAngle() const { return beginAngle_; }
  void SetBeginAngle(double v) { Write(beginAngle_, v); }
  int Radius() const { return radius_; }
  void SetRadius(int v) { Write(radius_, v); }

 private:
  bool active_ = false;
  double beginAngle_ = 0;
  int radius_ = 100;
};

// Owns its four sub-objects by value and joins their notices with its own into one OnChange. A
// change such as Shadow().SetAlpha(50) travels from Write to the shadow's OnChange, then through
// the function set in the constructor to the font's listener.
class TFont3D : public TSettingsObject {
 public:
  TFont3D();
  // Copying is barred because the sub-objects' callbacks capture this: copied ones would keep
  // notifying the source object, and would dangle once it was gone.
  TFont3D(const TFont3D&) = delete;
  TFont3D& operator=(const TFont3D&) = delete;

  double Altitude() const { return altitude_; }
  void SetAltitude(double v) { Write(altitude_, v); }
  bool Antialiasing() const { return antialiasing_; }
  void SetAntialiasing(bool v) { Write(antialiasing_, v); }
  // The texture; a write copies the picture and always notifies.
  const QImage& Bitmap() const { return bitmap_; }
  void SetBitmap(const QImage& image);
  // Reloads the texture from a file without the change notice; raises EInvalidGraphic when
  // the file cannot be read (the texture stays as it was).
  void LoadBitmapSilently(const QString& fileName);
  // The sub-objects are handed out by reference and have no setters of their own here; callers
  // change them in place, and each change still reaches this object's OnChange.
  TSmoothFontBorder& Border() { return border_; }
  const TSmoothFontBorder& Border() const { return border_; }
  int CharacterMargin() const { return characterMargin_; }
  void SetCharacterMargin(int v) { Write(characterMargin_, v); }
  TColor FrontColor() const { return frontColor_; }
  void SetFrontColor(TColor c) { Write(frontColor_, c); }
  TSmoothFontGradient& Gradient() { return gradient_; }
  const TSmoothFontGradient& Gradient() const { return gradient_; }
  TSmoothFontShadow& Shadow() { return shadow_; }
  const TSmoothFontShadow& Shadow() const { return shadow_; }
  TSmoothFontSite Site() const { return site_; }
  void SetSite(TSmoothFontSite s) { Write(site_, s); }
  // 0..360.
  int ViewDirection() const { return viewDirection_; }
  // The value is stored as passed, neither clamped nor wrapped, so 0 and 360 remain different
  // values and going from one to the other notifies.
  void SetViewDirection(int v) { Write(viewDirection_, v); }
  // Stored and notified without comparing.
  const QString& BitmapFileName() const { return bitmapFileName_; }
  // Records the name only and loads nothing. LoadBitmapSilently in turn leaves this name alone, so
  // a caller who wants both in step has to call both.
  void SetBitmapFileName(const QString& name);
  bool BitmapStretch() const { return bitmapStretch_; }
  void SetBitmapStretch(bool v) { Write(bitmapStretch_, v); }
  int Alpha() const { return alpha_; }
  // Not masked, unlike the shadow's alpha: 300 stays 300.
  void SetAlpha(int v) { Write(alpha_, v); }
  double Angle() const { return angle_; }
  void SetAngle(double v) { Write(angle_, v); }
  TCircleFont& Circle() { return circle_; }
  const TCircleFont& Circle() const { return circle_; }

 private:
  double altitude_ = 0;
  bool antialiasing_ = false;
  // A null image until SetBitmap or LoadBitmapSilently supplies one.
  QImage bitmap_;
  TSmoothFontBorder border_;
  int characterMargin_ = 0;
  TColor frontColor_{0};
  TSmoothFontGradient gradient_;
  TSmoothFontShadow shadow_;
  TSmoothFontSite site_ = TSmoothFontSite::sfpFlying;
  int viewDirection_ = 150;
  QString bitmapFileName_;
  bool bitmapStretch_ = true;
  int alpha_ = 0;
  double angle_ = 0;
  TCircleFont circle_;
};
