// TRadioGroup: a captioned group of exclusive choices with an item index. Choosing an item, by a
// click or from code, fires Clicked once; showing an object blocks it with a QSignalBlocker.
#pragma once

#include <QGroupBox>
#include <QList>
#include <QStringList>

class QRadioButton;

class TRadioGroup : public QGroupBox {
  Q_OBJECT
 public:
  TRadioGroup(const QString& caption, const QStringList& items, QWidget* parent = nullptr);

  // -1 while no item is chosen.
  int ItemIndex() const;
  void SetItemIndex(int index);
  QRadioButton* Button(int index) const { return buttons_.value(index); }
  int Count() const { return int(buttons_.size()); }

 signals:
  void Clicked();

 private:
  QList<QRadioButton*> buttons_;
};
