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

