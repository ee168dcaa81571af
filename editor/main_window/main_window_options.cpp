// The main window's Options command: the Home tab's "Options" button, the Options menu's item and
// the work area's "Change Background". The dialog lives only while the command runs.
#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <exception>

#include "editor/dialogs/frm_options_v6.h"
#include "editor/main_window/main_window.h"
#include "editor/settings/data_module.h"
#include "objects/art_panel.h"
#include "platform/exception_text.h"
#include "platform/folders.h"
#include "platform/prompt.h"
#include "platform/widgets/spin_field.h"

void TForm1::BuildOptionsCommand() {
  suiButton4 = new QPushButton(QStringLiteral("Options"), suiTabSheet1);
  suiButton4->setObjectName(QStringLiteral("suiButton4"));
  suiButton4->setGeometry(20, 180, 120, 32);
  connect(suiButton4, &QPushButton::clicked, this, &TForm1::Button16Click);

  Options2 = new QAction(QStringLiteral("&Options"), this);
  Options2->setObjectName(QStringLiteral("Options2"));
  if (mnuOptions) {
    QAction* first = mnuOptions->actions().value(0);
    mnuOptions->insertAction(first, Options2);
    if (first) mnuOptions->insertSeparator(first);
  }
  connect(Options2, &QAction::triggered, this, &TForm1::Button16Click);

  // The work area's own menu: a right-click beside the canvas.
  suiPopupMenu2 = new QMenu(this);
  suiPopupMenu2->setObjectName(QStringLiteral("suiPopupMenu2"));
  ChangeBackground1 = suiPopupMenu2->addAction(QStringLiteral("Change Background"));
  ChangeBackground1->setObjectName(QStringLiteral("ChangeBackground1"));
  connect(ChangeBackground1, &QAction::triggered, this, &TForm1::ChangeBackground1Click);
  Panel1->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(Panel1, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { suiPopupMenu2->popup(Panel1->mapToGlobal(at)); });
}

void TForm1::ChangeBackground1Click() {
  OptionsOnBackgroundTab = true;
  Button16Click();
  OptionsOnBackgroundTab = false;
}

void TForm1::Button16Click() {
  TfrmOptionsV6 dialog(this);
  dialog.Settings = this;
  dialog.OpenOnBackgroundTab = OptionsOnBackgroundTab;
  if (DataModule1) {
    dialog.PreviewSaveColorDialog = &DataModule1->PreviewSaveColorDialog;
    dialog.ColorPreviewPanelDialog1 = &DataModule1->ColorPreviewPanelDialog1;
  }
  dialog.ExecuteColor = [this](TColorDialog& d) { return ExecuteColorDialog(d); };
  dialog.ExecuteOpen = [this](TFileDialog& d) { return ExecuteOpenDialog(d); };
  dialog.EditFtpSites = [this](TFTPSites& sites) {
    return PublishWindows && PublishWindows->EditFtpSites(sites);
  };
  // A default banner must be one the Size tab would accept.
  dialog.SuiSpinEdit1->SetRange(kMinBannerSide, MaxBannerWidth());
  dialog.SuiSpinEdit2->SetRange(kMinBannerSide, MaxBannerHeight());
  dialog.Fill(*this);
  try {
    LoadFtpSites();
  } catch (const std::exception& e) {
    prompt::ShowMessage(ExceptionText(e));
  }
  dialog.FillSiteList(FTPSites);
  dialog.suiPageControl1->setCurrentWidget(dialog.suiTabSheet1);
  if (dialog.exec() != QDialog::Accepted) return;

  const int canvasHeight = Preview->height();
  const int canvasWidth = Preview->width();
  dialog.ReadBack(*this);
  ApplyUndoCapacity();
  for (QString* folder : {&SaveDirectory, &QvdDirectory, &ImageDirectory, &BackgroundDirectory,
                          &TextureDirectory, &FrameDirectory})
    *folder = IncludeTrailingPathDelimiter(*folder);
  // A store that cannot be written is reported; the window still takes the new settings.
  SaveSettings();
  try {
    SaveFtpSites();
  } catch (const std::exception& e) {
    prompt::ShowMessage(ExceptionText(e));
  }
  // The banner on the canvas keeps its size; the new default waits for the next New.
  const int newHeight = BannerHeight, newWidth = BannerWidth;
  BannerHeight = canvasHeight;
  BannerWidth = canvasWidth;
  ApplySettings();
  BannerHeight = newHeight;
  BannerWidth = newWidth;
}
