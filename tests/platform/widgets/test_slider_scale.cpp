// The slider scale as drawn: each caption's ink is centred on the tick its value draws, at any
// width, and no caption is cut off.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPalette>
#include <QSlider>
#include <vector>

#include "platform/widgets/slider_scale.h"
#include "support/test_support.h"

namespace {
// Centres of the runs of columns in `rows` that hold a pixel darker than `gray`; runs closer
// than `gap` columns are one.
std::vector<double> inkCentres(const QImage& image, int top, int bottom, int gray, int gap) {
  std::vector<double> centres;
  int first = -1, last = -1;
  for (int x = 0; x <= image.width(); ++x) {
    bool ink = false;
    for (int y = top; x < image.width() && y <= bottom && !ink; ++y)
      ink = qGray(image.pixel(x, y)) < gray;
    if (ink) {
      if (first < 0 || x - last > gap) {
        if (first >= 0) centres.push_back((first + last) / 2.0);
        first = x;
      }
      last = x;
    }
  }
  if (first >= 0) centres.push_back((first + last) / 2.0);
  return centres;
}
}  // namespace

TEST(SliderScale, CaptionsSitCentredUnderTheirTicksAtAnyWidth) {
  for (const int width : {160, 203, 420}) {
    SCOPED_TRACE(width);
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setRange(0, 4);
    slider->setTickInterval(1);
    slider->setTickPosition(QSlider::TicksBelow);
    // The handle away from the ends, so that only ticks are drawn there.
    slider->setValue(2);
    TSliderScale scale(slider, {"0", "90", "180", "270", "360"});
    QPalette palette = scale.palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::WindowText, Qt::black);
    scale.setPalette(palette);
    scale.setAutoFillBackground(true);
    scale.resize(width, scale.sizeHint().height());
    scale.show();
    QApplication::processEvents();
    const QImage shot = scale.grab().toImage();
    shot.save(testsupport::outputDir() + QStringLiteral("/slider_scale_%1.png").arg(width));

    const QRect s = slider->geometry();
    std::vector<double> ticks = inkCentres(shot, s.bottom() - 4, s.bottom(), 200, 2);
    const std::vector<double> captions =
        inkCentres(shot, s.bottom() + 1, shot.height() - 1, 128, 4);
    // The middle tick lies under the handle.
    ASSERT_EQ(captions.size(), 5u);
    ASSERT_GE(ticks.size(), 4u);
    for (int i = 0; i < 5; ++i) {
      EXPECT_NEAR(captions[i], scale.TickX(scale.CaptionValue(i)), 1.5) << "caption " << i;
      EXPECT_TRUE(scale.rect().contains(scale.CaptionRect(i))) << "caption " << i;
    }
    // The ticks drawn are where the scale takes them to be.
    for (double t : ticks) {
      bool matched = false;
      for (int v = 0; v <= 4; ++v) matched |= std::abs(t - scale.TickX(v)) <= 1.5;
      EXPECT_TRUE(matched) << "tick at " << t;
    }
  }
}
