// The colour converter's two directions: web hexadecimal notation to red, green and blue, and
// back ("#" and two upper-case hex digits a channel).
#pragma once

#include <QString>

#include "platform/color.h"

namespace colorconvert {
struct TRgb {
  int Red = 0;
  int Green = 0;
  int Blue = 0;
  constexpr bool operator==(const TRgb&) const = default;
};

// The three pairs after an optional leading "#"; a pair cut short by the end of the text is read
// as far as it goes. Raises EConvertError, saying why, for fewer than six characters and for a
// pair that is not hexadecimal.
TRgb HexToRgb(const QString& text);
// Each channel kept within 0..255.
QString RgbToHex(int red, int green, int blue);
QString ColorToHex(TColor color);
}  // namespace colorconvert
