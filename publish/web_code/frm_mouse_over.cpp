// The mouse-over window.
#include "publish/web_code/frm_mouse_over.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>

#include "codecs/picture.h"
#include "editor/main_window/help.h"
#include "editor/main_window/main_window.h"
#include "platform/exception_text.h"
#include "platform/prompt.h"
#include "platform/widgets/fold_panel.h"
#include "publish/web_code/mouse_over.h"
#include "publish/web_code/web_code_commands.h"
#include "publish/web_code/web_code_support.h"
#include "publish/web_code/web_page.h"

// Turns a link and the addresses of a default, a mouse-over and an on-click picture into script
// and link code. Picking a picture loads a local preview and, for the mouse-over and on-click
// pictures, fills in the web address. The create button reads the four address boxes and replaces
// the memo's text; copying and previewing then work from the memo alone. A later change in a box
// therefore has no effect until the code is created again.
TfrmMouseOver* frmMouseOver = nullptr;

namespace {
// The largest size of a preview, used both for the first layout and by LoadPreview, which goes
// back to it before fitting a new picture.
constexpr int kPreviewWidth = 170;
constexpr int kPreviewHeight = 60;

QLineEdit* labelledEdit(QWidget* parent, const char* name, const QString& label, int top) {
  return webcode::LabelledEdit(parent, name, label, 200, top, 380);
}
using webcode::PlacedButton;

QLabel* preview(QWidget* parent, const char* name, int top) {
  auto* l = new QLabel(parent);
  l->setObjectName(QString::fromLatin1(name));
  l->setGeometry(12, top, kPreviewWidth, kPreviewHeight);
  // The pixmap is scaled to fill the label, so the label's size alone decides how large a picture
  // appears. LoadPreview relies on this.
  l->setScaledContents(true);
  l->setFrameStyle(QFrame::Box);
  return l;
}
}  // namespace

// Builds the window at fixed positions. The three picture rows are 70 pixels apart, and the parts
// of a row are placed separately: the row at 80 has its preview at 74 and its button at 124.
// Moving a row means changing all three numbers.
TfrmMouseOver::TfrmMouseOver(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmMouseOver"));
  help::SetHelpContext(this, 34);
  setWindowTitle(QStringLiteral("Create Mouse-Over Code"));
  resize(830, 616);
  suiEdit1 = labelledEdit(this, "suiEdit1", QStringLiteral("Button Web Page Link"), 10);
  suiEdit2 = labelledEdit(this, "suiEdit2", QStringLiteral("Default Image Name and Location"), 80);
  suiEdit3 =
      labelledEdit(this, "suiEdit3", QStringLiteral("Mouse-Over Image Name and Location"), 150);
  suiEdit4 =
      labelledEdit(this, "suiEdit4", QStringLiteral("On-Click Image Name and Location"), 220);
  Image1 = preview(this, "Image1", 74);
  Image2 = preview(this, "Image2", 144);
  Image3 = preview(this, "Image3", 214);
  suiButton2 =
      PlacedButton(this, "suiButton2", QStringLiteral("Default Image"), {200, 124, 140, 24});
  suiButton3 =
      PlacedButton(this, "suiButton3", QStringLiteral("Mouse-Over Image"), {200, 194, 140, 24});
  suiButton4 =
      PlacedButton(this, "suiButton4", QStringLiteral("On-Click Image"), {200, 264, 140, 24});
  suiButton5 = PlacedButton(this, "suiButton5", QStringLiteral("Create Mouse-Over Code"),
                            {12, 296, 180, 28});
  suiMemo1 = webcode::CodeMemo(this, "suiMemo1", {12, 330, 568, 170});
  suiButton6 =
      PlacedButton(this, "suiButton6", QStringLiteral("Copy to Clipboard"), {12, 508, 160, 30});
  suiButton7 = PlacedButton(this, "suiButton7", QStringLiteral("Preview in Web Browser"),
                            {180, 508, 180, 30});
  suiButton1 = PlacedButton(this, "suiButton1", QStringLiteral("OK"), {480, 508, 100, 30});
  suiPanel1 = webcode::InstructionsPanel(
      this, QStringLiteral("Mouse-Over Instructions"), {600, 10, 220, 433},
      QStringLiteral("Enter the link and the web addresses of the normal, mouse-over and on-click "
                     "pictures, then click Create Mouse-Over Code. Put the first part of the code "
                     "in the page's HEAD section and the second where the button goes."),
      200);
  lblLinkWarning = webcode::WarningLabel(this, "lblLinkWarning", {12, 546, 568, 60});
  webcode::AddCopyMenu(suiMemo1, [this] { LMDShapeButton1Click(); });
  // The three dialogs share one filter, in which descriptions and patterns alternate between the
  // bars. The first entry covers all the listed extensions together.
  for (TFileDialog* d : {&OpenPictureDialog1, &OpenPictureDialog2, &OpenPictureDialog3}) {
    d->Filter = QStringLiteral(
        "All (*.gif;*.jpg;*.jpeg;*.png;*.bmp)|*.gif;*.jpg;*.jpeg;*.png;*.bmp|GIF Image "
        "(*.gif)|*.gif|JPEG Image (*.jpg;*.jpeg)|*.jpg;*.jpeg|PNG Image (*.png)|*.png|Bitmaps "
        "(*.bmp)|*.bmp");
  }

  connect(suiButton2, &QPushButton::clicked, this, &TfrmMouseOver::LMDShapeButton3Click);
  connect(suiButton3, &QPushButton::clicked, this, &TfrmMouseOver::LMDShapeButton4Click);
  connect(suiButton4, &QPushButton::clicked, this, &TfrmMouseOver::LMDShapeButton5Click);
  connect(suiButton5, &QPushButton::clicked, this, &TfrmMouseOver::LMDShapeButton23Click);
  connect(suiButton6, &QPushButton::clicked, this, &TfrmMouseOver::LMDShapeButton1Click);
  connect(suiButton7, &QPushButton::clicked, this, &TfrmMouseOver::LMDShapeButton6Click);
  connect(suiButton1, &QPushButton::clicked, this, &QDialog::accept);
  FormCreate();
}

void TfrmMouseOver::FormCreate() { SetSkinColor(this); }

void TfrmMouseOver::FormShow() { suiPanel1->SetFolded(true); }

void TfrmMouseOver::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Only a show made by the program folds the instructions; restoring a minimized window leaves
  // them as they were.
  if (!event->spontaneous()) FormShow();
}

bool TfrmMouseOver::ExecuteOpenDialog(TFileDialog& dialog) { return dialog.Execute(this); }

void TfrmMouseOver::LoadPreview(QLabel* view, const QString& path) {
  TPicture picture;
  picture.LoadFromFile(path);
  // A picture without a graphic becomes a null image of size 0 x 0, so the code below needs no
  // separate null check.
  const QImage image = picture.Graphic() ? picture.Graphic()->ToImage() : QImage();
  // An earlier small picture may have shrunk the label, so the full size is restored before the
  // new picture is measured. Both sides must fit for a picture to keep its own size: 100 x 40
  // does, while 340 x 60 is squeezed to half its width.
  view->resize(kPreviewWidth, kPreviewHeight);
  if (image.width() <= kPreviewWidth && image.height() <= kPreviewHeight)
    view->resize(image.size());
  view->setPixmap(QPixmap::fromImage(image));
}

// Lets the user choose a file, shows it and then fills in its address. Cancelling, a missing file
// or a picture that fails to load returns early, so the address box changes only after the preview
// has succeeded.
void TfrmMouseOver::PickPicture(TFileDialog& dialog, QLabel* view, QLineEdit* address) {
  if (!ExecuteOpenDialog(dialog)) return;
  const QString file = dialog.FileName;
  if (!QFileInfo(file).isFile()) {
    prompt::ShowMessage(QStringLiteral("The file does not exist."));
    return;
  }
  try {
    LoadPreview(view, file);
  } catch (const std::exception& e) {
    prompt::ShowMessage(ExceptionText(e));
    return;
  }
  // Without an address box or a main window only the preview changes. Just the file's name goes
  // into the address, joined with the main window's default site and image folder, because the
  // local folder means nothing on the server.
  if (address && Form1)
    address->setText(webcodecommands::MouseOverAddress(
        Form1->DefaultWebSite, Form1->DefaultWebImageDirectory, QFileInfo(file).fileName()));
}

// No address box is passed here, so choosing the default picture leaves suiEdit2 as it is.
void TfrmMouseOver::LMDShapeButton3Click() { PickPicture(OpenPictureDialog1, Image1, nullptr); }
void TfrmMouseOver::LMDShapeButton4Click() { PickPicture(OpenPictureDialog2, Image2, suiEdit3); }
void TfrmMouseOver::LMDShapeButton5Click() { PickPicture(OpenPictureDialog3, Image3, suiEdit4); }

void TfrmMouseOver::LMDShapeButton23Click() {
  const TMouseOverInput in{suiEdit1->text(), suiEdit2->text(), suiEdit3->text(), suiEdit4->text()};
  suiMemo1->clear();
  // Each click draws a new picture name, so creating the code twice from the same boxes usually
  // gives different text. The name ties the picture to its handlers, so code already pasted into a
  // page must be replaced as a whole, not in part.
  suiMemo1->setPlainText(mouseover::CodeLines(in, mouseover::RandomImageName()).join(u'\n'));
  // CodeLines makes the same test and leaves out the link, so the code is already in the memo at
  // this point and only the explanation remains. The two tests must stay the same, or the warning
  // would not match the code.
  const bool refused = webpage::IsScriptAddress(in.link);
  // An accepted link clears the text and hides the label, which removes a warning left from an
  // earlier click.
  lblLinkWarning->setText(refused ? webpage::ScriptAddressRefusal(in.link) : QString());
  lblLinkWarning->setVisible(refused);
  // The message box is shown once per click, while the label keeps the reason in view after the
  // box is closed.
  if (refused)
    prompt::MessageBox(QStringLiteral("Quorvex"), webpage::ScriptAddressRefusal(in.link), mbOK);
}

QStringList TfrmMouseOver::MemoLines() const { return webcode::MemoLines(suiMemo1); }

void TfrmMouseOver::LMDShapeButton1Click() {
  webcode::CopyText(MemoLines().join(QStringLiteral("\r\n")));
}

void TfrmMouseOver::LMDShapeButton6Click() {
  const QStringList lines = MemoLines();
  if (lines.isEmpty()) {
    prompt::MessageBox(QStringLiteral("Quorvex"),
                       QStringLiteral("Create the Mouse-Over Code before previewing the results "
                                      "in the web browser."),
                       mbOK);
    return;
  }
  // The memo's lines go in unchanged. PreviewPageLines looks among them for the end-of-header line
  // to know where the page's body starts.
  webcode::PreviewPage(webcode::TempFolder() + mouseover::kPreviewFileName,
                       mouseover::PreviewPageLines(lines));
}
