// TfrmSelectBackgroundImage: the "Select Background Image" window: a folder tree, thumbnails of
// the folder's pictures (made a few at a time so the window never freezes) and a preview at the
// banner's size.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include "editor/settings/data_module.h"

class QFileSystemModel;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QRadioButton;
class QSplitter;
class QTimer;
class QTreeView;
class TSpinField;
class TSwatch;

class TfrmSelectBackgroundImage : public QDialog {
  Q_OBJECT
 public:
  // `current` is the current background picture (may be empty); `library` the background
  // folder, whose "WxH" subfolder is preferred.
  TfrmSelectBackgroundImage(QWidget* owner, int bannerWidth, int bannerHeight,
                            const QString& current, const QString& library);

  QString ChosenFile;
  int ChosenWidth = 0;
  int ChosenHeight = 0;

  // The folder whose thumbnails are shown.
  QString CurrentFolder() const { return folder_; }
  void SetFolder(const QString& folder);
  // Makes the pending thumbnails now (tests; the window makes them on a timer).
  void FinishThumbnails();
  QListWidget* ThumbnailList1 = nullptr;
  QLabel* AdvPicture1 = nullptr;
  QLabel* lblFileName = nullptr;
  QLabel* lblWidth = nullptr;
  QLabel* lblHeight = nullptr;
  TSpinField* suiSpinEdit1 = nullptr;       // "Thumbnail Size"
  QRadioButton* suiRadioButton1 = nullptr;  // "Horizontal Orientation"
  QRadioButton* suiRadioButton2 = nullptr;  // "Vertical Orientation"
  TSwatch* Panel7 = nullptr;

  void ThumbnailList1Click(QListWidgetItem* item);
  void ThumbnailList1DblClick(QListWidgetItem* item);
  void suiRadioButton2Click();
  void suiButton3Click();  // "Background Color"

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void MakeSomeThumbnails();
  // Unfolds the tree down to the shown folder and scrolls it into view.
  void ShowFolderInTree();
  QTreeView* suiDirectoryListBox1_ = nullptr;
  QFileSystemModel* folders_ = nullptr;
  QSplitter* splitter_ = nullptr;
  QWidget* Panel3_ = nullptr;
  QTimer* thumbTimer_ = nullptr;
  // Brings the shown folder back into view after the tree has read or sorted folders, until the
  // user scrolls or clicks the tree.
  QTimer* followTimer_ = nullptr;
  bool followFolder_ = true;
  QStringList pending_;
  QString folder_;
  int bannerWidth_;
  int bannerHeight_;
  TColorDialog colorDialog_{clr::White};
};
