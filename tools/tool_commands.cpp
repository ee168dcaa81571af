// The main window's tool commands over the tool windows' global instances.
#include "tools/tool_commands.h"

#include "editor/main_window/main_window.h"
#include "editor/settings/data_module.h"
#include "platform/widgets/fold_panel.h"
#include "tools/frm_character_map.h"
#include "tools/frm_color_converter.h"
#include "tools/frm_color_picker.h"
#include "tools/frm_image_edit.h"
#include "tools/frm_slice_image.h"

#include <QLabel>

namespace {
void sliceImage(TForm1& form) {
  TfrmSliceImage* w = frmSliceImage;
  if (!w) return;
  w->suiPanel1->SetFolded(true);
  w->suiPanel1->SetUnfoldedHeight(401);
  w->suiPanel1->SetFolded(true);
  w->suiPanel1->SetCaptionColor(clr::White);
  w->pb->update();
  // Without a data module the name is empty. The one value seeds the open dialog, SourceFile and
  // the label, so all three start out agreeing on the picture.
  const QString saved = DataModule1 ? DataModule1->SaveDialog1.FileName : QString();
  w->OpenPictureDialog1.InitialDir = form.SaveDirectory;
  w->OpenPictureDialog1.FileName = saved;
  w->SourceFile = saved;
  w->lblFileName->setText(saved);
  w->ShowModal();
}
}  // namespace

// The slicing command keeps a reference to form, so form must outlive it. The window globals are
// read when a command runs, not here, and a null one makes that command do nothing.
void InstallToolCommands(TForm1& form) {
  TForm1Tools::TToolCommands& c = form.ToolCommands;
  c.SliceImage = [&form] { sliceImage(form); };
  c.ColorPicker = [] {
    if (!frmColorPicker) return;
    frmColorPicker->suiPanel1->SetCaptionColor(clr::White);
    frmColorPicker->ShowModal();
  };
  c.ColorConverter = [] {
    if (!frmColorConverter) return;
    frmColorConverter->suiPanel1->SetCaptionColor(clr::White);
    frmColorConverter->ShowModal();
  };
  c.CharacterMap = [] {
    if (!frmCharacterMap) return;
    // Shown modeless; an open map keeps its font until it is shown again.
    frmCharacterMap->show();
    // On a map that is already visible, show() changes nothing, so these calls bring it to the
    // front and give it focus.
    frmCharacterMap->raise();
    frmCharacterMap->activateWindow();
  };
  // size carries the current dimensions in and the edited ones out; on false it is left untouched.
  c.EditImage = [](const QString& pictureFile, QSize& size) {
    if (!frmImageEdit) return false;
    const auto result = frmImageEdit->EditPictureFile(pictureFile, size.width(), size.height());
    if (!result) return false;
    size = QSize(result->Width, result->Height);
    return true;
  };
}
