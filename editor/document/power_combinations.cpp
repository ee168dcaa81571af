// The design-variation viewer's combinations, picture list and paging.
#include "editor/document/power_combinations.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

// Draws the table of random design variations, lists the pictures they can use and keeps the
// paging state of the viewer. Random choices in the table go through draw, which clamps whatever
// the supplied function returns, so a result can serve directly as a list index. The paging works
// on 1-based record numbers: Start sets up the first page, and Next and Previous then move it,
// given the record count each time.
TPowerRandom::TPowerRandom() : engine_(std::random_device{}()) {}

int TPowerRandom::operator()(int k) {
  // The distribution requires its lower bound not to exceed the upper one, which k = 0 would break
  // with 0..-1.
  if (k < 1) return 0;
  return std::uniform_int_distribution<int>(0, k - 1)(engine_);
}

namespace {
int draw(const TRandomDraw& random, int k) {
  if (k < 1) return 0;
  // A draw outside the range would index past the lists.
  return std::clamp(random(k), 0, k - 1);
}
}  // namespace

TColor RandomPowerColor(const TRandomDraw& random) {
  // Separate statements fix the order of the draws; as arguments of one call they could be
  // evaluated in any order.
  const int blue = draw(random, 255);
  const int green = draw(random, 255);
  const int red = draw(random, 255);
  return TColor::fromRGB(red, green, blue);
}

std::vector<PowerCombination> DrawPowerCombinations(const TPowerOptions& options, int pictureCount,
                                                    const QStringList& fonts,
                                                    const TRandomDraw& random) {
  const int n = std::clamp(options.Count, kMinPowerCombinations, kMaxPowerCombinations);
  std::vector<PowerCombination> table(static_cast<std::size_t>(n));
  for (PowerCombination& c : table) {
    switch (options.Background) {
      case TPowerBackground::Colors:
        c.BackColor = RandomPowerColor(random);
        break;
      case TPowerBackground::Gradients:
        c.BackColor = RandomPowerColor(random);
        c.EndColor = RandomPowerColor(random);
        // The draw gives 0..8, shifted to the styles 1..9.
        c.GradientStyle = draw(random, 9) + 1;
        break;
      // With 10 pictures the draw gives 0..7, and adding 1 makes it 1..8.
      case TPowerBackground::Images:
        // Neither the first nor the last picture of the list.
        c.PictureIndex = pictureCount >= 3 ? draw(random, pictureCount - 2) + 1 : 0;
        break;
      case TPowerBackground::NoChange:
        break;
    }
    // With a single font the range passed is 0, for which draw returns 0, so that font is used.
    if (options.ChangeFonts && !fonts.isEmpty())
      c.FontName = fonts.at(draw(random, int(fonts.size()) - 1));
    if (options.ChangeColors) c.TextColor = RandomPowerColor(random);
  }
  return table;
}

QStringList PowerPictureFiles(const QString& folder) {
  static const QStringList accepted{QStringLiteral("JPG"), QStringLiteral("JPEG"),
                                    QStringLiteral("GIF"), QStringLiteral("BMP")};
  QStringList files;
  // Sorting by name keeps the picture indices the same from one listing to the next while the
  // folder is unchanged.
  const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files, QDir::Name);
  for (const QFileInfo& f : entries)
    if (accepted.contains(f.suffix().toUpper())) files << f.absoluteFilePath();
  return files;
}

QString PowerSizeFolder(const QString& library, int width, int height) {
  return QDir(library).filePath(QStringLiteral("%1X%2").arg(width).arg(height));
}

TPowerPage TPowerPage::Start(int count) {
  TPowerPage p;
  p.First = 1;
  p.Last = std::min(kPowerCanvases, count);
  p.PreviousEnabled = false;
  p.NextEnabled = count > kPowerCanvases;
  return p;
}

void TPowerPage::Next(int count) {
  First += kPowerCanvases;
  Last += kPowerCanvases;
  if (count < First) {
    First = count;
    PreviousEnabled = false;
  } else {
    PreviousEnabled = NextEnabled = true;
  }
  // With 12 records, page 1..5 becomes 6..10 with both directions open; the next step gives
  // 11..15, cut to 11..12 with Next closed.
  if (Last < count) {
    PreviousEnabled = NextEnabled = true;
  } else {
    Last = count;
    PreviousEnabled = true;
    NextEnabled = false;
  }
}

void TPowerPage::Previous(int count) {
  First -= kPowerCanvases;
  Last -= kPowerCanvases;
  if (First > 1) {
    PreviousEnabled = NextEnabled = true;
  } else {
    // Back at the start the full page is restored, since Last may have been cut: with 7 records,
    // 6..7 becomes 1..5.
    First = 1;
    Last = kPowerCanvases;
    PreviousEnabled = false;
    NextEnabled = true;
  }
  if (Last < count) {
    NextEnabled = true;
  } else {
    Last = count;
    PreviousEnabled = NextEnabled = false;
  }
}
