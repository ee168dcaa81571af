// The Animation tab's "One Step Animation" command of the main window, which hands over to the
// installed one-step window.
#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

#include "editor/main_window/main_window.h"
#include "platform/prompt.h"

// Adds the button and an Animation menu placed before Help, both leading to LMDShapeButton55Click,
// which opens the one-step window through the OneStep.Show callback.
void TForm1::BuildOneStepCommand() {
  LMDShapeButton55 = new QPushButton(QStringLiteral("One Step Animation"), suiTabSheet11);
  LMDShapeButton55->setObjectName(QStringLiteral("LMDShapeButton55"));
  LMDShapeButton55->setGeometry(20, 40, 170, 28);
  connect(LMDShapeButton55, &QPushButton::clicked, this, &TForm1::LMDShapeButton55Click);
  mnuAnimation = new QMenu(QStringLiteral("&Animation"), this);
  mnuAnimation->setObjectName(QStringLiteral("Animation1"));
  menuBar()->insertMenu(mnuHelp->menuAction(), mnuAnimation);
  OneStep1 =
      mnuAnimation->addAction(QStringLiteral("&One Step"), this, &TForm1::LMDShapeButton55Click);
  OneStep1->setObjectName(QStringLiteral("OneStep1"));
}

void TForm1::LMDShapeButton55Click() {
  // The message only informs: the window opens afterwards whether or not it was shown. The check
  // box is tested for null because BuildProjectControls creates it separately.
  if (suiCheckBox18 && suiCheckBox18->isChecked())
    prompt::MessageBox(QStringLiteral("Quorvex"),
                       QStringLiteral("This image contains a transparent area. The one-step "
                                      "animation cannot contain transparency."),
                       mbOK);
  // An empty callback means that no window is installed, and the command ends without opening one.
  if (OneStep.Show) OneStep.Show();
}
