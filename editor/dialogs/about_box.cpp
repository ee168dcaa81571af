// The About box.
#include "editor/dialogs/about_box.h"

#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/folders.h"
#include "platform/widgets/fold_panel.h"

// Builds a small window with a picture, a version line and an OK button that closes it. Everything
// is set up once in the constructor, and the skin colour is applied at the end, when the child
// widgets exist.
TfrmAboutBox* frmAboutBox = nullptr;

TfrmAboutBox::TfrmAboutBox(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmAboutBox"));
  setWindowTitle(QStringLiteral("About Quorvex"));
  auto* layout = new QVBoxLayout(this);
  Bevel1 = new QFrame(this);
  Bevel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  auto* inner = new QVBoxLayout(Bevel1);
  Image1 = new QLabel(Bevel1);
  // The name is appended directly, so ProgramDirectory must end with a separator. If the picture
  // cannot be loaded, the pixmap is null and the label stays blank.
  Image1->setPixmap(QPixmap(ProgramDirectory() + QStringLiteral("about.png")));
  Image1->setAlignment(Qt::AlignCenter);
  inner->addWidget(Image1);
  Label1 = new QLabel(QStringLiteral("Version: 9.0.2"), Bevel1);
  Label1->setTextFormat(Qt::PlainText);
  Label1->setAlignment(Qt::AlignCenter);
  inner->addWidget(Label1);
  layout->addWidget(Bevel1);
  Bevel2 = new QFrame(this);
  Bevel2->setFrameStyle(QFrame::HLine | QFrame::Sunken);
  layout->addWidget(Bevel2);
  OKButton = new QPushButton(QStringLiteral("OK"), this);
  OKButton->setDefault(true);
  connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
  layout->addWidget(OKButton, 0, Qt::AlignHCenter);
  FormCreate();
}

void TfrmAboutBox::FormCreate() { SetSkinColor(this); }
