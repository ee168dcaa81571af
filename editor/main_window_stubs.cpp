// Start-up and document steps whose work other parts of the editor fill in. Each function is
// replaced by its owner: delete it here and implement it in that part's own file.
#include "editor/main_window.h"
#include "platform/color.h"

// Undo manager: create UndoRedo, clear it, bind its snapshot write/restore/change events.
void TForm1::CreateUndoManager() {}

// Settings: empty File1..File4 and the saved social-network login before they are read.
void TForm1::EmptyRecentFilesAndLogin() {}

// Help routing: the help file in the program folder, help requests to ShowHelpTopic.
void TForm1::SetupHelp() {}

// Settings: read every stored value into the fields.
void TForm1::LoadSettings() {}

// Undo manager: capacity from the Undo setting.
void TForm1::ApplyUndoCapacity() {}

// Save tab: "Preview After Save" and "Upload to ImageShack After Save" from the settings.
void TForm1::ApplySaveTabBoxes() {}

// New document: every tab back to its defaults (size, border, text, shapes, images, save).
void TForm1::NewDocumentTabDefaults() {}

// Undo manager: cleared after a reset, then the first snapshot.
void TForm1::NewDocumentUndoReset() {}

// Recent files: menufile1..menufile4 from File1..File4.
void TForm1::UpdateRecentFilesMenu() {}

// Docking: Panel1 floats in a tool window when undocked.
void TForm1::SetupDocking() {}

// Settings: write today's date as LastDateChecked when the update interval has passed.
void TForm1::CheckUpdateDate() {}

// Options: apply the settings to the window.
void TForm1::ApplySettings() {}

// Size tab: banner-height maximum = screen height + 100.
void TForm1::SetupSizeTab() {}

// Data module colours: ColorDialog2 black, TransparentColorDialog lime, pnlBackGradE from
// GradientBackgroundColor.
void TForm1::FormShowDialogColours() {}

// Background tab: outline choice suiRadioGroup13 back to 0 ("Rectangle").
void TForm1::ResetOutlineChoice() {}

// Data module: the background colour held by ColorDialog1.
TColor TForm1::BackgroundDialogColor() const { return clr::White; }

// Project reader: open the command-line project, then one undo snapshot.
void TForm1::OpenCommandLineProject(const QString&) {}

// Save command: render, ask for the file name, write by extension, then the project file.
void TForm1::Button1Click() {}

// Undo manager: one snapshot of the document (UndoRedo->SaveState once the manager exists).
void TForm1::TakeSnapshot() {}

// Shapes tab: show the shape's settings on the tab, writing nothing back.
void TForm1::ShowShapeOnTab(TSmootShape3D*) {}

// Images tab: make the picture current and show it on the tab.
void TForm1::ShowPictureOnTab(QWidget*) {}
