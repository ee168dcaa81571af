// The social-network profile-banner window.
#include "publish/social/frm_facebook_banner.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "codecs/picture.h"
#include "editor/main_window/help.h"
#include "platform/exception_text.h"
#include "platform/folders.h"
#include "platform/prompt.h"
#include "platform/widgets/file_dialogs.h"
#include "platform/widgets/fold_panel.h"
#include "publish/social/fb_banner.h"
#include "publish/social/fb_client.h"
#include "publish/social/frm_facebook_login.h"
#include "publish/social/frm_facebook_upload.h"

// Lets the user choose an image, an album and a person, shows where the image will be cut, and
// passes all of it to fbbanner::UploadBanner. Network work goes through RunFbRequest, off the
// window's thread, so each method touches its widgets before or after that call and not inside it.
// Client must be set before the lists are filled; without one the fill methods change nothing.
// BannerPicture is shared: LoadBannerPicture writes it, the preview draws it and the upload reads
// it. The upload button runs UploadBanner inside UploadWithRetry and then closes the window.
TfrmFacebookBanner* frmFacebookBanner = nullptr;

namespace {
// The preview: the banner at the top left with green lines where it will be cut.
class TBannerPreview : public QWidget {
 public:
  TBannerPreview(const QImage& banner, QWidget* parent) : QWidget(parent), banner_(banner) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    if (banner_.isNull()) return;
    QPainter p(this);
    p.drawImage(0, 0, banner_);
    p.setPen(Qt::green);
    // A cut lies at the left edge of a piece, and piece 0 begins at the picture's own edge, so the
    // loop starts at 1. Five pieces give i = 1 to 4 and so four lines.
    const QList<QRect> pieces = fbbanner::PieceRects(banner_.width(), banner_.height());
    for (int i = 1; i < pieces.size(); ++i)
      p.drawLine(pieces[i].x(), 0, pieces[i].x(), banner_.height() - 1);
  }

 private:
  // Refers to the window's BannerPicture instead of holding a copy, so a newly loaded picture
  // appears after a plain update().
  const QImage& banner_;
};
}  // namespace

// BannerPicture is declared before pb in the class, so it is already constructed when the preview
// takes its reference.
TfrmFacebookBanner::TfrmFacebookBanner(QWidget* parent)
    : QDialog(parent),
      listAlbum(new QListWidget(this)),
      listTag(new QListWidget(this)),
      pb(new TBannerPreview(BannerPicture, this)),
      lblFileName(new QLabel(this)),
      suiButton1(new QPushButton(QStringLiteral("Select File to Upload"), this)),
      suiuploadbutton(new QPushButton(QStringLiteral("Upload to Facebook"), this)),
      Instructions(new TFoldPanel(QStringLiteral("Facebook Banner Upload Instructions"), this)) {
  setWindowTitle(QStringLiteral("Facebook Banner Upload"));
  setObjectName(QStringLiteral("frmFacebookBanner"));
  help::SetHelpContext(this, 81);
  listAlbum->setObjectName(QStringLiteral("listAlbum"));
  listTag->setObjectName(QStringLiteral("listTag"));
  // Sorting places each line as it is added, so a row says nothing about the order of the friend
  // list; the id travels with the line instead.
  listTag->setSortingEnabled(true);
  pb->setObjectName(QStringLiteral("pb"));
  pb->setMinimumSize(500, 100);
  lblFileName->setObjectName(QStringLiteral("lblFileName"));
  suiButton1->setObjectName(QStringLiteral("suiButton1"));
  suiuploadbutton->setObjectName(QStringLiteral("suiuploadbutton"));
  PieceFolder = TempDirectory();
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(0xEC, 0xF5, 0xFF));
  setPalette(pal);
  setAutoFillBackground(true);

  auto* text = new QLabel(
      QStringLiteral("The banner is cut into five photos along the green lines, "
                     "uploaded into the album and tagged with the chosen person, so that "
                     "they read as one picture on the profile."),
      Instructions->Content());
  text->setWordWrap(true);
  (new QVBoxLayout(Instructions->Content()))->addWidget(text);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Instructions);
  layout->addWidget(pb, 1);
  layout->addWidget(lblFileName);
  auto* lists = new QHBoxLayout;
  auto* albums = new QVBoxLayout;
  albums->addWidget(new QLabel(QStringLiteral("Album"), this));
  albums->addWidget(listAlbum);
  auto* tags = new QVBoxLayout;
  tags->addWidget(new QLabel(QStringLiteral("Tag Image"), this));
  tags->addWidget(listTag);
  lists->addLayout(albums);
  lists->addLayout(tags);
  layout->addLayout(lists);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(suiButton1);
  buttons->addStretch(1);
  buttons->addWidget(suiuploadbutton);
  layout->addLayout(buttons);
  connect(suiButton1, &QPushButton::clicked, this, &TfrmFacebookBanner::suiButton1Click);
  connect(suiuploadbutton, &QPushButton::clicked, this, &TfrmFacebookBanner::suiuploadbuttonClick);
}

// Adds every album in the order of Client->Pictures.Albums, so row n is album n, and UploadBanner
// passes that row on as the album index. Sorting or filtering here would break the match. The old
// lines are cleared only after the reading ended well, so a cancel or an exception leaves them in
// place.
bool TfrmFacebookBanner::FillAlbumList() {
  if (!Client) return true;
  if (!RunFbRequest(this, *Client, QStringLiteral("Reading the album list..."),
                    [this] { Client->Pictures.LoadAlbums(); }))
    return false;
  listAlbum->clear();
  for (const TfbAlbum& album : Client->Pictures.Albums) {
    auto* item = new QListWidgetItem(album.Name, listAlbum);
    item->setData(Qt::UserRole, album.ObjectId);
  }
  if (listAlbum->count() > 0) listAlbum->setCurrentRow(0);
  return true;
}

bool TfrmFacebookBanner::LoadFriendList() {
  if (!Client) return true;
  QString answer;
  if (!RunFbRequest(this, *Client, QStringLiteral("Reading the friend list..."),
                    [&] { answer = Client->Get(fbbanner::FriendListPath(Client->UserId)); }))
    return false;
  const QList<fbbanner::TfbFriend> friends = fbbanner::ParseFriendList(answer, Client->UserId);
  // An empty result is reported as a service error with the raw answer, yet the method still
  // returns true, because false stands for a cancel alone.
  if (friends.isEmpty()) ShowServiceError(QStringLiteral("loading friends"), answer);
  listTag->clear();
  for (const fbbanner::TfbFriend& person : friends) {
    auto* item = new QListWidgetItem(person.display, listTag);
    item->setData(Qt::UserRole, person.id);
  }
  // Sorting decides where the "me (" line lands, so it is searched for by its text.
  for (int i = 0; i < listTag->count(); ++i)
    if (listTag->item(i)->text().startsWith(QStringLiteral("me ("))) {
      listTag->setCurrentRow(i);
      break;
    }
  return true;
}

void TfrmFacebookBanner::ShowServiceError(const QString& context, const QString& answer) {
  prompt::ShowMessage(fbbanner::ServiceErrorText(context, answer));
}

void TfrmFacebookBanner::LoadBannerPicture() {
  try {
    TPicture picture;
    picture.LoadFromFile(UploadFile);
    BannerPicture = picture.Graphic() ? picture.Graphic()->ToImage() : QImage();
  } catch (const std::exception& e) {
    // A null picture marks the failed load: the preview then draws nothing and the upload button
    // asks for an image.
    BannerPicture = QImage();
    prompt::MessageBox(QStringLiteral("Error loading image."), ExceptionText(e), mbOK,
                       TMsgDlgType::mtError);
  }
  // The minimum width grows with the picture but does not shrink again: from 500, an image 850
  // wide makes it 850, and a later one of 400 leaves it there.
  pb->setMinimumWidth(std::max(pb->minimumWidth(), BannerPicture.width()));
  pb->update();
}

void TfrmFacebookBanner::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

void TfrmFacebookBanner::FormShow() {
  // Repeats the choice made in LoadFriendList, so a window shown again starts on the "me (" line
  // and not on the person picked last.
  for (int i = 0; i < listTag->count(); ++i)
    if (listTag->item(i)->text().startsWith(QStringLiteral("me ("))) {
      listTag->setCurrentRow(i);
      break;
    }
  if (!SavedBanner.isEmpty() && QFileInfo::exists(SavedBanner)) {
    UploadFile = SavedBanner;
    lblFileName->setText(UploadFile);
    LoadBannerPicture();
  }
}

std::optional<bool> TfrmFacebookBanner::UploadBanner() {
  // The choices are copied out of the lists here because the request body must not touch widgets.
  // With nothing selected the row is -1, the text is empty and the person keeps its default
  // values.
  const int albumIndex = listAlbum->currentRow();
  const QString albumLine = listAlbum->currentItem() ? listAlbum->currentItem()->text() : QString();
  fbbanner::TfbFriend person;
  if (const QListWidgetItem* tag = listTag->currentItem())
    person = {tag->data(Qt::UserRole).toString(), tag->text()};
  fbbanner::Refusal why = fbbanner::Refusal::None;
  bool sent = false;
  if (!RunFbRequest(this, *Client, QStringLiteral("Uploading the banner..."), [&] {
        sent = fbbanner::UploadBanner(*Client, BannerPicture, albumIndex, albumLine, person,
                                      PieceFolder, &why);
      }))
    return std::nullopt;
  // The reason was filled in by the worker; the warning waits until RunFbRequest has returned, so
  // that it is shown from the window's own thread.
  if (why != fbbanner::Refusal::None)
    prompt::MessageBox(QStringLiteral("Warning"), fbbanner::RefusalText(why), mbOK,
                       TMsgDlgType::mtWarning);
  return sent;
}

void TfrmFacebookBanner::suiButton1Click() {
  const QString path = ChooseFileToOpen(this, QString(), DialogFolder, kFbPictureFilter);
  if (path.isEmpty()) return;
  UploadFile = path;
  lblFileName->setText(path);
  LoadBannerPicture();
}

void TfrmFacebookBanner::suiuploadbuttonClick() {
  if (UploadFile.isEmpty() || BannerPicture.isNull()) {
    prompt::ShowMessage(QStringLiteral("Choose an image"));
    return;
  }
  if (!Client) return;
  UploadWithRetry(this, *Client, LoginWindow, [this] { return UploadBanner(); });
  // Reached however the retry loop ended, so the window also closes after a cancel.
  accept();
}
