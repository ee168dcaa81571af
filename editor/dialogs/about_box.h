// TfrmAboutBox: the "About Quorvex" box with the program's picture and version.
#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

class TfrmAboutBox : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmAboutBox(QWidget* parent = nullptr);
  void FormCreate();

  QLabel* Image1 = nullptr;
  QFrame* Bevel1 = nullptr;
  QFrame* Bevel2 = nullptr;
  QLabel* Label1 = nullptr;  // "Version: 9.0.2"
  QPushButton* OKButton = nullptr;
};

extern TfrmAboutBox* frmAboutBox;
