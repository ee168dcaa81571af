// The document fields of the main window: object-name counters, the selection, the document
// flags. The banner itself is the child list of the canvas Preview, bottom-most first.
#pragma once

#include <QString>

class QLabel;
class QWidget;
class TArtPanel;
class TSmoothLabel3D;
class TNameImage;
class TNameTransImage;
class TSmootShape3D;

struct TForm1Document {
  // Counters run for the whole program run, so names stay unique across New and Open.
  int TextCounter = 0;
  int ImageCounter = 0;
  int ShapeCounter = 0;
  QString NextTextName() { return QStringLiteral("s%1").arg(++TextCounter); }
  QString NextImageName() { return QStringLiteral("iii%1").arg(++ImageCounter); }
  QString NextShapeName() { return QStringLiteral("sss%1").arg(++ShapeCounter); }

  // Selection: one object of each kind may be current; SelectedName is the one touched last.
  // These never own: the canvas owns every object.
  QString SelectedName;
  TSmoothLabel3D* CurrentText = nullptr;
  TNameImage* CurrentImage = nullptr;
  TNameTransImage* CurrentTransImage = nullptr;
  TSmootShape3D* CurrentShape = nullptr;
  QLabel* CurrentSmallText = nullptr;
  TSmootShape3D* BackgroundShape = nullptr;
  void ClearSelectionReferences();

  bool ChangesMade = false;
  bool Loading = false;
  bool Resetting = false;
  bool NewInProgress = false;
  bool HtmlCodeLoaded = false;
  bool OptionsOnBackgroundTab = false;
};

inline const QString kBackgroundShapeName = QStringLiteral("BackgroundShape");
inline const QString kGradientFillName = QStringLiteral("gradient");

// The canvas child with that object name, deleted or not; null when there is none.
QWidget* FindCanvasObject(const TArtPanel* canvas, const QString& name);
