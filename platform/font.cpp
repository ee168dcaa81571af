// TFont: the font of a control with its change notice.
#include "platform/font.h"

#include <cmath>

// Stores a control's font settings and tells its owner of changes: each setter ignores an equal
// value, otherwise stores first and then notifies, so a handler already reads the new value.
void TFont::SetName(const QString& name) {
  if (name == name_) return;
  name_ = name;
  Changed();
}

void TFont::SetHeight(int height) {
  if (height == height_) return;
  height_ = height;
  Changed();
}

// Heights -10 (7.5) and -11 (8.25) both give 8.
int TFont::Size() const { return int(std::lround(-double(height_) * 72.0 / kPixelsPerInch)); }

// 8 points give 10.67, so height -11.
void TFont::SetSize(int points) {
  SetHeight(-int(std::lround(double(points) * kPixelsPerInch / 72.0)));
}

void TFont::SetStyle(const TFontStyles& style) {
  if (style == style_) return;
  style_ = style;
  Changed();
}

void TFont::SetCharset(std::uint8_t charset) {
  if (charset == charset_) return;
  charset_ = charset;
  Changed();
}

void TFont::SetPitch(TFontPitch pitch) {
  if (pitch == pitch_) return;
  pitch_ = pitch;
  Changed();
}

void TFont::SetColor(TColor color) {
  if (color == color_) return;
  color_ = color;
  Changed();
}

// Notifies once, after all fields are copied, even if none differ; this font keeps its own
// OnChange.
void TFont::Assign(const TFont& other) {
  name_ = other.name_;
  height_ = other.height_;
  style_ = other.style_;
  charset_ = other.charset_;
  pitch_ = other.pitch_;
  color_ = other.color_;
  Changed();
}
