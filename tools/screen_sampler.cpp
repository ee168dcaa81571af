// The screen sampler over the window system's screen grab.
#include "tools/screen_sampler.h"

#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

namespace {
// Reads the colour of one pixel under the mouse through Qt's screen grab. The constructor decides
// from the platform name whether that can work, so the application object must exist by then. The
// stored reason doubles as the flag: while it is not empty, ColorUnderCursor returns nullopt
// without trying.
class TGrabSampler : public TScreenSampler {
 public:
  TGrabSampler() {
    const QString platform = QGuiApplication::platformName();
    if (platform != QLatin1String("xcb"))
      unavailable_ = QStringLiteral(
                         "The screen cannot be read on this display (%1), so the colour under "
                         "the mouse cannot be picked. Colours can still be set from the "
                         "colour dialogs.")
                         .arg(platform);
  }

  std::optional<TColor> ColorUnderCursor() override {
    if (!unavailable_.isEmpty()) return std::nullopt;
    const QPoint pos = QCursor::pos();
    QScreen* screen = QGuiApplication::screenAt(pos);
    // screenAt gives null when the position lies on no screen.
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return std::nullopt;
    // The grab counts from the screen's own corner: a cursor at x = 2000 on a screen starting at
    // 1920 reads column 80.
    const QPoint local = pos - screen->geometry().topLeft();
    const QImage pixel = screen->grabWindow(0, local.x(), local.y(), 1, 1).toImage();
    if (pixel.isNull() || pixel.width() < 1 || pixel.height() < 1) return std::nullopt;
    return fromQRgb(pixel.pixel(0, 0));
  }

  QString Unavailable() const override { return unavailable_; }

 private:
  QString unavailable_;
};
}  // namespace

std::unique_ptr<TScreenSampler> CreateScreenSampler() { return std::make_unique<TGrabSampler>(); }
