// The controls of the "Size" tab and the rulers' menu item, by their designer names. TForm1
// inherits the struct; the handlers are TForm1 members in main_window_size.cpp.
#pragma once

#include <QSize>
#include <QString>
#include <array>
#include <optional>

class QAction;
class TRadioGroup;
class TSpinField;

struct TSizePreset {
  const char* caption;
  int width;
  int height;
};
// The "Common Web Graphic Sizes" items; the last one, "Custom Size", has no size of its own.
inline constexpr std::array<TSizePreset, 21> kSizePresets{{
    {"468 X 60      Standard", 468, 60},           {"728 X 90      Leaderboard", 728, 90},
    {"234 X 60      Half-Banner", 234, 60},        {"392 X 72      Banner w/Nav Bar", 392, 72},
    {"125 X 125    Square Button", 125, 125},      {"120 X 240    Vertical Banner", 120, 240},
    {"88 X 31        Small Button", 88, 31},       {"300 X 250    Medium Rectangle", 300, 250},
    {"240 X 400    Vertical Rectangle", 240, 400}, {"336 X 280    Large Rectangle", 336, 280},
    {"250 X 250    Square Pop-Up", 250, 250},      {"180 X 150    Rectangle", 180, 150},
    {"160 X 600    Wide Skyscraper", 160, 600},    {"120 X 600    Skyscraper", 120, 600},
    {" 120 X 90     Button 1", 120, 90},           {" 120 X 60     Button 2", 120, 60},
    {" 300 X 600   Half Page Ad", 300, 600},       {" 80   X  15    Blog Button", 80, 15},
    {" 485 X 68     Facebook Banner", 485, 68},    {" 850 x 315   Facebook Cover", 850, 315},
    {"                   Custom Size", 0, 0},
}};
inline constexpr int kCustomSizeItem = 20;
inline constexpr int kMinBannerSide = 10;

struct TForm1SizeTab {
  TRadioGroup* suiRadioGroup1 = nullptr;  // "Common Web Graphic Sizes"
  TSpinField* suiSpinEdit1 = nullptr;     // "Width"
  TSpinField* suiSpinEdit2 = nullptr;     // "Height"
  QAction* HeightRuler1 = nullptr;        // View > "Show Rulers"
  // The last width and height applied from the fields.
  int AppliedWidth = 468;
  int AppliedHeight = 60;
  // Set while a preset changes the width: that change takes no snapshot of its own.
  bool PresetWidthChange = false;
  // The canvas side and the window size when typing into a size field began: a typed size that
  // is refused on leaving the field puts them back, even if keystrokes in range resized the
  // canvas on the way; one that is accepted is one undo step.
  struct TSizeBeforeTyping {
    int side = 0;
    QSize window;
  };
  std::optional<TSizeBeforeTyping> WidthBeforeTyping, HeightBeforeTyping;
};
