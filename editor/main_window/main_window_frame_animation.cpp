// The Animation tab's "Frame by Frame Animation" command of the main window, which hands over to
// the installed frame-by-frame window.
#include <QAction>
#include <QMenu>
#include <QPushButton>

#include "editor/main_window/main_window.h"

void TForm1::BuildFrameAnimationCommand() {
  LMDShapeButton56 = new QPushButton(QStringLiteral("Frame by Frame Animation"), suiTabSheet11);
  LMDShapeButton56->setObjectName(QStringLiteral("LMDShapeButton56"));
  LMDShapeButton56->setGeometry(20, 76, 170, 28);
  connect(LMDShapeButton56, &QPushButton::clicked, this, &TForm1::LMDShapeButton56Click);
  FramebyFrame1 = mnuAnimation->addAction(QStringLiteral("&Frame by Frame"), this,
                                          &TForm1::LMDShapeButton56Click);
  FramebyFrame1->setObjectName(QStringLiteral("FramebyFrame1"));
}

void TForm1::LMDShapeButton56Click() {
  if (AnimationLists.ShowFrameByFrame) AnimationLists.ShowFrameByFrame();
}
