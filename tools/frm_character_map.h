// TfrmCharacterMap: the "Character Map" window (modeless). Shows the characters of the font
// selected in the main window, the Alt shortcut of the selected one, and appends it to the
// Text tab's text.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QStatusBar;
class QTableView;
class TCharacterMapModel;
class TFoldPanel;

class TfrmCharacterMap : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmCharacterMap(QWidget* parent = nullptr);

  TFoldPanel* suiPanel1 = nullptr;  // "Character Map Instructions"
  QLabel* TntLabel1 = nullptr;      // "Font Name: " + the font
  QTableView* TntStringGrid1 = nullptr;
  TCharacterMapModel* GridModel = nullptr;
  QStatusBar* suiStatusBar1 = nullptr;
  QLabel* StatusPanel = nullptr;      // the status bar's first panel
  QPushButton* suiButton1 = nullptr;  // "Add Character to Text"

  void FormShow();
  void suiStringGrid1SelectCell(int column, int row);
  void suiButton1Click();
  // The code of the grid's current cell; 0 when there is none.

 protected:
  void showEvent(QShowEvent* event) override;
};

extern TfrmCharacterMap* frmCharacterMap;
