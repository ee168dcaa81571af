// TfrmSplash: the borderless start-up window showing the logo while the windows are created.
#pragma once

#include <QWidget>

class QLabel;

class TfrmSplash : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmSplash(QWidget* parent = nullptr);
  QLabel* Image1 = nullptr;
};
