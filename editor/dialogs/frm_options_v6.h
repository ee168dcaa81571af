// TfrmOptionsV6: the "Options" dialog, five tabs over the program's settings. It is filled from the
// settings, reads them back on OK, and reaches colour, file and FTP site dialogs through hooks the
// main window sets, so tests can answer them.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>

#include "editor/settings/data_module.h"
#include "editor/settings/settings.h"

class QLabel;
class QListWidget;
class QLineEdit;
class QCheckBox;
class QPushButton;
class QTabWidget;
class TDirectoryEdit;
class TRadioGroup;
class TSpinField;
class TSwatch;

class TfrmOptionsV6 : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmOptionsV6(QWidget* parent = nullptr);

  QTabWidget* suiPageControl1;
  QWidget* suiTabSheet1;  // "Defaults"
  QWidget* suiTabSheet2;  // "Directories"
  QWidget* suiTabSheet3;  // "Background"
  QWidget* suiTabSheet4;  // "Web/FTP"
  QWidget* suiTabSheet5;  // "Crunchers"

  // Defaults.
  TSpinField* SuiSpinEdit1;  // default banner width
  TSpinField* SuiSpinEdit2;  // default banner height
  TSpinField* SuiSpinEdit3;  // default font size
  QCheckBox* suiCheckBox1;   // "Show Font Style on Font List"
  TRadioGroup* suiRadioGroup1;
  TSpinField* suiSpinEdit20;  // "Undo Limit"
  QCheckBox* suiCheckBox2;    // "Check for Update on Startup"
  TSpinField* suiSpinEdit5;   // days between update checks
  QLabel* Label18;            // "Last Update Check: "
  QCheckBox* suiCheckBox4;    // "Preview After Save"
  QCheckBox* suiCheckBox5;    // "Upload to ImageShack After Save"
  QCheckBox* suiCheckBox6;    // "Use Compatible Image Saving"
  // Directories.
  TDirectoryEdit* AdvDirectoryEdit1;  // saved images
  TDirectoryEdit* AdvDirectoryEdit2;  // projects
  TDirectoryEdit* AdvDirectoryEdit3;  // pictures
  TDirectoryEdit* AdvDirectoryEdit4;  // backgrounds
  TDirectoryEdit* AdvDirectoryEdit5;  // textures
  TDirectoryEdit* AdvDirectoryEdit6;  // frames
  // Background.
  TRadioGroup* suiRadioGroup2;  // "Use Image", "Use Color"
  QLineEdit* suiEdit3;          // "Preview Image File"
  QPushButton* suiButton11;     // "Select a Color"
  TSwatch* Panel2;              // work-area colour
  QPushButton* suiButton4;      // "Preview Color"
  TSwatch* Panel1;              // preview page colour
  // Web/FTP.
  QLineEdit* suiEdit1;       // "Default Website URL"
  QLineEdit* suiEdit2;       // "Default Image Location and/or Directory"
  QPushButton* suiButton3;   // "Add/Modify/Delete FTP Sites"
  QListWidget* suiListBox1;  // hosts of the stored sites
  // Crunchers.
  QCheckBox* suiCheckBox3;
  TSpinField* SuiSpinEdit4;  // size in KB
  QPushButton* suiButton1;   // "O&K"
  QPushButton* suiButton2;   // "&Cancel"

  // The dialog's own open dialog for the work-area picture.
  TFileDialog OpenDialog1;

  // Opens on the "Background" tab when set, else on "Defaults".
  bool OpenOnBackgroundTab = false;
  // The settings the colour buttons change at once and the FTP site table the site editor edits.
  TForm1Settings* Settings = nullptr;
  // The colour dialogs live in the data module; these run them (true on OK).
  TColorDialog* PreviewSaveColorDialog = nullptr;
  TColorDialog* ColorPreviewPanelDialog1 = nullptr;
  std::function<bool(TColorDialog&)> ExecuteColor;
  std::function<bool(TFileDialog&)> ExecuteOpen;
  // The FTP site editor on the table; true when it closed with OK.
  std::function<bool(TFTPSites&)> EditFtpSites;

  // Every control from the settings (the site list comes from FillSiteList).
  void Fill(const TForm1Settings& s);
  // Every control back into the settings, with the reading rules of the text boxes.
  void ReadBack(TForm1Settings& s) const;
  // The host of every used entry, in table order.
  void FillSiteList(const TFTPSites& sites);

  void FormCreate();
  void FormShow();
  // OK: a number typed outside its field's range is refused, naming the range, and the dialog
  // stays open with the focus in that field; otherwise the dialog closes with OK.
  void suiButton1Click();
  void suiButton3Click();
  void suiButton4Click();
  void suiButton11Click();
  void suiEdit3Enter();

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
};
