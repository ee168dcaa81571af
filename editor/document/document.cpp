// Document helpers of the main window.
#include "editor/document/document.h"

#include <QWidget>

#include "objects/art_panel.h"

// Resets the selection to nothing without deleting any object, and looks up a canvas object by
// name among direct children only.
void TForm1Document::ClearSelectionReferences() {
  CurrentText = nullptr;
  CurrentImage = nullptr;
  CurrentTransImage = nullptr;
  CurrentShape = nullptr;
  CurrentSmallText = nullptr;
  BackgroundShape = nullptr;
}

QWidget* FindCanvasObject(const TArtPanel* canvas, const QString& name) {
  if (!canvas || name.isEmpty()) return nullptr;
  for (QObject* o : canvas->children()) {
    auto* w = qobject_cast<QWidget*>(o);
    // With duplicate names the first child in list order wins.
    if (w && w->objectName() == name) return w;
  }
  return nullptr;
}
