// The splash window.
#include "app/splash.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QScreen>

#include "platform/folders.h"

// Builds the logo window at a fixed 468x60 and places it in the middle of the primary screen, if
// there is one.
TfrmSplash::TfrmSplash(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("frmSplash"));
  setFixedSize(468, 60);
  Image1 = new QLabel(this);
  Image1->setGeometry(0, 0, 468, 60);
  Image1->setPixmap(QPixmap(ProgramDirectory() + QStringLiteral("splash.png")));
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->geometry();
    // A 1920x1080 screen at the origin gives (726, 510).
    move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
  }
}
