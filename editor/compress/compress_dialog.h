// TCompressDialog: what the GIF, JPEG and PNG compress dialogs share: two image views side by
// side or stacked with a splitter, zoom and orientation, the folding instructions panel, the
// size labels, the open dialog and the four buttons.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <stdexcept>

#include "editor/compress/image_view_widget.h"
#include "platform/color.h"
#include "platform/prompt.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QSlider;
class QSpinBox;
class QToolButton;

// A colour of the program's as the views' palette entry.
TIERGB ToIERGB(TColor color);

// A file's size could not be read (the file is missing or unreadable).
class EInOutError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The dialog's own open dialog: a filter ("text|patterns|..."), the file name, and the file
// chooser, which tests replace.
struct TCompressOpenDialog {
  QString Filter;
  QString FileName;
  // Shows the chooser; true and the chosen existing file in `fileName` on OK.
  std::function<bool(QWidget* parent, const QString& filter, QString& fileName)> Choose;
  bool Execute(QWidget* parent);
};

// The splitter between the two view panels; dragging it moves the first panel's far edge.
class TViewSplitter : public QWidget {
  Q_OBJECT
 public:
  using QWidget::QWidget;
  bool Vertical = true;  // a vertical bar between panels side by side
 signals:
  void Dragged(int delta);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  int last_ = 0;
};

class TCompressDialog : public QDialog {
  Q_OBJECT
 public:
  struct Texts {
    QString Caption;
    QString InstructionsCaption;
    QString Instructions;
    QString OpenButton;
    QString OpenFilter;
    int ClientWidth;
    int ClientHeight;
  };
  TCompressDialog(const Texts& texts, QWidget* parent);

  // Bytes div 1024, plus 1 for a remainder; raises EInOutError for a file that cannot be read.
  static qint64 FileSizeKB(const QString& fileName);
  // Writes a view to a file by its extension; raises EInvalidGraphic when nothing was written.
  static void SaveView(TImageViewWidget& view, const QString& fileName);
  // The "Original Image" view holds less than 2 pixels in both directions.
  bool IsViewEmpty() const { return ImageView1->IsEmpty(); }
  void ApplyZoom();
  void ApplyOrientation();
  // The caption of the instructions panel (the save path shows it white).
  void SetInstructionsCaptionColor(TColor color);
  // Shows the dialog modally; mrOk after "Save Compressed", mrCancel after "Use Original".
  TModalResult ShowModal();

  // Handlers shared by the three dialogs.
  void FormShow();
  void suiComboBox1Change() { ApplyZoom(); }
  void suiRadioButton3Click() { ApplyOrientation(); }
  void suiRadioButton4Click() { ApplyOrientation(); }
  void suiImagePanel2Resize();
  void ImageView1ViewChange() { SyncScroll(*ImageView1, *ImageView2); }
  void ImageView2ViewChange() { SyncScroll(*ImageView2, *ImageView1); }
  // The buttons; each dialog gives them its own work.
  virtual void suiButton4Click() = 0;  // open
  virtual void suiButton3Click() = 0;  // "&Apply Preview"
  virtual void suiButton1Click() = 0;  // "Save Compressed"

  // Controls, by their designer names.
  QFrame* suiPanel1 = nullptr;  // the instructions panel
  QToolButton* suiPanel1Bar = nullptr;
  QLabel* Label13 = nullptr;
  QFrame* suiPanel2 = nullptr;              // the settings strip; each dialog fills it
  QRadioButton* suiRadioButton3 = nullptr;  // "Horizontal"
  QRadioButton* suiRadioButton4 = nullptr;  // "Vertical"
  QComboBox* suiComboBox1 = nullptr;
  QWidget* suiImagePanel2 = nullptr;  // the view area
  QWidget* suiImagePanel3 = nullptr;  // first view's panel
  QWidget* suiImagePanel4 = nullptr;  // second view's panel
  TViewSplitter* Splitter1 = nullptr;
  TImageViewWidget* ImageView1 = nullptr;  // "Original Image"
  TImageViewWidget* ImageView2 = nullptr;  // "Compressed Image"
  QLabel* Label4 = nullptr;
  QLabel* Label5 = nullptr;
  QPushButton* suiButton4 = nullptr;  // open
  QPushButton* suiButton3 = nullptr;  // "&Apply Preview"
  QPushButton* suiButton1 = nullptr;  // "Save Compressed"
  QPushButton* suiButton2 = nullptr;  // "Use Original"
  TCompressOpenDialog OpenDialog1;
  // "The file … cannot be opened here: " and the reason.
  static QString CannotOpenMessage(const QString& fileName, const QString& reason);

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  // "Compressed Size: …" and "Original Size: …" from the files and the views.
  void UpdateSizeLabels(const QString& compressedFile);
  // Puts a group of the dialog's own settings at the front of the settings strip.
  void AddSettingsGroup(QWidget* group);
  // TempDirectory + `prefix` + the file-name part of `fileName`: never the opened file itself.
  static QString PreviewFileName(const QString& prefix, const QString& fileName);
  // Runs a handler's work and shows what it raises, as the application's handler would.
  void Guarded(const std::function<void()>& work);
  // Loads a file the user opened into a view; when the view cannot show it, the user is told
  // why, in the picture registry's words where it has any, and the view is left empty.
  bool LoadOpenedFile(TImageViewWidget& view, const QString& fileName);

 private:
  void SetInstructionsFolded(bool folded);
  void SyncScroll(TImageViewWidget& from, TImageViewWidget& to);
  void SplitterDragged(int delta);

  int instructionsHeight_ = 0;
  QScrollArea* instructionsScroll_ = nullptr;  // holds Label13
  int grownBy_ = 0;                            // the window's growth while the text is open
  bool syncing_ = false;
};

// The JPEG and PNG dialogs: a quality track bar with its spin edit kept in step, and one option.
class TQualityCompressDialog : public TCompressDialog {
  Q_OBJECT
 public:
  struct Quality {
    QString Title;  // "JPEG Compression Quality"
    int Min, Max, Default;
    QString OptionsTitle;  // "JPEG Options"
    QString Option;        // "Progressive Encoding"
  };
  TQualityCompressDialog(const Texts& texts, const Quality& quality, QWidget* parent);

  // The preview copy with the dialog's settings, and the sizes.
  virtual void ApplyCompression() = 0;
  // "Open …": the chosen file into the original view, then its preview.
  void suiButton4Click() override;
  // "&Apply Preview": nothing for an empty view.
  void suiButton3Click() override;
  void suiTrackBar1Change();  // spin edit := track bar position
  void SuiSpinEdit1Change();  // track bar := spin value

  QSlider* suiTrackBar1 = nullptr;
  QSpinBox* SuiSpinEdit1 = nullptr;
  QCheckBox* suiCheckBox1 = nullptr;
};
