// The controls of the "Text" and "Text+" tabs, by their designer names. TForm1 inherits both
// structs; the tabs' handlers are TForm1 members in main_window_text.cpp.
#pragma once

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QToolButton;
class QTreeWidget;
class TRadioGroup;
class TSpinField;
class TSwatch;

struct TForm1TextTab {
  QLineEdit* TntEdit1 = nullptr;          // the current text object's text
  QLabel* lblMissingLetters = nullptr;    // beside it: the letters no installed font can draw
  QPushButton* suiButton33 = nullptr;     // "Add Text"
  QTreeWidget* TreeNT1 = nullptr;         // font list
  QPushButton* suiButton16 = nullptr;     // "Character Map"
  TSpinField* suiSpinEdit10 = nullptr;    // size
  TRadioGroup* suiRadioGroup8 = nullptr;  // "Font Style"
  QCheckBox* suiCheckBox10 = nullptr;     // "Strikeout"
  QCheckBox* suiCheckBox11 = nullptr;     // "Underline"
  QPushButton* suiButton34 = nullptr;     // "Font Color"
  TSwatch* pnlFontColor = nullptr;
  TSpinField* suiSpinEdit11 = nullptr;  // transparency
  TSpinField* suiSpinEdit12 = nullptr;  // letter spacing
  QPushButton* suiButton37 = nullptr;   // "Border Color"
  TSwatch* pnlLabelBorder = nullptr;
  TSpinField* suiSpinEdit13 = nullptr;      // border width
  QRadioButton* suiRadioButton6 = nullptr;  // "Outline"
  QRadioButton* suiRadioButton7 = nullptr;  // "3D"
  QCheckBox* suiCheckBox3 = nullptr;        // "AntiAliased Text"
  // The text box's Tag: 1 when the character map appended a character.
  int TntEdit1Tag = 0;
};

struct TForm1TextPlusTab {
  TRadioGroup* suiRadioGroup9 = nullptr;     // "3D Effect"
  QRadioButton* suiRadioButton1 = nullptr;   // shadow "None"
  QRadioButton* suiRadioButton2 = nullptr;   // "Sharp"
  QRadioButton* suiRadioButton3 = nullptr;   // "Diffuse"
  QRadioButton* suiRadioButton11 = nullptr;  // "Glow"
  TSpinField* suiSpinEdit17 = nullptr;       // altitude
  TSpinField* suiSpinEdit26 = nullptr;       // shadow transparency
  QPushButton* suiButton27 = nullptr;        // "Shadow" / "Color"
  TSwatch* pnlTextShadowColor = nullptr;
  QPushButton* suiButton38 = nullptr;  // "Start Color"
  TSwatch* pnlLabelGS = nullptr;
  QPushButton* suiButton39 = nullptr;  // "End Color"
  TSwatch* pnlLabelGE = nullptr;
  QRadioButton* suiRadioButton4 = nullptr;  // "Horizontal"
  QRadioButton* suiRadioButton5 = nullptr;  // "Vertical"
  QCheckBox* suiCheckBox13 = nullptr;       // gradient "Enabled"
  QToolButton* suiImageButton3 = nullptr;   // swap gradient colours
  TSpinField* suiSpinEdit14 = nullptr;      // text angle
  QCheckBox* suiCheckBox4 = nullptr;        // "Use Curved Text"
  QSlider* suiTrackBar2 = nullptr;          // circle radius
  TSpinField* suiSpinEdit16 = nullptr;      // 3D direction
  QComboBox* suiComboBox2 = nullptr;        // texture
};
