// An own text animation of texts in every script typed into the main window: the canvas draws
// them as Qt does, and every frame shows the text as the canvas does, pixel for pixel where the
// frame's motion puts it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <vector>

#include "animation/main_window_fixture.h"
#include "animation/one_step/one_step_animation.h"
#include "editor/main_window/main_window.h"
#include "editor/settings/data_module.h"
#include "objects/art_panel.h"
#include "objects/raster/raster.h"
#include "objects/text/smooth_label.h"
#include "platform/widgets/spin_field.h"
#include "support/ink_measure.h"

namespace {
constexpr int kScrollLeft = 102;

class OwnScriptsTest : public MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    form->Crunch = false;
    form->show();
    form->Preview->resize(728, 90);
    window = std::make_unique<TfrmOneStepAnimation>();
    frmOneStepAnimation = window.get();
    window->FrameRendered = [this](const QImage& frame, int) {
      frames.push_back(frame.convertToFormat(QImage::Format_RGB32));
    };
  }
  void TearDown() override {
    window.reset();
    frmOneStepAnimation = nullptr;
    MainWindowFixture::TearDown();
  }

  // Types the text into the Text tab's box key by key, each press bringing one letter.
  void type(const QString& text) {
    form->TreeNT1->clearSelection();            // the tab gives a new text Arial
    form->suiSpinEdit10->setValueSilently(48);  // 64 pixels to the em
    // No extra between the letters: the canvas places them as Qt's drawing does.
    form->suiSpinEdit12->setValueSilently(-1);
    for (const QChar c : text) {
      QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
      QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
      QApplication::sendEvent(form->TntEdit1, &press);
      QApplication::sendEvent(form->TntEdit1, &release);
    }
  }

  void scrollLeft(int step) {
    frames.clear();
    {
      const QSignalBlocker quiet(window->suiListBox1);
      window->suiListBox1->setCurrentRow(kScrollLeft);
    }
    window->ApplyTypeDefaults();
    window->SuiSpinEdit2->setValue(step);
    window->RenderOwnAnimation(kScrollLeft);
  }

  std::unique_ptr<TfrmOneStepAnimation> window;
  std::vector<QImage> frames;
};
}  // namespace

TEST_F(OwnScriptsTest, ScrollLeftShowsTheTextOfTheCanvasInEveryFrame) {
  const char* texts[] = {
      "\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd",
      "\u0645\u0631\u062d\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645",
      "Tokyo \u65e5\u672c\u8a9e",
      "Sale \u05e9\u05dc\u05d5\u05dd 50%",
  };
  for (const char* t : texts) {
    SCOPED_TRACE(t);
    form->CleanPreview();
    type(QString::fromUtf8(t));
    TSmoothLabel3D* text = form->CurrentText;
    ASSERT_NE(text, nullptr);
    const QImage canvas = form->RenderBannerBitmap().convertToFormat(QImage::Format_RGB32);
    EXPECT_GE(inkmeasure::InkOverlap(inkmeasure::InkOnBackground(canvas, qRgb(255, 255, 255)),
                                     inkmeasure::QtTextDrawing("Arial", 64, QString::fromUtf8(t))),
              0.85);
    scrollLeft(4);
    const int n = 20 / 4;
    ASSERT_EQ(frames.size(), std::size_t(n + 1));
    const int width = canvas.width(), x = text->x();
    const QRect box = text->geometry() & canvas.rect();
    for (int g = 0; g <= n; ++g) {
      // The text comes in from the right edge to its place.
      const int dx = raster::RoundHalfEven(double(width - x) * (n - g) / n);
      int differ = 0, compared = 0;
      for (int py = box.top(); py <= box.bottom(); ++py)
        for (int px = box.left(); px <= box.right() && px + dx < width; ++px) {
          ++compared;
          differ += frames[std::size_t(g)].pixel(px + dx, py) != canvas.pixel(px, py);
        }
      EXPECT_EQ(differ, 0) << "frame " << g << " of " << compared << " pixels";
    }
    EXPECT_EQ(frames.back(), canvas);
  }
}
