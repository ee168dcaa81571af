// The background picture picker window.
#include "editor/dialogs/select_background_image.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include "codecs/picture.h"
#include "platform/widgets/file_dialogs.h"
#include "platform/widgets/spin_field.h"
#include "platform/widgets/swatch.h"

namespace {
// Any picture format the program reads; what it cannot read is skipped.
QImage readPicture(const QString& path) {
  // Loading may throw on a damaged or unknown file. Every failure ends as a null image, so one bad
  // file cannot stop the thumbnails of a whole folder.
  try {
    TPicture picture;
    picture.LoadFromFile(path);
    if (!picture.Graphic() || picture.Graphic()->Empty()) return {};
    // The picture is drawn onto an image with an alpha channel. A new QImage holds undefined
    // pixels, so it is cleared first; otherwise they would show wherever the picture is
    // transparent.
    QImage image(picture.Graphic()->Width(), picture.Graphic()->Height(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    picture.Graphic()->Draw(p, image.rect());
    return image;
  } catch (...) {
    return {};
  }
}
// Compared with the lower-case suffix, without its dot, so "A.JPG" matches "jpg". This only
// decides which files SetFolder queues; whether one can really be read is found out by
// readPicture.
const QStringList kPictureExtensions{QStringLiteral("gif"), QStringLiteral("jpg"),
                                     QStringLiteral("jpeg"), QStringLiteral("bmp")};
}  // namespace

// Builds the folder tree on the left and the thumbnails and preview on the right, connects them,
// then opens a starting folder. Choosing a folder runs SetFolder, which queues its pictures for
// the thumbnail timer; clicking a thumbnail fills the preview and the Chosen members, which hold
// the result.
TfrmSelectBackgroundImage::TfrmSelectBackgroundImage(QWidget* owner, int bannerWidth,
                                                     int bannerHeight, const QString& current,
                                                     const QString& library)
    : QDialog(owner), bannerWidth_(bannerWidth), bannerHeight_(bannerHeight) {
  setObjectName(QStringLiteral("frmSelectBackgroundImage"));
  setWindowTitle(QStringLiteral("Select Background Image"));
  setMinimumSize(400, 400);
  resize(760, 560);
  auto* main = new QHBoxLayout(this);

  auto* left = new QVBoxLayout;
  folders_ = new QFileSystemModel(this);
  // Folders are shown by name: a file of the folder is never read to draw its icon.
  folders_->setIconProvider(NameIconProvider());
  folders_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
  folders_->setRootPath(QStringLiteral("/"));
  suiDirectoryListBox1_ = new QTreeView;
  suiDirectoryListBox1_->setObjectName(QStringLiteral("suiDirectoryListBox1"));
  suiDirectoryListBox1_->setModel(folders_);
  // The model also supplies size, type and date columns; only column 0, the name, is kept.
  for (int c = 1; c < folders_->columnCount(); ++c) suiDirectoryListBox1_->hideColumn(c);
  suiDirectoryListBox1_->setHeaderHidden(true);
  left->addWidget(suiDirectoryListBox1_, 1);
  // Linux has no drives: the home folder and the mounts are the places to start from.
  auto* places = new QHBoxLayout;
  for (const auto& [caption, path] :
       {std::pair{QStringLiteral("Home"), QDir::homePath()},
        std::pair{QStringLiteral("Root"), QStringLiteral("/")},
        std::pair{QStringLiteral("Mounts"), QStringLiteral("/media")}}) {
    auto* b = new QPushButton(caption);
    // The lambda takes its own copy, because the loop's pair is gone by the time the button is
    // clicked.
    const QString target = path;
    connect(b, &QPushButton::clicked, this, [this, target] { SetFolder(target); });
    places->addWidget(b);
  }
  left->addLayout(places);
  left->addWidget(new QLabel(QStringLiteral("Thumbnail Size")));
  suiSpinEdit1 = new TSpinField(30, 150, 64);
  suiSpinEdit1->setObjectName(QStringLiteral("suiSpinEdit1"));
  left->addWidget(suiSpinEdit1);
  auto* color = new QPushButton(QStringLiteral("Background Color"));
  left->addWidget(color);
  Panel7 = new TSwatch(clr::White);
  Panel7->setFixedHeight(16);
  left->addWidget(Panel7);
  suiRadioButton1 = new QRadioButton(QStringLiteral("Horizontal Orientation"));
  suiRadioButton2 = new QRadioButton(QStringLiteral("Vertical Orientation"));
  suiRadioButton1->setChecked(true);
  left->addWidget(suiRadioButton1);
  left->addWidget(suiRadioButton2);
  auto* info = new QGroupBox(QStringLiteral("Background Selection Instructions"));
  auto* infoText = new QLabel(
      QStringLiteral("Choose a folder, click a picture to preview it at the banner's size, "
                     "then press OK (or double-click the picture)."));
  infoText->setWordWrap(true);
  (new QVBoxLayout(info))->addWidget(infoText);
  left->addWidget(info);
  main->addLayout(left, 1);

  splitter_ = new QSplitter(Qt::Vertical);
  splitter_->setHandleWidth(5);
  ThumbnailList1 = new QListWidget;
  ThumbnailList1->setObjectName(QStringLiteral("ThumbnailList1"));
  ThumbnailList1->setViewMode(QListView::IconMode);
  ThumbnailList1->setResizeMode(QListView::Adjust);
  ThumbnailList1->setIconSize(QSize(64, 64));
  splitter_->addWidget(ThumbnailList1);
  auto* bottom = new QWidget;
  auto* bottomColumn = new QVBoxLayout(bottom);
  Panel3_ = new QWidget;
  Panel3_->setObjectName(QStringLiteral("Panel3"));
  Panel3_->setAutoFillBackground(true);
  // The label is a child of the panel but in no layout, so it keeps the banner's exact size set
  // below. With scaled contents a picture is stretched to that size, whatever its own proportions.
  AdvPicture1 = new QLabel(Panel3_);
  AdvPicture1->setObjectName(QStringLiteral("AdvPicture1"));
  AdvPicture1->setScaledContents(true);
  AdvPicture1->resize(bannerWidth_, bannerHeight_);
  bottomColumn->addWidget(Panel3_, 1);
  auto* labels = new QHBoxLayout;
  labels->addWidget(new QLabel(QStringLiteral("File Name:")));
  lblFileName = new QLabel;
  labels->addWidget(lblFileName, 1);
  labels->addWidget(new QLabel(QStringLiteral("Image Width: ")));
  lblWidth = new QLabel;
  labels->addWidget(lblWidth);
  labels->addWidget(new QLabel(QStringLiteral("Image Height: ")));
  lblHeight = new QLabel;
  labels->addWidget(lblHeight);
  bottomColumn->addLayout(labels);
  auto* buttons = new QDialogButtonBox;
  buttons->addButton(QStringLiteral("O&K"), QDialogButtonBox::AcceptRole);
  buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
  bottomColumn->addWidget(buttons);
  splitter_->addWidget(bottom);
  main->addWidget(splitter_, 3);
  // Gives the splitter its first orientation. The sizes are not final before the window is laid
  // out, so showEvent calls this again.
  suiRadioButton2Click();

  thumbTimer_ = new QTimer(this);
  // An interval of 0 fires once per turn of the event loop, between the user's clicks and
  // repaints. The timer rests until SetFolder starts it.
  thumbTimer_->setInterval(0);
  connect(thumbTimer_, &QTimer::timeout, this, &TfrmSelectBackgroundImage::MakeSomeThumbnails);
  // A folder chosen by click or by key: the current folder of the tree is the one shown.
  connect(suiDirectoryListBox1_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& i) {
            // SetFolder itself changes the current folder of the tree, which leads back here. It
            // sets folder_ first, so the paths are equal and the second call is skipped.
            if (i.isValid() && QDir(folders_->filePath(i)).absolutePath() != folder_)
              SetFolder(folders_->filePath(i));
          });
  // The tree fills in its folders as they are read and sorts them afterwards, both of which push
  // the shown one out of sight: it is brought back into view until the user moves the tree.
  followTimer_ = new QTimer(this);
  // Many model signals in one turn restart the same timer and end in a single scroll.
  followTimer_->setSingleShot(true);
  followTimer_->setInterval(0);
  // The flag is tested again because the user may have moved the tree after the timer was started.
  connect(followTimer_, &QTimer::timeout, this, [this] {
    if (followFolder_) ShowFolderInTree();
  });
  const auto follow = [this] {
    if (followFolder_) followTimer_->start();
  };
  connect(folders_, &QFileSystemModel::directoryLoaded, this, [this, follow](const QString& path) {
    // The slash keeps similar names apart: a loaded "/home/a" concerns "/home/a/x" but not
    // "/home/ab". The root already ends in one.
    const QString prefix = path.endsWith(u'/') ? path : path + u'/';
    if (folder_ == path || folder_.startsWith(prefix)) follow();
  });
  connect(folders_, &QFileSystemModel::rowsInserted, this, follow);
  connect(folders_, &QFileSystemModel::layoutChanged, this, follow);
  // A scroll area receives its mouse and wheel events on the viewport, so that is what has to be
  // watched.
  suiDirectoryListBox1_->viewport()->installEventFilter(this);
  // This signal comes from the user working the scroll bar, not from scrollTo, so the window's own
  // scrolling does not end the following.
  connect(suiDirectoryListBox1_->verticalScrollBar(), &QScrollBar::actionTriggered, this,
          [this] { followFolder_ = false; });
  connect(ThumbnailList1, &QListWidget::itemClicked, this,
          &TfrmSelectBackgroundImage::ThumbnailList1Click);
  connect(ThumbnailList1, &QListWidget::itemDoubleClicked, this,
          &TfrmSelectBackgroundImage::ThumbnailList1DblClick);
  connect(suiSpinEdit1, &TSpinField::Changed, this, [this] {
    if (suiSpinEdit1->HasUsableValue()) {
      // Thumbnails are made to fit 150 by 150, so a larger icon size would bring no more detail.
      const int s = std::min(suiSpinEdit1->Value(), 150);
      ThumbnailList1->setIconSize(QSize(s, s));
    }
  });
  connect(color, &QPushButton::clicked, this, &TfrmSelectBackgroundImage::suiButton3Click);
  connect(suiRadioButton1, &QRadioButton::clicked, this,
          &TfrmSelectBackgroundImage::suiRadioButton2Click);
  connect(suiRadioButton2, &QRadioButton::clicked, this,
          &TfrmSelectBackgroundImage::suiRadioButton2Click);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // Runs after OK as well as Cancel: reading stops and the thumbnails are freed. The Chosen
  // members are separate from the list and stay readable.
  connect(this, &QDialog::finished, this, [this] {
    thumbTimer_->stop();
    ThumbnailList1->clear();
  });

  // Opens on the current picture's folder, else the library's folder for the banner's size.
  const QFileInfo currentInfo(current);
  // The slash is required because a bare file name would resolve to the working directory, which
  // exists, and that folder would be opened by mistake.
  if (!current.isEmpty() && currentInfo.dir().exists() && current.contains(QLatin1Char('/'))) {
    SetFolder(currentInfo.absolutePath());
    // The search below needs every item in the list, so the folder is read to the end here instead
    // of by the timer. A large folder delays the opening of the window.
    FinishThumbnails();
    for (int i = 0; i < ThumbnailList1->count(); ++i) {
      QListWidgetItem* item = ThumbnailList1->item(i);
      if (item->data(Qt::UserRole).toString().toUpper() ==
          currentInfo.absoluteFilePath().toUpper()) {
        // Selecting an item in code sends no click signal, so the handler is called directly to
        // fill the preview and the chosen values.
        ThumbnailList1->setCurrentItem(item);
        ThumbnailList1Click(item);
      }
    }
  } else {
    // A banner of 468 by 60 looks for the subfolder "468X60", with a capital X; if there is none,
    // the library folder itself is opened.
    const QString sized =
        QDir(library).filePath(QStringLiteral("%1X%2").arg(bannerWidth_).arg(bannerHeight_));
    SetFolder(QFileInfo(sized).isDir() ? sized : library);
  }
}

void TfrmSelectBackgroundImage::SetFolder(const QString& folder) {
  // Made absolute and stored before the tree is touched, as the tree's handler compares against
  // it.
  folder_ = QDir(folder).absolutePath();
  const QModelIndex index = folders_->index(folder_);
  if (index.isValid()) suiDirectoryListBox1_->setCurrentIndex(index);
  ShowFolderInTree();
  ThumbnailList1->clear();
  // Pictures still waiting from the previous folder are dropped, or they would appear among those
  // of the new one.
  pending_.clear();
  for (const QFileInfo& f : QDir(folder_).entryInfoList(QDir::Files, QDir::Name))
    if (kPictureExtensions.contains(f.suffix().toLower())) pending_ << f.absoluteFilePath();
  // Reading happens later, in MakeSomeThumbnails. If nothing was queued, the first tick simply
  // stops the timer.
  thumbTimer_->start();
}

void TfrmSelectBackgroundImage::ShowFolderInTree() {
  const QModelIndex index = folders_->index(folder_);
  if (!index.isValid()) return;
  // Opens each folder above the shown one, up to the root, but not the shown one itself. Without
  // this the row would stay hidden in a closed branch and could not be scrolled to.
  for (QModelIndex up = index.parent(); up.isValid(); up = up.parent())
    suiDirectoryListBox1_->expand(up);
  suiDirectoryListBox1_->scrollTo(index);
}

bool TfrmSelectBackgroundImage::eventFilter(QObject* watched, QEvent* event) {
  // A click or a turn of the wheel in the tree: the user takes over where it shows.
  if (watched == suiDirectoryListBox1_->viewport() &&
      (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::Wheel))
    followFolder_ = false;
  // The event still reaches the tree, so the click selects and the wheel scrolls as usual.
  return QDialog::eventFilter(watched, event);
}

void TfrmSelectBackgroundImage::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Only a laid-out window can scroll its tree and share its splitter out.
  QTimer::singleShot(0, this, [this] {
    // Repeated now that the splitter has its real size, which the shares are calculated from.
    suiRadioButton2Click();
    ShowFolderInTree();
  });
}

void TfrmSelectBackgroundImage::MakeSomeThumbnails() {
  // A few per turn of the event loop: a folder of large pictures never freezes the window.
  for (int n = 0; n < 4 && !pending_.isEmpty(); ++n) {
    // Taken off the queue before it is read, so an unreadable file is not tried again. It still
    // counts as one of the four of this turn.
    const QString path = pending_.takeFirst();
    const QImage image = readPicture(path);
    if (image.isNull()) continue;
    // The proportions are kept: 1500 by 500 becomes 150 by 50, and a small 40 by 20 is enlarged to
    // 150 by 75. Passing the list as the parent appends the item and hands over its ownership.
    auto* item = new QListWidgetItem(QIcon(QPixmap::fromImage(image.scaled(
                                         150, 150, Qt::KeepAspectRatio, Qt::SmoothTransformation))),
                                     QFileInfo(path).fileName(), ThumbnailList1);
    // The label holds only the file name; the full path is kept here for the click handler and for
    // the constructor's search.
    item->setData(Qt::UserRole, path);
    item->setData(Qt::UserRole + 1, image.size());
  }
  // Without this the zero-interval timer would keep firing on an empty queue and use the processor
  // for nothing.
  if (pending_.isEmpty()) thumbTimer_->stop();
}

void TfrmSelectBackgroundImage::FinishThumbnails() {
  while (!pending_.isEmpty()) MakeSomeThumbnails();
}

void TfrmSelectBackgroundImage::ThumbnailList1Click(QListWidgetItem* item) {
  if (!item) return;
  const QString path = item->data(Qt::UserRole).toString();
  // Read again from disk because the item keeps only the reduced thumbnail, while the preview and
  // the reported width and height need the original. If the file can no longer be read, the
  // preview is empty and both sizes are 0.
  const QImage image = readPicture(path);
  AdvPicture1->setPixmap(QPixmap::fromImage(image));
  ChosenFile = path;
  ChosenWidth = image.width();
  ChosenHeight = image.height();
  lblFileName->setText(QFileInfo(path).fileName());
  lblWidth->setText(QString::number(ChosenWidth));
  lblHeight->setText(QString::number(ChosenHeight));
}

void TfrmSelectBackgroundImage::ThumbnailList1DblClick(QListWidgetItem* item) {
  // Has to come before accept: closing clears the list, which deletes the item.
  ThumbnailList1Click(item);
  accept();
}

void TfrmSelectBackgroundImage::suiRadioButton2Click() {
  const bool vertical = suiRadioButton2->isChecked();
  // The button names the dividing line, Qt the direction in which the panes follow each other:
  // "Vertical Orientation" sets them side by side, which is Qt::Horizontal.
  splitter_->setOrientation(vertical ? Qt::Horizontal : Qt::Vertical);
  const int total = vertical ? splitter_->width() : splitter_->height();
  // Side by side, the thumbnails get half; stacked, they get 70 percent, rounded. A height of 500
  // gives 350 and leaves 145 for the preview after the 5-pixel handle. The lower limit of 0 covers
  // a splitter that has no size yet.
  const int share = vertical ? total / 2 : int(total * 0.7 + 0.5);
  splitter_->setSizes({share, std::max(0, total - share - 5)});
}

void TfrmSelectBackgroundImage::suiButton3Click() {
  if (!colorDialog_.Execute(this)) return;
  Panel7->SetColor(colorDialog_.Color);
  QPalette p = Panel3_->palette();
  // Window is the palette colour that the panel's automatic background fill uses, so the new
  // colour shows around the preview and through its transparent parts.
  p.setColor(QPalette::Window, toQColor(colorDialog_.Color));
  Panel3_->setPalette(p);
}
