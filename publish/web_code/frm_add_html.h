// TfrmAddHTMLCode: the "Link Image to Website/WebPage" window; writes the link code that makes
// a saved banner a hyperlink and the forum picture code, copies them and previews them.
#pragma once

#include <QDialog>
#include <QString>

#include "editor/project/project_text.h"
#include "editor/settings/data_module.h"
#include "publish/web_code/link_code.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TFoldPanel;
class TRadioGroup;

class TfrmAddHTMLCode : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmAddHTMLCode(QWidget* parent = nullptr);

  QLineEdit* suiEdit1 = nullptr;  // link target
  QLineEdit* suiEdit2 = nullptr;  // image location on the server
  QLineEdit* suiEdit3 = nullptr;  // image file name (may be a full local path)
  TRadioGroup* suiRadioGroup1 = nullptr;
  QCheckBox* suiCheckBox1 = nullptr;  // "Include Image Size Information"
  QLineEdit* suiEdit4 = nullptr;      // link code
  QLineEdit* suiEdit5 = nullptr;      // forum code
  QPushButton* suiButton1 = nullptr;
  QPushButton* suiButton2 = nullptr;
  QPushButton* suiButton3 = nullptr;
  QPushButton* suiButton4 = nullptr;
  QPushButton* suiButton5 = nullptr;
  QPushButton* suiButton6 = nullptr;
  TFoldPanel* suiPanel1 = nullptr;
  // Says why a link target was left out of the code; hidden otherwise.
  QLabel* lblLinkWarning = nullptr;
  TFileDialog OpenDialog1;
  // The link code with the local file's address, for the preview page only.
  QString LocalLinkCode;

  void FormCreate();
  void FormShow();
  void LMDShapeButton23Click();  // Create HTML Code
  void suiButton1Click();        // copy the link code
  void LMDShapeButton1Click();   // copy the forum code
  void LMDShapeButton3Click();   // preview
  void suiEdit3Enter();          // Find File

  // The fields the project file keeps, and putting them back. The stored code is shown as it was
  // saved, unless it or the target holds an address that runs code: then it is written anew from
  // the fields (the picture's size as the stored code gave it) and the window says why.
  QvdHtmlCode Fields() const;
  void SetFields(const QvdHtmlCode& fields);

  // Shows the file dialog; tests answer it.
  virtual bool ExecuteOpenDialog(TFileDialog& dialog);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // The window's fields as generator input, with the local picture's size; false when the
  // picture could not be read (the user was told).
  bool BuildInput(TLinkCodeInput& input);
  void Message(const QString& text);
  void CopyEdit(const QLineEdit* edit);
  // Shows or hides the warning for the target of the code just written.
  void ShowLinkWarning(const QString& target);
  QString generatedLinkCode_;
};

extern TfrmAddHTMLCode* frmAddHTMLCode;
