// The controls of the "Shapes" tab, by their designer names. TForm1 inherits the struct; the
// tab's handlers are TForm1 members in main_window_shapes.cpp.
#pragma once

class QCheckBox;
class QComboBox;
class QListWidget;
class QPushButton;
class QToolButton;
class TRadioGroup;
class TSpinField;
class TSwatch;

struct TForm1ShapesTab {
  QPushButton* suiButton17 = nullptr;       // "Add Shape"
  QListWidget* suiCheckListBox1 = nullptr;  // outline kind: check items used as radio buttons
  TSpinField* suiSpinEdit18 = nullptr;      // "Height"
  TSpinField* suiSpinEdit19 = nullptr;      // "Width"
  QPushButton* suiButton18 = nullptr;       // "Shape" / "Color"
  TSwatch* pnlShape = nullptr;
  TRadioGroup* suiRadioGroup3 = nullptr;  // "Shape Fill"
  QPushButton* suiButton21 = nullptr;     // "Shape Fill" / "Image"
  QPushButton* suiButton22 = nullptr;     // gradient "Start" / "Color"
  TSwatch* pnlShapeGradientStart = nullptr;
  QPushButton* suiButton23 = nullptr;  // gradient "End" / "Color"
  TSwatch* pnlShapeGradientEnd = nullptr;
  TSpinField* suiSpinEdit22 = nullptr;     // "Number of colors"
  QComboBox* suiComboBox1 = nullptr;       // gradient "Style"
  QToolButton* suiImageButton1 = nullptr;  // swap gradient colours
  QPushButton* suiButton20 = nullptr;      // border "Color"
  TSwatch* pnlShapeEdge = nullptr;
  TSpinField* suiSpinEdit21 = nullptr;    // border "Width"
  TRadioGroup* suiRadioGroup6 = nullptr;  // shadow "Style"
  QPushButton* suiButton19 = nullptr;     // "Shadow" / "Color"
  TSwatch* pnlShapeShadow = nullptr;
  TSpinField* suiSpinEdit20 = nullptr;  // shadow "Depth"
  TSpinField* suiSpinEdit24 = nullptr;  // shadow "Angle"
  TSpinField* suiSpinEdit23 = nullptr;  // "Round %"
  TSpinField* suiSpinEdit25 = nullptr;  // "Transparency"
  QCheckBox* suiCheckBox1 = nullptr;    // "Anti-Aliasing"
};
