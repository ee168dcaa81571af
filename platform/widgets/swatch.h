// TSwatch: a small panel that shows one colour (the tabs' colour swatches).
#pragma once

#include <QFrame>

#include "platform/color.h"

class TSwatch : public QFrame {
  Q_OBJECT
 public:
  explicit TSwatch(TColor color, QWidget* parent = nullptr);
  TColor Color() const { return color_; }
  void SetColor(TColor color);

 private:
  TColor color_;
};
