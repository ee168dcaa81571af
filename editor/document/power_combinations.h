// The design-variation viewer's core: the random combinations of background, font and text
// colour, the size folder's pictures and the paging five records at a time. No widgets.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include "platform/color.h"

// What the background of a variation is drawn from (the options dialog's radio group order).
enum class TPowerBackground { Colors = 0, Gradients = 1, Images = 2, NoChange = 3 };

struct PowerCombination {
  int PictureIndex = 0;  // into the picture list, 0-based
  TColor BackColor;      // the background colour, or the gradient's start colour
  TColor EndColor;
  int GradientStyle = 1;  // 1..9 in the style list's caption order
  QString FontName;
  TColor TextColor;
};

struct TPowerOptions {
  int Count = 100;
  bool ChangeFonts = true;
  bool ChangeColors = true;
  TPowerBackground Background = TPowerBackground::Colors;
  int GradientColors = 48;
  int GradientStyleChoice = 0;  // 0 "Random", else 1..10 in caption order
};

inline constexpr int kMinPowerCombinations = 1;
inline constexpr int kMaxPowerCombinations = 1000;
inline constexpr int kPowerCanvases = 5;

// Draws a whole number 0..k-1 (0 when k is below 1).
using TRandomDraw = std::function<int(int k)>;

// The program's one generator for the variations, seeded once when it is made.
class TPowerRandom {
 public:
  TPowerRandom();
  explicit TPowerRandom(std::uint32_t seed) : engine_(seed) {}
  int operator()(int k);

 private:
  std::mt19937 engine_;
};

// Three draws, blue first, then green, then red, each 0..254.
TColor RandomPowerColor(const TRandomDraw& random);

// One record per combination, numbered from 1 by the caller (record r is element r - 1). The
// count is kept within 1..1000. Pictures are drawn from all of the `pictureCount` but the first
// and the last (index 0 with fewer than three); fonts from all but the last of `fonts`.
std::vector<PowerCombination> DrawPowerCombinations(const TPowerOptions& options, int pictureCount,
                                                    const QStringList& fonts,
                                                    const TRandomDraw& random);

// The pictures of a size folder the viewer can show, by name. Metafiles and icons are left out:
// the program's picture classes do not read them.
QStringList PowerPictureFiles(const QString& folder);

// The size folder of the background library: "<library>/<width>X<height>".
QString PowerSizeFolder(const QString& library, int width, int height);

// The records on the page and which page directions are open.
struct TPowerPage {
  int First = 1;
  int Last = 1;
  bool PreviousEnabled = false;
  bool NextEnabled = false;

  static TPowerPage Start(int count);
  void Next(int count);
  void Previous(int count);
  // Whether canvas k (1..5) shows a record.
  bool Shows(int k) const { return Last >= First + k - 1; }
};
