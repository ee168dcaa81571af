// The link-code window.
#include "publish/web_code/frm_add_html.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QShowEvent>

#include "codecs/picture.h"
#include "editor/main_window/help.h"
#include "editor/main_window/main_window.h"
#include "platform/exception_text.h"
#include "platform/prompt.h"
#include "platform/widgets/fold_panel.h"
#include "platform/widgets/radio_group.h"
#include "publish/web_code/link_code.h"
#include "publish/web_code/web_code_support.h"
#include "publish/web_code/web_page.h"

// Turns the target page, image location and file name into an HTML link and an IMG code, which can
// be copied, previewed and stored with a project. BuildInput gathers the fields,
// linkcode::Generate writes the code, and the results go into suiEdit4 and suiEdit5, where the
// user may change them. LocalLinkCode and generatedLinkCode_ are a pair that remembers the last
// code written here, so the preview can tell it from edited or loaded text. Fields and SetFields
// carry the state to and from a QvdHtmlCode; SetFields clears the pair and replaces stored code
// that has a script address.
TfrmAddHTMLCode* frmAddHTMLCode = nullptr;

namespace {
QLineEdit* labelledEdit(QWidget* parent, const char* name, const QString& label, int top) {
  return webcode::LabelledEdit(parent, name, label, 12, top, 592);
}
using webcode::PlacedButton;
}  // namespace

TfrmAddHTMLCode::TfrmAddHTMLCode(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmAddHTMLCode"));
  help::SetHelpContext(this, 35);
  setWindowTitle(QStringLiteral("Link Image to Website/WebPage (Create HTML Code)"));
  resize(850, 470);
  suiEdit1 = labelledEdit(this, "suiEdit1",
                          QStringLiteral("Website or webpage that the image will link to"), 10);
  suiEdit2 =
      labelledEdit(this, "suiEdit2", QStringLiteral("Image Location on your web server"), 56);
  suiEdit3 = labelledEdit(this, "suiEdit3", QStringLiteral("Image File Name"), 102);
  // Narrows the field to make room for the Find File button: it now ends at 12 + 492 = 504, and
  // the button starts at 512.
  suiEdit3->resize(492, 24);
  suiButton5 = PlacedButton(this, "suiButton5", QStringLiteral("Find File"), {512, 119, 92, 26});
  suiRadioGroup1 = new TRadioGroup(QStringLiteral("Link Location"),
                                   {QStringLiteral("Open new page in the same window"),
                                    QStringLiteral("Open new page in a new window")},
                                   this);
  suiRadioGroup1->setObjectName(QStringLiteral("suiRadioGroup1"));
  suiRadioGroup1->setGeometry(12, 152, 300, 70);
  suiRadioGroup1->SetItemIndex(0);
  suiCheckBox1 = new QCheckBox(QStringLiteral("Include Image Size Information"), this);
  suiCheckBox1->setObjectName(QStringLiteral("suiCheckBox1"));
  suiCheckBox1->setGeometry(330, 160, 240, 22);
  suiCheckBox1->setChecked(true);
  suiButton2 =
      PlacedButton(this, "suiButton2", QStringLiteral("Create HTML Code"), {330, 190, 160, 28});
  suiEdit4 = labelledEdit(this, "suiEdit4", QStringLiteral("HTML Link Code for Web Pages"), 230);
  suiEdit5 = labelledEdit(this, "suiEdit5", QStringLiteral("IMG Code for Forums"), 276);
  suiButton1 =
      PlacedButton(this, "suiButton1", QStringLiteral("Copy HTML Link \r\nCode to Clipboard"),
                   {12, 330, 145, 44});
  suiButton6 = PlacedButton(this, "suiButton6", QStringLiteral("Copy IMG \r\nCode to Clipboard"),
                            {163, 330, 145, 44});
  suiButton3 =
      PlacedButton(this, "suiButton3", QStringLiteral("Preview HTML Link Code in Web Browser"),
                   {314, 330, 290, 44});
  suiButton4 = PlacedButton(this, "suiButton4", QStringLiteral("OK"), {504, 420, 100, 30});
  suiPanel1 = webcode::InstructionsPanel(
      this, QStringLiteral("Linking Instructions"), {620, 10, 220, 433},
      QStringLiteral("Enter the page the banner should open and where the banner will be on "
                     "your web server, then click Create HTML Code. Copy the code into your "
                     "page, and copy the banner to your web server."),
      200);
  lblLinkWarning = webcode::WarningLabel(this, "lblLinkWarning", {12, 378, 480, 84});
  // The menu entry runs the same handler as the Copy IMG button, so both give the same message
  // when there is no code yet.
  webcode::AddCopyMenu(suiEdit5, [this] { LMDShapeButton1Click(); });
  OpenDialog1.Filter =
      QStringLiteral("Graphic Files|*.gif; *.jpeg; *.jpg|Jpeg Files|*.jpeg; *.jpg|Gif Files|*.gif");
  OpenDialog1.Options = ofFileMustExist;

  connect(suiButton2, &QPushButton::clicked, this, &TfrmAddHTMLCode::LMDShapeButton23Click);
  connect(suiButton1, &QPushButton::clicked, this, &TfrmAddHTMLCode::suiButton1Click);
  connect(suiButton6, &QPushButton::clicked, this, &TfrmAddHTMLCode::LMDShapeButton1Click);
  connect(suiButton3, &QPushButton::clicked, this, &TfrmAddHTMLCode::LMDShapeButton3Click);
  connect(suiButton5, &QPushButton::clicked, this, &TfrmAddHTMLCode::suiEdit3Enter);
  connect(suiButton4, &QPushButton::clicked, this, &QDialog::accept);
  FormCreate();
}

void TfrmAddHTMLCode::FormCreate() {
  SetSkinColor(this);
  // Must match the panel height given in the constructor, 433, so that unfolding brings back the
  // full panel.
  suiPanel1->SetUnfoldedHeight(433);
}

void TfrmAddHTMLCode::FormShow() {
  suiPanel1->SetCaptionColor(clr::White);
  suiPanel1->SetFolded(true);
}

// Folds the panel when the program shows the dialog, but not when the window system does, as after
// a minimized window is restored.
void TfrmAddHTMLCode::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous()) FormShow();
}

void TfrmAddHTMLCode::Message(const QString& text) {
  prompt::MessageBox(QStringLiteral("Create HTML Link Code"), text, mbOK);
}

bool TfrmAddHTMLCode::ExecuteOpenDialog(TFileDialog& dialog) { return dialog.Execute(this); }

// Returns false only when the named file exists but cannot be loaded as a picture; the user has
// then seen the error, and the caller should just stop. An empty name, or one that is no file on
// this computer, is accepted, and the width and height keep their initial values. Whether a name
// is required at all is left to FileNameMissing.
bool TfrmAddHTMLCode::BuildInput(TLinkCodeInput& in) {
  in.linkTo = suiEdit1->text();
  in.imageLocation = suiEdit2->text();
  in.imageFileName = suiEdit3->text();
  in.newWindow = suiRadioGroup1->ItemIndex() == 1;
  in.includeSize = suiCheckBox1->isChecked();
  // The size is read even when includeSize is off; Generate receives both and the choice stays
  // with it.
  if (!in.imageFileName.isEmpty() && QFileInfo(in.imageFileName).isFile()) {
    TPicture picture;
    try {
      picture.LoadFromFile(in.imageFileName);
    } catch (const std::exception& e) {
      prompt::ShowMessage(ExceptionText(e));
      return false;
    }
    in.width = picture.Width();
    in.height = picture.Height();
  }
  return true;
}

// Both checks come before any change, so a picture that cannot be read or a blank file name leaves
// the previous code in place.
void TfrmAddHTMLCode::LMDShapeButton23Click() {
  TLinkCodeInput in;
  if (!BuildInput(in)) return;
  if (linkcode::FileNameMissing(in)) {
    Message(linkcode::kFileNameBlank);
    return;
  }
  const TLinkCode code = linkcode::Generate(in);
  // These two and the text of suiEdit4 must be set together. The preview uses LocalLinkCode as
  // long as suiEdit4 still equals generatedLinkCode_, so setting one alone could pair the local
  // code of one link with the web code of another.
  LocalLinkCode = code.localLinkCode;
  generatedLinkCode_ = code.linkCode;
  suiEdit4->setText(code.linkCode);
  suiEdit5->setText(code.imgCode);
  // Marks the project as changed, as the code is part of what Fields returns for it. The main
  // window may be absent.
  if (Form1) Form1->ChangesMade = true;
  ShowLinkWarning(in.linkTo);
  // Comes after the code is in the fields, so a refused target does not stop the user from getting
  // the picture's code. The message is seen once, while the label keeps the reason in view until
  // the next call of ShowLinkWarning.
  if (webpage::IsScriptAddress(in.linkTo)) Message(webpage::ScriptAddressRefusal(in.linkTo));
}

// Also removes an earlier warning: any other target empties the label and hides it.
void TfrmAddHTMLCode::ShowLinkWarning(const QString& target) {
  const bool refused = webpage::IsScriptAddress(target);
  lblLinkWarning->setText(refused ? webpage::ScriptAddressRefusal(target) : QString());
  lblLinkWarning->setVisible(refused);
}

// Copies what the field holds now, including the user's own changes, and not the remembered
// generated code.
void TfrmAddHTMLCode::CopyEdit(const QLineEdit* edit) {
  if (edit->text().isEmpty()) {
    Message(QStringLiteral("Create the HTML Code before copying and pasting."));
    return;
  }
  webcode::CopyText(edit->text());
}

void TfrmAddHTMLCode::suiButton1Click() { CopyEdit(suiEdit4); }
void TfrmAddHTMLCode::LMDShapeButton1Click() { CopyEdit(suiEdit5); }

void TfrmAddHTMLCode::LMDShapeButton3Click() {
  if (suiEdit4->text().isEmpty()) {
    Message(QStringLiteral("Create the HTML Code before previewing."));
    return;
  }
  // The page runs the code it shows. Code that this window did not write (read from a project
  // file, or typed over) is written anew from the fields, so a foreign file cannot put a script
  // into the page.
  QString local = LocalLinkCode;
  QString web = suiEdit4->text();
  // The comparison is exact, so a single typed character leads to new code. After SetFields has
  // loaded a project without a script address, generatedLinkCode_ is empty and any stored code
  // takes this path too. The new code goes into local variables; the text in suiEdit4 and the
  // remembered pair stay as they are.
  if (web != generatedLinkCode_) {
    TLinkCodeInput in;
    if (!BuildInput(in)) return;
    const TLinkCode code = linkcode::Generate(in);
    local = code.localLinkCode;
    web = code.linkCode;
  }
  webcode::PreviewPage(webcode::TempFolder() + linkcode::kPreviewFileName,
                       linkcode::PreviewPageLines(local, web));
}

// A cancelled dialog leaves the file name as it was.
void TfrmAddHTMLCode::suiEdit3Enter() {
  if (ExecuteOpenDialog(OpenDialog1)) suiEdit3->setText(OpenDialog1.FileName);
}

// LocalLinkCode is not part of the stored fields, which is another reason why the preview has to
// build its code anew after a project is loaded.
QvdHtmlCode TfrmAddHTMLCode::Fields() const {
  QvdHtmlCode f;
  f.linkTo = suiEdit1->text();
  f.imageLocation = suiEdit2->text();
  f.imageFileName = suiEdit3->text();
  f.newWindow = suiRadioGroup1->ItemIndex() > 0;
  f.includeSize = suiCheckBox1->isChecked();
  f.linkCode = suiEdit4->text();
  f.imgCode = suiEdit5->text();
  return f;
}

void TfrmAddHTMLCode::SetFields(const QvdHtmlCode& f) {
  suiEdit1->setText(f.linkTo);
  suiEdit2->setText(f.imageLocation);
  suiEdit3->setText(f.imageFileName);
  suiRadioGroup1->SetItemIndex(f.newWindow ? 1 : 0);
  suiCheckBox1->setChecked(f.includeSize);
  // The preview writes its code anew either way, as this window did not write the stored code.
  LocalLinkCode.clear();
  generatedLinkCode_.clear();
  // Looks at the target field first, then into the two stored codes, since code in a project can
  // hold another address than the field. The first address found is the one the warning names, and
  // any of the three is enough to have both codes replaced.
  QString refused = webpage::IsScriptAddress(f.linkTo) ? f.linkTo : QString();
  if (refused.isEmpty()) refused = webpage::ScriptAddressIn(f.linkCode);
  if (refused.isEmpty()) refused = webpage::ScriptAddressIn(f.imgCode);
  ShowLinkWarning(refused);
  if (refused.isEmpty()) {
    // The user's own edits of the code are kept as they were saved.
    suiEdit4->setText(f.linkCode);
    suiEdit5->setText(f.imgCode);
    return;
  }
  // Stored code with a target that runs code is written anew from the fields, which gives no
  // live link to it; the picture keeps the size the stored code gave it.
  TLinkCodeInput in;
  in.linkTo = f.linkTo;
  in.imageLocation = f.imageLocation;
  in.imageFileName = f.imageFileName;
  in.newWindow = f.newWindow;
  in.includeSize = f.includeSize;
  // Reads the size from stored code: " width=468 height=60 >" gives 468 and 60. The two attributes
  // must stand together in this order, right before the closing bracket. Five digits at most keep
  // the numbers at 99999 or below, which fits an int.
  static const QRegularExpression size(QStringLiteral(" width=(\\d{1,5}) height=(\\d{1,5}) >"));
  // Without a match the size keeps its initial values. The picture file is not opened here, unlike
  // in BuildInput, so loading a project does not depend on the file being present or readable.
  if (const QRegularExpressionMatch m = size.match(f.linkCode); m.hasMatch()) {
    in.width = m.captured(1).toInt();
    in.height = m.captured(2).toInt();
  }
  // Without a file name no usable code can be written, so both code fields end up empty in that
  // case.
  const bool writable = !linkcode::FileNameMissing(in);
  const TLinkCode code = linkcode::Generate(in);
  // Code is written only where some was stored, so a project saved before Create HTML Code was
  // used does not gain any. The pair is set together here as well, which lets the preview use this
  // code directly.
  if (writable && !f.linkCode.isEmpty()) {
    LocalLinkCode = code.localLinkCode;
    generatedLinkCode_ = code.linkCode;
  }
  // generatedLinkCode_ was cleared above, so this empties the field when the condition did not
  // hold.
  suiEdit4->setText(generatedLinkCode_);
  // Decided apart from the link code: with an empty stored link code and a stored IMG code,
  // suiEdit4 stays empty while suiEdit5 gets the new code.
  suiEdit5->setText(writable && !f.imgCode.isEmpty() ? code.imgCode : QString());
}
