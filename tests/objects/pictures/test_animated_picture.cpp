// Picture controls showing an animated GIF: the canvas render steps through the composed
// frames as the painter plays them, and a copied GIF picture keeps its frames.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <atomic>

#include "codecs/gif/gif_image.h"
#include "objects/art_panel.h"
#include "objects/pictures/image_control.h"
#include "objects/pictures/trans_image.h"
#include "support/test_support.h"

namespace {
class InstantClock : public TPainterClock {
 public:
  qint64 NowMs() override { return now_; }
  bool WaitOn(TAutoResetEvent& event, int ms) override {
    if (ms < 0) return event.Wait(-1);
    now_ += ms;
    return event.TryTake();
  }
  void SleepMs(int ms) override { now_ += ms; }
  std::atomic<qint64> now_{0};
};

const QString kGif = QStringLiteral("/gif-suite/animated_loop.gif");

bool SameOpaquePixels(const QImage& ours, const QImage& expected) {
  const QImage a = ours.convertToFormat(QImage::Format_ARGB32);
  const QImage b = expected.convertToFormat(QImage::Format_ARGB32);
  if (a.size() != b.size()) return false;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (qAlpha(b.pixel(x, y)) == 255 && (a.pixel(x, y) & 0xFFFFFF) != (b.pixel(x, y) & 0xFFFFFF))
        return false;
  return true;
}
}  // namespace

TEST(AnimatedPicture, CanvasRenderFollowsThePainter) {
  SKIP_WITHOUT_TESTDATA();
  TArtPanel panel;
  panel.resize(100, 100);
  auto* image = new TImage(&panel);
  image->resize(100, 100);
  image->Picture().LoadFromFile(testsupport::testdataDir() + kGif);
  auto* gif = dynamic_cast<TGIFImage*>(image->Picture().Graphic());
  ASSERT_NE(gif, nullptr);
  gif->PainterClock = std::make_shared<InstantClock>();
  image->PictureChanged();
  image->show();

  std::vector<QImage> shots;
  const auto repaint = gif->OnChange;
  ASSERT_TRUE(repaint);
  bool running = false;
  gif->OnChange = [&] {
    repaint();
    // While the first render waits for frame 0, a nested Draw of the image draws nothing.
    if (running && shots.size() < 5) shots.push_back(panel.RenderBanner());
  };
  shots.push_back(panel.RenderBanner());  // starts the painter and shows frame 0
  running = true;
  QElapsedTimer t;
  t.start();
  while (shots.size() < 5 && t.elapsed() < 10000) QCoreApplication::processEvents();
  ASSERT_EQ(shots.size(), 5u);
  auto frame = [](int k) {
    return QImage(testsupport::testdataDir() +
                  QString("/gif-suite/frames/animated_loop-%1.png").arg(k % 4));
  };
  // On a loaded machine the painter may be a frame ahead when the first shot is taken; from
  // there every shot must be the next frame, round the loop.
  int first = 0;
  while (first < 4 && !SameOpaquePixels(shots[0], frame(first))) ++first;
  ASSERT_LT(first, 4) << "the first shot is no frame of the animation";
  for (int i = 1; i < 5; ++i)
    EXPECT_TRUE(SameOpaquePixels(shots[size_t(i)], frame(first + i))) << "shot " << i;
  delete image;  // ends the painter that loops for ever
  EXPECT_TRUE(panel.children().isEmpty());
}

TEST(AnimatedPicture, TransImageKeepsEveryFrameOfACopiedGif) {
  SKIP_WITHOUT_TESTDATA();
  TPicture source;
  source.LoadFromFile(testsupport::testdataDir() + kGif);
  TTransImage control;
  control.SetPicture(source);
  auto* gif = dynamic_cast<TGIFImage*>(control.Picture().Graphic());
  ASSERT_NE(gif, nullptr);
  EXPECT_EQ(gif->Frames().GetCount(), 4);
  EXPECT_TRUE(gif->OnChange) << "frames repaint the control";
}
