// The controls of the "Background" tab, by their designer names. TForm1 inherits the struct; the
// tab's handlers are TForm1 members in main_window_background.cpp.
#pragma once

#include <QString>
#include <array>

class QCheckBox;
class QComboBox;
class QListWidget;
class QPushButton;
class QToolButton;
class TRadioGroup;
class TSpinField;
class TSwatch;

// One entry of the background animation list: caption, file in "background animations/",
// drawn stretched over the canvas.
struct TBackgroundAnimation {
  const char* caption;
  const char* file;
  bool stretched;
};
inline constexpr std::array<TBackgroundAnimation, 23> kBackgroundAnimations{{
    {"Scrolling Stars", "scrollingstars.gif", false},
    {"Blue Pulse", "blue pulse.gif", true},
    {"Blue Rays", "blue rays.gif", false},
    {"Blue Stripes", "bluestripes.gif", false},
    {"Green Stripes", "greenstripes.gif", false},
    {"Green Hypnotize", "greenhypnotize.gif", true},
    {"Hearts", "hearts.gif", false},
    {"Orange Rays", "orange rays.gif", false},
    {"Red & White Stripes", "redandwhitestripes.gif", false},
    {"Red Gradient Square", "redsquare.gif", true},
    {"Vertical Green Pulse", "vgreengradient.gif", true},
    {"Twinkle", "twinkle.gif", false},
    {"Blue Starburst", "blue starburst.gif", true},
    {"Aqua Blocks", "aquablocks.gif", true},
    {"Blue Blocks", "blueblocks.gif", true},
    {"Color Blocks", "colorblocks.gif", true},
    {"Green Blocks", "greenblocks.gif", true},
    {"Purple Blocks", "purpleblocks.gif", true},
    {"Red Blocks", "redblocks.gif", true},
    {"Yellow Blocks", "yellowblocks.gif", true},
    {"Rain", "rain.gif", false},
    {"Rainbow", "rainbow.gif", false},
    {"Rainbow 2", "rainbow2.gif", true},
}};
inline const QString kBackgroundAnimationFolder = QStringLiteral("background animations/");
inline const QString kAnimationOutlineRefused =
    QStringLiteral("The background animation can only be used with rectangles.");

struct TForm1BackgroundTab {
  TRadioGroup* suiBackgroundTypeGroup = nullptr;  // "Background Type"
  TRadioGroup* suiRadioGroup13 = nullptr;         // "Shape": the outline
  QPushButton* Button21 = nullptr;                // "Select a Color"
  TSwatch* Panel2 = nullptr;
  QPushButton* suiButton62 = nullptr;       // "Select Background Image"
  QPushButton* LMDShapeButton15 = nullptr;  // "Start Color"
  TSwatch* pnlBackGradS = nullptr;
  QPushButton* LMDShapeButton46 = nullptr;  // "End Color"
  TSwatch* pnlBackGradE = nullptr;
  QToolButton* suiImageButton2 = nullptr;  // swap the gradient colours
  TSpinField* suiSpinEdit3 = nullptr;      // "Number of colors"
  QComboBox* cbsuiGradientStyle = nullptr;
  QCheckBox* chksuiBackgroundGradient = nullptr;  // invisible "Gradient"
  TSpinField* suiSpinEdit4 = nullptr;             // "Border Width"
  QPushButton* Button23 = nullptr;                // "Border Color 1"
  TSwatch* pnlBorderH = nullptr;
  QPushButton* Bordercolor2 = nullptr;  // "Border Color 2"
  TSwatch* pnlBorderS = nullptr;
  QListWidget* suiListBox1 = nullptr;  // background animations
};
