// Start-up and document steps whose work other parts of the editor fill in. Each function is
// replaced by its owner: delete it here and implement it in that part's own file.
#include "editor/main_window.h"
#include "platform/color.h"

// Docking: Panel1 floats in a tool window when undocked.
void TForm1::SetupDocking() {}

// Options: apply the settings to the window.
void TForm1::ApplySettings() {}

// Size tab: banner-height maximum = screen height + 100.
void TForm1::SetupSizeTab() {}

// Background tab: outline choice suiRadioGroup13 back to 0 ("Rectangle").
void TForm1::ResetOutlineChoice() {}

// Shapes tab: show the shape's settings on the tab, writing nothing back.
void TForm1::ShowShapeOnTab(TSmootShape3D*) {}

// Images tab: make the picture current and show it on the tab.
void TForm1::ShowPictureOnTab(QWidget*) {}
