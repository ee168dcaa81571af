// The "Add Animated Image" dialog.
#include "editor/dialogs/dlg_add_image.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <algorithm>

#include "platform/prompt.h"

// Asks which frame of an animated GIF to use. The caller sets the number of frames with
// SetFrameCount, and after the dialog is accepted reads the choice from FrameNumber. The spin box
// deliberately allows numbers outside the real range, and FrameNumberProblem does the checking
// when OK is clicked.
TdlgAddImage* dlgAddImage = nullptr;

TdlgAddImage::TdlgAddImage(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("dlgAddImage"));
  setWindowTitle(QStringLiteral("Add Animated Image"));
  setModal(true);
  setFixedSize(440, 201);
  auto* grid = new QGridLayout(this);
  Label3 = new QLabel(
      QStringLiteral("This is an animated GIF.  Only one frame at a time can be added to the "
                     "image.  Choose the frame number to add and then select OK."));
  Label3->setWordWrap(true);
  grid->addWidget(Label3, 0, 0, 1, 3);
  Label1 = new QLabel(QStringLiteral("Total Number of Images: 1"));
  grid->addWidget(Label1, 1, 0, 1, 3);
  Label2 = new QLabel(QStringLiteral("Frame number to use:"));
  grid->addWidget(Label2, 2, 0);
  // The range starts at 0 so that a typed 0 reaches the check and gets its message.
  suiEdit6 = new QSpinBox;
  suiEdit6->setObjectName(QStringLiteral("suiEdit6"));
  suiEdit6->setRange(0, 50);
  suiEdit6->setValue(1);
  grid->addWidget(suiEdit6, 2, 1);
  suiButton2 = new QPushButton(QStringLiteral("O&K"));
  suiButton3 = new QPushButton(QStringLiteral("&Cancel"));
  grid->addWidget(suiButton2, 3, 1);
  grid->addWidget(suiButton3, 3, 2);
  suiButton2->setDefault(true);
  connect(suiButton2, &QPushButton::clicked, this, &TdlgAddImage::BitBtn1Click);
  connect(suiButton3, &QPushButton::clicked, this, &TdlgAddImage::LMDShapeButton3Click);
}

void TdlgAddImage::SetFrameCount(int frames) {
  // At least 1 is kept, so that frame 1 passes the check even for a count of 0; the label still
  // shows the number passed in.
  frameCount_ = std::max(1, frames);
  Label1->setText(QStringLiteral("Total Number of Frames: ") + QString::number(frames));
  // Typed numbers above the count must reach OK's check, so the field itself allows more.
  suiEdit6->setRange(0, std::max(frameCount_, 50) + 1000);
  suiEdit6->setValue(1);
}

int TdlgAddImage::FrameNumber() const {
  bool ok = false;
  // Reads the text and not the value, so an emptied field fails to convert and counts as frame 1.
  const int n = suiEdit6->cleanText().trimmed().toInt(&ok);
  return ok ? n : 1;
}

QString TdlgAddImage::FrameNumberProblem() const {
  const int n = FrameNumber();
  // With 12 frames, 13 is refused and 12 is accepted. As frameCount_ is at least 1, a number below
  // 1 falls through to the next check.
  if (frameCount_ < n)
    return QStringLiteral("The frame number must be less than the total number of frames.");
  if (n < 1) return QStringLiteral("The frame number must be at least 1.");
  return {};
}

void TdlgAddImage::BitBtn1Click() {
  const QString problem = FrameNumberProblem();
  if (!problem.isEmpty()) {
    prompt::ShowMessage(problem);
    // The dialog stays open with the field focused, ready for another number.
    suiEdit6->setFocus();
    return;
  }
  accept();
}

void TdlgAddImage::LMDShapeButton3Click() { reject(); }
