// The main window's "Power Preview" command: the options dialog, then the drawn variations in
// the modeless viewer.
#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QMenu>
#include <QPushButton>

#include "editor/dialogs/dlg_power_preview.h"
#include "editor/dialogs/dlg_power_viewer.h"
#include "editor/main_window/main_window.h"
#include "objects/art_panel.h"
#include "platform/prompt.h"
#include "platform/widgets/fold_panel.h"

namespace {
// Adds the Power Preview commands and runs them: dlgPowerPreview collects the options,
// GenerateCombinations prepares the variations in dlgPowerViewer, and the viewer then opens beside
// the main window. A missing size folder and a failed generation both end with this message.
const QString kNoBackgroundImages =
    QStringLiteral("No other background images could be found for this size.");
}

void TForm1::BuildPowerPreviewCommand() {
  LMDShapeButton50 = new QPushButton(QStringLiteral("Power Preview"), suiTabSheet1);
  LMDShapeButton50->setObjectName(QStringLiteral("LMDShapeButton50"));
  LMDShapeButton50->setGeometry(150, 20, 120, 32);
  connect(LMDShapeButton50, &QPushButton::clicked, this, &TForm1::LMDShapeButton50Click);
  PowerPreview1 = new QAction(QStringLiteral("&Power Preview"), this);
  PowerPreview1->setObjectName(QStringLiteral("PowerPreview1"));
  connect(PowerPreview1, &QAction::triggered, this, &TForm1::LMDShapeButton50Click);
  // Above the separator that keeps Exit apart.
  const QList<QAction*> actions = mnuFile->actions();
  const qsizetype exit = actions.indexOf(Exit1);
  // With Exit1 at index 5 the entry goes before action 4, the separator. Index 0 or -1 has no
  // action before it, so Exit1 itself is then the anchor.
  mnuFile->insertAction(exit > 0 ? actions.at(exit - 1) : Exit1, PowerPreview1);
}

void TForm1::LMDShapeButton50Click() {
  if (!dlgPowerPreview || !dlgPowerViewer || !Preview) return;
  // A combo box without a choice has index -1; the first style is chosen so that the dialog opens
  // with a valid one.
  if (dlgPowerPreview->suicbGradientStyle->currentIndex() < 0)
    dlgPowerPreview->suicbGradientStyle->setCurrentIndex(0);
  dlgPowerPreview->suiPanel1->SetCaptionColor(clr::White);
  if (dlgPowerPreview->exec() != QDialog::Accepted) return;
  const TPowerOptions options = dlgPowerPreview->Options();
  // The size folder must be there and hold a picture the viewer can show.
  if (options.Background == TPowerBackground::Images &&
      !QFileInfo(PowerSizeFolder(BackgroundDirectory, Preview->width(), Preview->height()))
           .isDir()) {
    prompt::MessageBox(QStringLiteral("Quorvex"), kNoBackgroundImages, mbOK);
    return;
  }
  if (!dlgPowerViewer->GenerateCombinations(*this, options)) {
    prompt::MessageBox(QStringLiteral("Quorvex"), kNoBackgroundImages, mbOK);
    return;
  }
  // The viewer may still be open from an earlier run; raising and activating it brings it to the
  // front in that case too.
  dlgPowerViewer->show();
  dlgPowerViewer->raise();
  dlgPowerViewer->activateWindow();
}
