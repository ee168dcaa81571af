// TFont: the font of a control (face name, height, style, character set, pitch, colour) with a
// change notice, as the controls' text settings expect.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>

#include "platform/color.h"

enum class TFontPitch { fpDefault, fpVariable, fpFixed };

struct TFontStyles {
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
  bool operator==(const TFontStyles&) const = default;
};

class TFont {
 public:
  static constexpr int kPixelsPerInch = 96;

  // Fired after every write that changes a value.
  std::function<void()> OnChange;

  const QString& Name() const { return name_; }
  void SetName(const QString& name);
  // Negative: the em height in pixels; positive: the cell height.
  int Height() const { return height_; }
  void SetHeight(int height);
  // Points: -Height x 72 / 96, rounded (as a size is derived from a height).
  int Size() const;
  void SetSize(int points);
  const TFontStyles& Style() const { return style_; }
  void SetStyle(const TFontStyles& style);
  std::uint8_t Charset() const { return charset_; }
  void SetCharset(std::uint8_t charset);
  TFontPitch Pitch() const { return pitch_; }
  void SetPitch(TFontPitch pitch);
  TColor Color() const { return color_; }
  void SetColor(TColor color);
  // Writes the colour without the change notice.
  void SetColorSilently(TColor color) { color_ = color; }

  void Assign(const TFont& other);

 private:
  void Changed() {
    if (OnChange) OnChange();
  }

  QString name_ = "Arial";
  int height_ = -11;  // 8 points
  TFontStyles style_;
  std::uint8_t charset_ = 1;  // default character set
  TFontPitch pitch_ = TFontPitch::fpDefault;
  TColor color_{0};
};
