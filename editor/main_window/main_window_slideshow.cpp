// The Animation tab's "Slide Show Animation" command of the main window, which hands over to
// the installed slide-show window.
#include <QAction>
#include <QMenu>
#include <QPushButton>

#include "editor/main_window/main_window.h"

void TForm1::BuildSlideShowCommand() {
  suiButton10 = new QPushButton(QStringLiteral("Slide Show Animation"), suiTabSheet11);
  suiButton10->setObjectName(QStringLiteral("suiButton10"));
  suiButton10->setGeometry(20, 112, 170, 28);
  connect(suiButton10, &QPushButton::clicked, this, &TForm1::suiButton10Click);
  SlideShow1 =
      mnuAnimation->addAction(QStringLiteral("Slide Show"), this, &TForm1::suiButton10Click);
  SlideShow1->setObjectName(QStringLiteral("SlideShow1"));
}

void TForm1::suiButton10Click() {
  if (SlideShow.Show) SlideShow.Show();
}
