// The "Re-Order Items" dialog: the banner's objects listed front-most first, moved up and down,
// each entry carrying the name of its object.
#pragma once

#include <QDialog>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class QLabel;
class QListWidget;
class QPushButton;
class QToolButton;

class TdlgReOrder : public QDialog {
  Q_OBJECT
 public:
  explicit TdlgReOrder(QWidget* parent = nullptr);

  QLabel* Label1;
  QLabel* Label2;
  QToolButton* SpeedButton1;  // up
  QToolButton* SpeedButton2;  // down
  QListWidget* ListBox1;      // each entry's object name is its item data
  QPushButton* suiButton1;
  QPushButton* suiButton2;

  // Entry text and object name, front-most first; selects the first entry.
  void Fill(const QList<QPair<QString, QString>>& entries);
  // The object names in list order.
  QStringList Names() const;

  void SpeedButton1Click();
  void SpeedButton2Click();

 private:
  void Swap(int from, int to);
};

extern TdlgReOrder* dlgReOrder;
