// TColor conversions and the fixed table of Windows default system colours.
#include "platform/color.h"

#include <array>

namespace {
// The classic Windows default scheme, indexed by system colour number.
constexpr std::array<TColor, 25> kSystemColors = {
    TColor::fromRGB(200, 200, 200),  // scroll bar
    TColor::fromRGB(0, 0, 0),        // desktop
    TColor::fromRGB(153, 180, 209),  // active caption
    TColor::fromRGB(191, 205, 219),  // inactive caption
    TColor::fromRGB(240, 240, 240),  // menu
    TColor::fromRGB(255, 255, 255),  // window
    TColor::fromRGB(100, 100, 100),  // window frame
    TColor::fromRGB(0, 0, 0),        // menu text
    TColor::fromRGB(0, 0, 0),        // window text
    TColor::fromRGB(0, 0, 0),        // caption text
    TColor::fromRGB(180, 180, 180),  // active border
    TColor::fromRGB(244, 247, 252),  // inactive border
    TColor::fromRGB(171, 171, 171),  // app work space
    TColor::fromRGB(0, 120, 215),    // highlight
    TColor::fromRGB(255, 255, 255),  // highlight text
    TColor::fromRGB(240, 240, 240),  // button face
    TColor::fromRGB(160, 160, 160),  // button shadow
    TColor::fromRGB(109, 109, 109),  // grey text
    TColor::fromRGB(0, 0, 0),        // button text
    TColor::fromRGB(0, 0, 0),        // inactive caption text
    TColor::fromRGB(255, 255, 255),  // button highlight
    TColor::fromRGB(105, 105, 105),  // 3D dark shadow
    TColor::fromRGB(227, 227, 227),  // 3D light
    TColor::fromRGB(0, 0, 0),        // info text
    TColor::fromRGB(255, 255, 225),  // info background
};
}  // namespace

TColor ColorToRGB(TColor c) {
  if (c.isSystem()) {
    const std::uint32_t index = std::uint32_t(c.value) & 0xFFu;
    return index < kSystemColors.size() ? kSystemColors[index] : clr::Black;
  }
  return TColor(c.value & 0x00FFFFFF);
}

QRgb toQRgb(TColor c, int alpha) {
  const TColor rgb = ColorToRGB(c);
  return qRgba(rgb.red(), rgb.green(), rgb.blue(), alpha);
}

QColor toQColor(TColor c) { return QColor::fromRgba(toQRgb(c)); }

TColor fromQRgb(QRgb rgb) { return TColor::fromRGB(qRed(rgb), qGreen(rgb), qBlue(rgb)); }

TColor fromQColor(const QColor& c) { return TColor::fromRGB(c.red(), c.green(), c.blue()); }
