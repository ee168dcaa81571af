// TfrmColorConverter: the "Color Converter" tool window, hexadecimal colour notation to red,
// green and blue and back, each direction with its swatch.
#pragma once

#include <QDialog>

#include "platform/prompt.h"

class QLineEdit;
class QPushButton;
class TFoldPanel;
class TSpinField;
class TSwatch;

class TfrmColorConverter : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmColorConverter(QWidget* parent = nullptr);

  TFoldPanel* suiPanel1 = nullptr;  // instructions
  // "Convert HEX to RGB"
  QLineEdit* suiEdit1 = nullptr;
  TSpinField* R = nullptr;
  TSpinField* G = nullptr;
  TSpinField* B = nullptr;
  TSwatch* Panel2 = nullptr;
  QPushButton* suiButton2 = nullptr;
  // "Convert RGB to HEX"
  TSpinField* R1 = nullptr;
  TSpinField* G1 = nullptr;
  TSpinField* B1 = nullptr;
  QLineEdit* suiEdit2 = nullptr;
  TSwatch* Panel1 = nullptr;
  QPushButton* suiButton3 = nullptr;

  // HEX to RGB; a text that is no colour is reported and the values stay.
  void hextorgb();
  // RGB to HEX; a channel outside 0..255 is reported and the result stays.
  void suiButton2Click();
  TModalResult ShowModal();
};

extern TfrmColorConverter* frmColorConverter;
