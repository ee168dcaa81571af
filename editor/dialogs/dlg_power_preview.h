// The "Power Preview" options dialog: how many design variations to draw and what they vary
// (background, text fonts, text colours).
#pragma once

#include <QDialog>

#include "editor/document/power_combinations.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class TFoldPanel;
class TRadioGroup;
class TSpinField;

class TdlgPowerPreview : public QDialog {
  Q_OBJECT
 public:
  explicit TdlgPowerPreview(QWidget* parent = nullptr);

  TSpinField* SuiSpinEdit1;  // "Number of Different Combinations"
  QGroupBox* suiGroupBox1;   // "Text"
  QCheckBox* suiCheckBox1;   // "View/Change Fonts"
  QCheckBox* suiCheckBox2;   // "View/Change Colors"
  TRadioGroup* suiBackground;
  QGroupBox* suiGroupBox2;   // "Gradient Options"
  TSpinField* SuiSpinEdit2;  // "Number of Colors"
  QComboBox* suicbGradientStyle;
  TFoldPanel* suiPanel1;  // "Power Preview Instructions"
  QLabel* Label3;
  QPushButton* suiButton1;  // OK
  QPushButton* suiButton2;  // Cancel

  // The choices as the viewer uses them; counts kept within their fields' ranges.
  TPowerOptions Options() const;

  void FormCreate();
};

extern TdlgPowerPreview* dlgPowerPreview;
