// Emptying the canvas for a snapshot restore, and the gradient fill child.
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

#include "editor/main_window/main_window.h"
#include "editor/settings/data_module.h"
#include "objects/art_panel.h"
#include "objects/gradient_fill.h"
#include "objects/pictures/image_control.h"

TGradientFill* CreateGradientFill(TArtPanel* canvas) {
  auto* fill = new TGradientFill(canvas);  // fill style gradient, vertical by default
  fill->setObjectName(kGradientFillName);
  SetAlignClient(fill, true);
  fill->hide();
  return fill;
}

void TForm1::CleanPreview() {
  // Every object, the legacy label included, is a child of the canvas, so freeing the children
  // frees the current objects; the references only need clearing.
  ClearSelectionReferences();
  ResetOutlineChoice();
  if (Preview) {
    const QList<QWidget*> children = Preview->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* w : children)
      if (w != Image2 && w != LMDGradientFill) delete w;
    CreateBackgroundGradient();
    Preview->SetColor(BackgroundDialogColor());
  }
  TntEdit1->clear();
  ShowMissingLetters();
}

TColor TForm1::BackgroundDialogColor() const {
  return DataModule1 ? DataModule1->ColorDialog1.Color : clr::White;
}

void TForm1::FormShowDialogColours() {
  if (!DataModule1) return;
  DataModule1->ColorDialog2.Color = clr::Black;
  DataModule1->TransparentColorDialog.Color = clr::Lime;
  ShowTransparentColor();
  // The Background tab's gradient end swatch follows GradientBackgroundColor with that tab.
}
