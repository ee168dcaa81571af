// The data module: shared dialogs, the current colours and the services other windows use.
#pragma once

#include <QObject>

class TDataModule1 : public QObject {
  Q_OBJECT
 public:
  explicit TDataModule1(QObject* parent = nullptr) : QObject(parent) {}
};

extern TDataModule1* DataModule1;
