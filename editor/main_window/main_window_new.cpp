// The document reset: a new canvas with its two base children. The counters keep running.
#include <QWidget>

#include "editor/main_window/main_window.h"
#include "objects/art_panel.h"
#include "objects/gradient_fill.h"
#include "objects/pictures/image_control.h"
#include "platform/color.h"

void TForm1::NewDocument() {
  Resetting = true;
  // The old canvas frees every object it owns; no reference may outlive it.
  delete Preview;
  Preview = nullptr;
  Image2 = nullptr;
  LMDGradientFill = nullptr;
  ClearSelectionReferences();
  SelectedName.clear();

  Preview = new TArtPanel(Panel1);
  Preview->setObjectName(QStringLiteral("Preview"));
  Preview->SetColor(clr::White);
  Preview->SetBevelInner(bvNone);
  Preview->SetBevelOuter(bvNone);
  Preview->SetBevelWidth(1);
  Preview->SetBorderWidth(0);
  Preview->resize(468, 60);

  Image2 = new TImage(Preview);
  Image2->setObjectName(QStringLiteral("Image2"));
  Image2->SetStretch(true);
  Image2->SetTransparent(true);
  SetAlignClient(Image2, true);
  LMDGradientFill = CreateGradientFill(Preview);
  Preview->show();
  CenterPreview();

  NewDocumentTabDefaults();
  NewDocumentImagesDefaults();
  if (PreviewFloating()) SetFloatingWorkAreaSize(Preview->width() + 67, Panel1->height());
  PlaceRulers();
  Resetting = false;
  ChangesMade = false;
  NewDocumentUndoReset();
}
