// Start-up and document steps whose work other parts of the editor fill in. Each function is
// replaced by its owner: delete it here and implement it in that part's own file.
#include <QCheckBox>
#include <QRadioButton>

#include "editor/data_module.h"
#include "editor/main_window.h"
#include "objects/art_panel.h"
#include "objects/gradient_fill.h"
#include "objects/smoot_shape3d.h"
#include "platform/color.h"

// Docking: Panel1 floats in a tool window when undocked.
void TForm1::SetupDocking() {}

// Options: apply the settings to the window.
void TForm1::ApplySettings() {}

// Size tab: banner-height maximum = screen height + 100.
void TForm1::SetupSizeTab() {}

// Background tab: outline choice suiRadioGroup13 back to 0 ("Rectangle").
void TForm1::ResetOutlineChoice() {}


// Background tab: the background colour store's colour on the canvas, or on the outline shape
// with the canvas in the transparent colour.
void TForm1::ApplyBackgroundColor() {
  const TColor c = DataModule1->ColorDialog1.Color;
  if (ProjectTabValues.OutlineChoice > 0 && BackgroundShape) {
    BackgroundShape->Brush().SetColor(c);
    suiCheckBox18->setChecked(true);
    suiRadioButton9->setChecked(true);
    Preview->SetColor(DataModule1->TransparentColorDialog.Color);
  } else {
    Preview->SetColor(c);
  }
  if (LMDGradientFill) LMDGradientFill->hide();
  ChangesMade = true;
  Preview->update();
  TakeSnapshot();
}
