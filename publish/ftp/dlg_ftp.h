// TdlgFTP ("Add/Modify/Delete FTP Sites"): edits the table of 50 stored FTP sites in place.
// Its list shows the host of every used entry in table order and keeps which entry each line
// stands for.
#pragma once

#include <QDialog>
#include <vector>

#include "editor/settings/ftp_sites.h"
#include "platform/prompt.h"

class QListWidget;
class QPushButton;
class TdlgFTPProperties;

class TdlgFTP : public QDialog {
  Q_OBJECT
 public:
  explicit TdlgFTP(QWidget* parent = nullptr);

  QListWidget* ListBox1 = nullptr;
  QPushButton* suiButton1 = nullptr;  // "OK"
  QPushButton* suiButton2 = nullptr;  // "&Add"
  QPushButton* suiButton3 = nullptr;  // "&Modify"
  QPushButton* suiButton4 = nullptr;  // "&Delete"

  // The table edited: Form1's when not set.
  TFTPSites* FTPSites = nullptr;
  TFTPSites& Sites();

  // Refills the list from the table and repaints it.
  void RefreshSiteList();
  // The table entry a list line stands for, or -1.
  int SiteOfLine(int line) const;

  void LMDShapeButton2Click();  // Add
  void LMDShapeButton1Click();  // Modify
  void LMDShapeButton3Click();  // Delete
  TModalResult ShowModal();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void FormCreate();
  void FormShow();
  void AfterEdit();
  TdlgFTPProperties* Properties();

  std::vector<int> lineSites_;
  TFTPSites ownSites_;
  TdlgFTPProperties* ownProperties_ = nullptr;  // when the program's one is not there
};

extern TdlgFTP* dlgFTP;
