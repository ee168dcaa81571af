// The instructions panel of the three compress dialogs as a user sees it: a caption readable on
// its bar, and the views keeping their room when the panel is opened.
#include <gtest/gtest.h>
#include <QApplication>
#include <QLabel>
#include <QToolButton>
#include <cmath>

#include "editor/compress/gif_compress_dialog.h"
#include "editor/compress/jpeg_compress_dialog.h"
#include "editor/compress/png_compress_dialog.h"
#include "support/test_support.h"

namespace {

double luminance(QColor c) {
  auto lin = [](double v) {
    v /= 255.0;
    return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * lin(c.red()) + 0.7152 * lin(c.green()) + 0.0722 * lin(c.blue());
}

double contrast(QColor a, QColor b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The bar's own colour (its most frequent pixel) and how many pixels are of the caption colour.
std::pair<QColor, int> barPixels(const QImage& bar, QColor caption) {
  std::map<QRgb, int> counts;
  int captionPixels = 0;
  for (int y = 0; y < bar.height(); ++y)
    for (int x = 0; x < bar.width(); ++x) {
      const QRgb p = bar.pixel(x, y);
      ++counts[p];
      captionPixels += contrast(QColor(p), caption) < 1.2;
    }
  const auto most = std::max_element(counts.begin(), counts.end(),
                                     [](auto& a, auto& b) { return a.second < b.second; });
  return {QColor(most->first), captionPixels};
}

}  // namespace

TEST(CompressInstructions, CaptionReadableAndViewsKeepTheirRoom) {
  TfrmGifCompress gif;
  TfrmJpegCompress jpeg;
  TfrmpngCompress png;
  for (TCompressDialog* dialog : std::initializer_list<TCompressDialog*>{&gif, &jpeg, &png}) {
    const std::string name = dialog->windowTitle().toStdString();
    // The main window's save colours the caption white; a stand-alone dialog keeps its own.
    if (dialog != &png) dialog->SetInstructionsCaptionColor(clr::White);
    dialog->show();
    QApplication::processEvents();
    const QColor caption = dialog->suiPanel1Bar->palette().color(QPalette::ButtonText);
    const QImage bar = dialog->suiPanel1Bar->grab().toImage();
    const auto [background, captionPixels] = barPixels(bar, caption);
    EXPECT_GE(contrast(background, caption), 4.5)
        << name << " bar " << background.name().toStdString() << " caption "
        << caption.name().toStdString();
    EXPECT_GT(captionPixels, 20) << name << ": the caption is drawn";
    ASSERT_TRUE(dialog->grab().save(testsupport::outputDir() + "/instructions_" +
                                    QString::fromStdString(name).replace(' ', '_') + ".png"));

    // Opened, the instructions scroll in their panel; each view keeps a usable height.
    const int folded = dialog->suiImagePanel3->height();
    dialog->suiPanel1Bar->click();
    QApplication::processEvents();
    EXPECT_TRUE(dialog->Label13->isVisible()) << name;
    EXPECT_GE(dialog->suiImagePanel3->height(), 100) << name << " was " << folded;
    EXPECT_GE(dialog->suiImagePanel4->height(), 100) << name;
    ASSERT_TRUE(dialog->grab().save(testsupport::outputDir() + "/instructions_open_" +
                                    QString::fromStdString(name).replace(' ', '_') + ".png"));
    dialog->suiPanel1Bar->click();
    QApplication::processEvents();
    EXPECT_FALSE(dialog->Label13->isVisible()) << name;
    EXPECT_EQ(dialog->suiImagePanel3->height(), folded) << name;
  }
}
