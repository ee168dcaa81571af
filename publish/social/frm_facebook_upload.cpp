// The social-network upload window.
#include "publish/social/frm_facebook_upload.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "codecs/gif/gif_image.h"
#include "codecs/picture.h"
#include "editor/main_window/help.h"
#include "platform/prompt.h"
#include "platform/widgets/file_dialogs.h"
#include "platform/widgets/fold_panel.h"
#include "publish/social/fb_client.h"
#include "publish/social/frm_facebook_login.h"

// Shows the user's albums and a preview of one picture, and uploads that picture into the selected
// album. ShowFile sets the path that the upload button later sends, and the preview is only for
// display. FillAlbumList needs Client and stores each album's id in its line, which the upload
// reads back. Both network steps go through RunFbRequest, the upload inside UploadWithRetry.
// Animated GIFs are turned away before any request is made.
TfrmFacebookUpload* frmFacebookUpload = nullptr;

// The extern declaration in the header gives this const external linkage; without it the name
// would be private to this file and the banner window could not link to it. Entries are separated
// by ";;".
const QString kFbPictureFilter = QStringLiteral(
    "All (*.png *.gif *.jpg *.jpeg *.bmp *.ico *.emf *.wmf);;Portable Network Graphics (*.png);;"
    "CompuServe GIF Image (*.gif);;JPEG Image File (*.jpg);;JPEG Image File (*.jpeg);;"
    "Bitmaps (*.bmp);;Flash Files (*.swf)");

// The suffix test comes first so that only names ending in .gif, in upper or lower case, are
// decoded. An empty path has no suffix and gives false. A GIF that cannot be loaded also gives
// false, so it is not held back as animated.
bool IsAnimatedGifFile(const QString& path) {
  if (QFileInfo(path).suffix().compare(QStringLiteral("gif"), Qt::CaseInsensitive) != 0)
    return false;
  try {
    TPicture picture;
    picture.LoadFromFile(path);
    // The pointer belongs to picture and is valid only inside this block. The cast gives null when
    // there is no graphic or it is of another type, and a GIF with a single frame counts as still.
    const auto* gif = dynamic_cast<const TGIFImage*>(picture.Graphic());
    return gif && gif->Frames().GetCount() > 1;
  } catch (const std::exception&) {
    return false;
  }
}

TfrmFacebookUpload::TfrmFacebookUpload(QWidget* parent)
    : QDialog(parent),
      listAlbum(new QListWidget(this)),
      Image1(new QLabel(this)),
      lblFileName(new QLabel(this)),
      suiButton1(new QPushButton(QStringLiteral("Select File to Upload"), this)),
      suiuploadbutton(new QPushButton(QStringLiteral("Upload to Facebook"), this)),
      Instructions(new TFoldPanel(QStringLiteral("Facebook Upload Instructions"), this)) {
  setWindowTitle(QStringLiteral("Facebook Upload"));
  setObjectName(QStringLiteral("frmFacebookUpload"));
  help::SetHelpContext(this, 81);
  listAlbum->setObjectName(QStringLiteral("listAlbum"));
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setAlignment(Qt::AlignCenter);
  Image1->setMinimumSize(300, 150);
  lblFileName->setObjectName(QStringLiteral("lblFileName"));
  suiButton1->setObjectName(QStringLiteral("suiButton1"));
  suiuploadbutton->setObjectName(QStringLiteral("suiuploadbutton"));
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(0xEC, 0xF5, 0xFF));
  setPalette(pal);
  setAutoFillBackground(true);

  auto* text =
      new QLabel(QStringLiteral("Choose an album, select the picture and press \"Upload to "
                                "Facebook\". Animated GIFs cannot be uploaded."),
                 Instructions->Content());
  text->setWordWrap(true);
  (new QVBoxLayout(Instructions->Content()))->addWidget(text);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Instructions);
  auto* middle = new QHBoxLayout;
  auto* left = new QVBoxLayout;
  left->addWidget(new QLabel(QStringLiteral("Albums"), this));
  left->addWidget(listAlbum, 1);
  middle->addLayout(left, 1);
  middle->addWidget(Image1, 2);
  layout->addLayout(middle, 1);
  layout->addWidget(lblFileName);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(suiButton1);
  buttons->addStretch(1);
  buttons->addWidget(suiuploadbutton);
  layout->addLayout(buttons);
  connect(suiButton1, &QPushButton::clicked, this, &TfrmFacebookUpload::suiButton1Click);
  connect(suiuploadbutton, &QPushButton::clicked, this, &TfrmFacebookUpload::suiuploadbuttonClick);
}

bool TfrmFacebookUpload::FillAlbumList() {
  if (!Client) return true;
  if (!RunFbRequest(this, *Client, QStringLiteral("Reading the album list..."),
                    [this] { Client->Pictures.LoadAlbums(); }))
    return false;
  listAlbum->clear();
  for (const TfbAlbum& album : Client->Pictures.Albums) {
    // Leaving this album out means a row no longer equals the index in Client->Pictures.Albums, so
    // the upload must go by the id stored in the line and not by the row.
    if (album.Name == QStringLiteral("Mobile Uploads")) continue;
    auto* item = new QListWidgetItem(album.Name, listAlbum);
    item->setData(Qt::UserRole, album.ObjectId);
  }
  if (listAlbum->count() > 0) listAlbum->setCurrentRow(0);
  return true;
}

void TfrmFacebookUpload::ShowFile(const QString& path) {
  // The path is taken over before the picture is tried, so a file that cannot be drawn is still
  // the one the upload button sends; only the preview stays empty.
  UploadFile = path;
  lblFileName->setText(path);
  QImage image;
  try {
    TPicture picture;
    picture.LoadFromFile(path);
    if (picture.Graphic()) image = picture.Graphic()->ToImage();
  } catch (const std::exception&) {
  }
  if (image.isNull()) {
    Image1->clear();
    return;
  }
  // The label's size at this moment is the limit. In a box of 300 by 150, an image of 600 by 200
  // is halved to 300 by 100, one of 200 by 400 becomes 75 by 150, and one of 100 by 100 is left
  // alone.
  const QSize box = Image1->size();
  const QPixmap pixmap = QPixmap::fromImage(image);
  // Centred, scaled down but never up.
  Image1->setPixmap(image.width() > box.width() || image.height() > box.height()
                        ? pixmap.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                        : pixmap);
}

void TfrmFacebookUpload::suiButton1Click() {
  const QString path = ChooseFileToOpen(this, QString(), DialogFolder, kFbPictureFilter);
  if (!path.isEmpty()) ShowFile(path);
}

void TfrmFacebookUpload::suiuploadbuttonClick() {
  if (IsAnimatedGifFile(UploadFile)) {
    prompt::MessageBox(QStringLiteral("Quorvex"),
                       QStringLiteral("Facebook does not allow animated gifs. Please choose a "
                                      "non-animated image."),
                       mbOK);
    return;
  }
  // An album must be selected, as its id is the target of the upload.
  if (!Client || !listAlbum->currentItem()) return;
  // Id and path are copied out first because the request body must not read widgets. The lambdas
  // can hold them by reference, since UploadWithRetry returns only when the last try is over.
  const QString objectId = listAlbum->currentItem()->data(Qt::UserRole).toString();
  const QString file = UploadFile;
  // The return type is spelled out because the body returns both nullopt and a bool, from which no
  // common type would be deduced. The window stays open afterwards, ready for another file.
  UploadWithRetry(this, *Client, LoginWindow, [&]() -> std::optional<bool> {
    bool sent = false;
    if (!RunFbRequest(this, *Client, QStringLiteral("Uploading ") + file + QStringLiteral("..."),
                      [&] { sent = Client->Pictures.UploadPicture(file, objectId, true); }))
      return std::nullopt;
    return sent;
  });
}
