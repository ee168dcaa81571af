// TColor: a colour in the 0x00BBGGRR form (red in the low byte), with the system-colour table.
// Converted to QRgb/QColor only where pixels are touched.
#pragma once

#include <QColor>
#include <QRgb>
#include <cstdint>

// Packs a colour into one integer and keeps two kinds apart by the top byte: 0xFF marks a system
// colour whose low byte is a table index, while other values carry blue, green and red in the
// lower three bytes. ColorToRGB turns the first kind into the second, and toQRgb and toQColor go
// through it before handing a colour to Qt. The channel readers do not resolve, so red() of
// syscolor::Highlight gives its index 13 and not a red level. Equality compares the stored
// integers, so syscolor::Window differs from clr::White although both resolve to white.
struct TColor {
  std::int32_t value = 0;

  constexpr TColor() = default;
  constexpr explicit TColor(std::int32_t v) : value(v) {}
  static constexpr TColor fromRGB(int r, int g, int b) {
    // Each channel is cut to its low 8 bits, not clamped, so 256 becomes 0. For example (153, 180,
    // 209) packs to 0x00D1B499.
    return TColor(std::int32_t((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16)));
  }
  constexpr int red() const { return value & 0xFF; }
  constexpr int green() const { return (value >> 8) & 0xFF; }
  constexpr int blue() const { return (value >> 16) & 0xFF; }
  // The whole top byte must be 0xFF, which keeps clr::None (0x1F) and clr::Default (0x20) out.
  constexpr bool isSystem() const { return (std::uint32_t(value) & 0xFF000000u) == 0xFF000000u; }
  constexpr bool operator==(const TColor&) const = default;
};

// System colours: 0xFF000000 | index, resolved through the fixed table of the Windows defaults.
namespace syscolor {
// The low byte indexes the table in color.cpp, so the order there must match these numbers, up to
// 0x18 (24) for its 25 entries.
constexpr TColor ScrollBar{std::int32_t(0xFF000000u)};
constexpr TColor Background{std::int32_t(0xFF000001u)};
constexpr TColor ActiveCaption{std::int32_t(0xFF000002u)};
constexpr TColor InactiveCaption{std::int32_t(0xFF000003u)};
constexpr TColor Menu{std::int32_t(0xFF000004u)};
constexpr TColor Window{std::int32_t(0xFF000005u)};
constexpr TColor WindowFrame{std::int32_t(0xFF000006u)};
constexpr TColor MenuText{std::int32_t(0xFF000007u)};
constexpr TColor WindowText{std::int32_t(0xFF000008u)};
constexpr TColor CaptionText{std::int32_t(0xFF000009u)};
constexpr TColor ActiveBorder{std::int32_t(0xFF00000Au)};
constexpr TColor InactiveBorder{std::int32_t(0xFF00000Bu)};
constexpr TColor AppWorkSpace{std::int32_t(0xFF00000Cu)};
constexpr TColor Highlight{std::int32_t(0xFF00000Du)};
constexpr TColor HighlightText{std::int32_t(0xFF00000Eu)};
constexpr TColor BtnFace{std::int32_t(0xFF00000Fu)};
constexpr TColor BtnShadow{std::int32_t(0xFF000010u)};
constexpr TColor GrayText{std::int32_t(0xFF000011u)};
constexpr TColor BtnText{std::int32_t(0xFF000012u)};
constexpr TColor InactiveCaptionText{std::int32_t(0xFF000013u)};
constexpr TColor BtnHighlight{std::int32_t(0xFF000014u)};
constexpr TColor DkShadow3D{std::int32_t(0xFF000015u)};
constexpr TColor Light3D{std::int32_t(0xFF000016u)};
constexpr TColor InfoText{std::int32_t(0xFF000017u)};
constexpr TColor InfoBk{std::int32_t(0xFF000018u)};
}  // namespace syscolor

// Plain colour constants by their usual names.
namespace clr {
constexpr TColor Black = TColor::fromRGB(0, 0, 0);
constexpr TColor Maroon = TColor::fromRGB(128, 0, 0);
constexpr TColor Green = TColor::fromRGB(0, 128, 0);
constexpr TColor Olive = TColor::fromRGB(128, 128, 0);
constexpr TColor Navy = TColor::fromRGB(0, 0, 128);
constexpr TColor Purple = TColor::fromRGB(128, 0, 128);
constexpr TColor Teal = TColor::fromRGB(0, 128, 128);
constexpr TColor Gray = TColor::fromRGB(128, 128, 128);
constexpr TColor Silver = TColor::fromRGB(192, 192, 192);
constexpr TColor Red = TColor::fromRGB(255, 0, 0);
constexpr TColor Lime = TColor::fromRGB(0, 255, 0);
constexpr TColor Yellow = TColor::fromRGB(255, 255, 0);
constexpr TColor Blue = TColor::fromRGB(0, 0, 255);
constexpr TColor Fuchsia = TColor::fromRGB(255, 0, 255);
constexpr TColor Aqua = TColor::fromRGB(0, 255, 255);
constexpr TColor White = TColor::fromRGB(255, 255, 255);
// A marker to compare against before converting: ColorToRGB would mask it to 0xFFFFFF, plain
// white, and Default to black.
constexpr TColor None{0x1FFFFFFF};
constexpr TColor Default{0x20000000};
}  // namespace clr

// Resolves a system colour to its RGB value; plain colours come back unchanged.
TColor ColorToRGB(TColor c);
QRgb toQRgb(TColor c, int alpha = 255);
QColor toQColor(TColor c);
// Alpha is dropped and the top byte is 0, so a system colour sent through QRgb comes back as a
// fixed colour.
TColor fromQRgb(QRgb rgb);
TColor fromQColor(const QColor& c);
