// TTabBuilder: lays out a main-window tab's groups on a grid beside its instruction panel and
// gives each control its designer name. Every tab's Build step uses it.
#pragma once

#include <QGridLayout>
#include <QGroupBox>
#include <QLayout>
#include <QString>
#include <QVBoxLayout>
#include <QWidget>
#include <utility>

#include "platform/color.h"
#include "platform/widgets/spin_field.h"
#include "platform/widgets/swatch.h"

class TTabBuilder {
 public:
  TTabBuilder(QWidget* sheet, int width) {
    auto* area = new QWidget(sheet);
    area->setGeometry(0, 0, width, sheet->height());
    grid_ = new QGridLayout(area);
    grid_->setContentsMargins(6, 6, 6, 6);
    grid_->setSpacing(4);
  }

  QGroupBox* Group(const QString& caption, int row, int column, int rows = 1, int columns = 1) {
    auto* g = new QGroupBox(caption);
    new QVBoxLayout(g);
    g->layout()->setContentsMargins(6, 2, 6, 2);
    g->layout()->setSpacing(2);
    grid_->addWidget(g, row, column, rows, columns);
    return g;
  }
  void Place(QWidget* w, int row, int column, int rows = 1, int columns = 1) {
    grid_->addWidget(w, row, column, rows, columns);
  }
  // Keeps the top of a column free (where the instructions bar lies over the tab).
  void KeepTopFree(int column, int height) {
    auto* spacer = new QWidget;
    spacer->setFixedHeight(height);
    grid_->addWidget(spacer, 0, column);
  }
  template <typename T, typename... Args>
  static T* Add(QGroupBox* group, const char* name, Args&&... args) {
    auto* w = new T(std::forward<Args>(args)...);
    w->setObjectName(QString::fromLatin1(name));
    group->layout()->addWidget(w);
    return w;
  }
  static TSpinField* Spin(QGroupBox* group, const char* name, int min, int max, int value,
                          const QString& hint = QString()) {
    auto* s = Add<TSpinField>(group, name, min, max, value);
    s->setToolTip(hint);
    return s;
  }
  static TSwatch* Swatch(QGroupBox* group, const char* name, TColor color) {
    auto* s = Add<TSwatch>(group, name, color);
    s->setFixedHeight(16);
    return s;
  }

 private:
  QGridLayout* grid_;
};
