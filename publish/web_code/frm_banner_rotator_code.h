// TfrmBannerRotatorCode: the "Banner Rotator Code" window; shows the generated rotator code,
// copies it whole or the part for an additional rotator, previews it on a test page and copies
// the helper script "iefix.js".
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

class QPlainTextEdit;
class QPushButton;
class TFoldPanel;

class TfrmBannerRotatorCode : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmBannerRotatorCode(QWidget* parent = nullptr);

  QPlainTextEdit* suiMemo1 = nullptr;
  QPushButton* suiButton1 = nullptr;  // OK
  QPushButton* suiButton2 = nullptr;  // Copy iefix.js File
  QPushButton* suiButton3 = nullptr;  // Copy to Clipboard
  QPushButton* suiButton4 = nullptr;  // Preview
  QPushButton* suiButton5 = nullptr;  // Copy Only Code Needed for Additional Banner Rotator
  TFoldPanel* suiPanel1 = nullptr;
  // The addresses the download check could not fetch, listed on the test page.
  QStringList FailedAddresses;

  void FormCreate();
  void FormShow();
  void SetCodeLines(const QStringList& lines);
  QStringList MemoLines() const;
  void suiButton3Click();
  void CopytoClipboard1Click() { suiButton3Click(); }
  void suiButton5Click();
  void suiButton4Click();
  void suiButton2Click();
  // Writes the test page into the temporary folder, with "iefix.js" beside it.
  void WriteTestPage();

  // The folder browser ("Select a Directory"); empty when cancelled. Tests answer it.
  virtual QString SelectDirectory();

 protected:
  void showEvent(QShowEvent* event) override;
};

extern TfrmBannerRotatorCode* frmBannerRotatorCode;
