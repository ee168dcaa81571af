// The FTP upload dialog.
#include "publish/ftp/dlg_select_ftp.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>
#include <mutex>

#include "codecs/picture.h"
#include "editor/main_window/main_window.h"
#include "platform/exception_text.h"
#include "platform/widgets/fold_panel.h"
#include "publish/ftp/dlg_ftp.h"
#include "publish/ftp/ftp_site_form.h"

TdlgSelectFTPSites* dlgSelectFTPSites = nullptr;

namespace {
constexpr int kPictureWidth = 240;
constexpr int kPictureHeight = 120;

const QString kInstructions = QStringLiteral(
    "Choose the FTP site to send the picture to, or add one with \"Add/Modify/Delete FTP "
    "Sites\". The site's settings are shown under \"FTP Site Info\"; changes made there are "
    "used for this upload only. \"Directory\" is the folder below the one the log-in starts "
    "in, for example \"public_html/images\"; leave it empty to send the picture to the log-in "
    "folder. Press \"Upload File\" to send the picture; a file of the same name on the site is "
    "replaced.");
}  // namespace

// The window an upload thread reports to, cleared when the window goes: a thread that outlives
// the window reports to nobody.
class TdlgSelectFTPSites::TLink {
 public:
  explicit TLink(QObject* window) : window_(window) {}
  // Runs `f` on the window's thread while the window is there.
  void Post(std::function<void()> f) {
    std::lock_guard lock(mutex_);
    if (window_) QMetaObject::invokeMethod(window_, std::move(f), Qt::QueuedConnection);
  }
  void Detach() {
    std::lock_guard lock(mutex_);
    window_ = nullptr;
  }

 private:
  std::mutex mutex_;
  QObject* window_;
};

TdlgSelectFTPSites::TdlgSelectFTPSites(QWidget* parent)
    : QDialog(parent), link_(std::make_shared<TLink>(this)) {
  setObjectName(QStringLiteral("dlgSelectFTPSites"));
  setWindowTitle(QStringLiteral("Select FTP Site"));
  const auto named = [](QWidget* w, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    return w;
  };

  auto* sitesBox = new QGroupBox(QStringLiteral("FTP Sites"), this);
  ListBox1 = new QListWidget(sitesBox);
  named(ListBox1, "ListBox1");
  suiButton3 = new QPushButton(QStringLiteral("Add/Modify/Delete FTP Sites"), sitesBox);
  named(suiButton3, "suiButton3");
  auto* sitesLayout = new QVBoxLayout(sitesBox);
  sitesLayout->addWidget(ListBox1);
  sitesLayout->addWidget(suiButton3);

  auto* infoBox = new QGroupBox(QStringLiteral("FTP Site Info"), this);
  SiteForm = new TFtpSiteForm(infoBox);
  (new QVBoxLayout(infoBox))->addWidget(SiteForm);
  Edit6 = SiteForm->Edit6;
  Edit5 = SiteForm->Edit5;
  Edit1 = SiteForm->Edit1;
  Edit2 = SiteForm->Edit2;
  Edit3 = SiteForm->Edit3;
  suiCheckBox1 = SiteForm->suiCheckBox1;
  Edit2->setText(QStringLiteral("21"));

  Image1 = new QLabel(this);
  named(Image1, "Image1");
  Image1->setFixedSize(kPictureWidth, kPictureHeight);
  Image1->setAlignment(Qt::AlignCenter);
  Image1->setFrameShape(QFrame::StyledPanel);
  Label4 = new QLabel(QStringLiteral("Filename:"), this);
  named(Label4, "Label4");
  Label4->setTextFormat(Qt::PlainText);
  Label7 = new QLabel(this);
  named(Label7, "Label7");
  Label7->setTextFormat(Qt::PlainText);
  Label7->setWordWrap(true);
  Label7->hide();
  NoticeLabel = new QLabel(this);
  named(NoticeLabel, "NoticeLabel");
  NoticeLabel->setTextFormat(Qt::PlainText);
  NoticeLabel->setWordWrap(true);
  NoticeLabel->hide();
  suiButton2 = new QPushButton(QStringLiteral("Select File to Upload"), this);
  named(suiButton2, "suiButton2");
  suiButton1 = new QPushButton(QStringLiteral("Upload File"), this);
  named(suiButton1, "suiButton1");
  CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
  named(CancelButton, "CancelButton");
  CancelButton->hide();

  suiPanel1 = new TFoldPanel(QStringLiteral("FTP Instructions"), this);
  named(suiPanel1, "suiPanel1");
  auto* text = new QLabel(kInstructions, suiPanel1->Content());
  text->setWordWrap(true);
  text->setTextFormat(Qt::PlainText);
  auto* textLayout = new QVBoxLayout(suiPanel1->Content());
  textLayout->addWidget(text);
  textLayout->addStretch();

  auto* pictureColumn = new QVBoxLayout;
  pictureColumn->addWidget(Image1);
  pictureColumn->addWidget(Label4);
  pictureColumn->addWidget(suiButton2);
  pictureColumn->addWidget(suiButton1);
  pictureColumn->addWidget(CancelButton);
  pictureColumn->addWidget(Label7);
  pictureColumn->addWidget(NoticeLabel);
  pictureColumn->addStretch();
  auto* grid = new QGridLayout(this);
  grid->addWidget(sitesBox, 0, 0);
  grid->addWidget(infoBox, 0, 1);
  grid->addLayout(pictureColumn, 0, 2);
  grid->addWidget(suiPanel1, 1, 0, 1, 3);
  grid->setRowStretch(1, 1);

  OpenPictureDialog1.kind = TFileDialog::Kind::Open;
  OpenPictureDialog1.Filter = QStringLiteral(
      "All (*.gif;*.jpg;*.jpeg;*.bmp;*.png)|*.gif;*.jpg;*.jpeg;*.bmp;*.png|GIF Image (*.gif)|"
      "*.gif|JPEG Image File (*.jpg)|*.jpg|JPEG Image File (*.jpeg)|*.jpeg|Bitmaps (*.bmp)|"
      "*.bmp|PNG Image (*.png)|*.png");
  OpenPictureDialog1.Options = ofFileMustExist;

  connect(ListBox1, &QListWidget::currentRowChanged, this, &TdlgSelectFTPSites::ListBox1Click);
  connect(suiButton1, &QPushButton::clicked, this, &TdlgSelectFTPSites::suiButton1Click);
  connect(suiButton2, &QPushButton::clicked, this, &TdlgSelectFTPSites::suiButton2Click);
  connect(suiButton3, &QPushButton::clicked, this, &TdlgSelectFTPSites::suiButton3Click);
  connect(CancelButton, &QPushButton::clicked, this, &TdlgSelectFTPSites::CancelButtonClick);
  // The client runs on the worker thread: what it reports reaches the status line through the
  // window's event queue, so the window repaints and no step waits for it.
  IdFTP1->OnStatus = [this, link = link_](TFtpStatus status, const QString& message) {
    link->Post([this, status, message] {
      if (status == TFtpStatus::ftpNotice)
        AddNotice(message);
      else
        Label7->setText(message);
    });
  };
  IdFTP1->OnProgress = [this, link = link_](qint64 sent, qint64 total) {
    link->Post([this, sent, total] {
      const QLocale c = QLocale::c();
      Label7->setText(
          QStringLiteral("Sending \"%1\": %2 of %3 bytes")
              .arg(QFileInfo(UploadFile).fileName(), c.toString(sent), c.toString(total)));
    });
  };
  resize(820, 460);
  FormCreate();
}

TdlgSelectFTPSites::~TdlgSelectFTPSites() {
  link_->Detach();
  if (worker_.joinable()) IdFTP1->Cancel();
  // A cancelled upload ends within a second, except while a file is being put in place, and its
  // clean-ups take a while: the upload's thread and the client (which ends its clean-ups when it
  // goes) are the data module's to let end, so the window goes at once.
  TBackgroundWork::TGiveUp giveUp = [client = IdFTP1](TBackgroundWork::Clock::time_point by) {
    client->GiveUpBy(by);
  };
  if (DataModule1) {
    DataModule1->BackgroundWork.Adopt(std::move(worker_), std::move(giveUp));
    return;
  }
  // No data module (a window made on its own): the work ends here, bounded all the same.
  TBackgroundWork here;
  here.Adopt(std::move(worker_), std::move(giveUp));
}

void TdlgSelectFTPSites::FormCreate() {
  SetSkinColor(this);
  suiPanel1->SetUnfoldedHeight(401);
}

TFTPSites& TdlgSelectFTPSites::Sites() {
  if (FTPSites) return *FTPSites;
  return Form1 ? Form1->FTPSites : ownSites_;
}

void TdlgSelectFTPSites::SetUploadFile(const QString& path) {
  UploadFile = path;
  Label4->setText(QStringLiteral("Filename: ") + QFileInfo(path).fileName());
  Image1->clear();
  if (path.isEmpty()) return;
  try {
    TPicture picture;
    picture.LoadFromFile(path);
    if (picture.Empty()) return;
    QImage image = picture.Graphic()->ToImage();
    const QSize room = Image1->contentsRect().size();
    if (image.width() > room.width() || image.height() > room.height())
      image = image.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    Image1->setPixmap(QPixmap::fromImage(image));
  } catch (const std::exception&) {
    // A picture that cannot be shown can still be sent.
  }
}

void TdlgSelectFTPSites::FillSiteList() {
  ListBox1->clear();
  lineSites_.clear();
  const TFTPSites& sites = Sites();
  for (int i = 0; i < kFtpSiteCount; ++i) {
    if (sites[size_t(i)].Host.isEmpty()) continue;
    lineSites_.push_back(i);
    ListBox1->addItem(sites[size_t(i)].Host);
  }
  if (ListBox1->count() > 0) ListBox1->setCurrentRow(0);
  ListBox1->repaint();
}

int TdlgSelectFTPSites::SiteOfLine(int line) const {
  return line >= 0 && size_t(line) < lineSites_.size() ? lineSites_[size_t(line)] : -1;
}

FTPRec TdlgSelectFTPSites::SiteFromControls() const { return SiteForm->Site(); }

void TdlgSelectFTPSites::ListBox1Click() {
  const int site = SiteOfLine(ListBox1->currentRow());
  if (site < 0) return;
  SiteForm->ShowSite(Sites()[size_t(site)]);
}

void TdlgSelectFTPSites::suiButton1Click() {
  if (!QFileInfo(UploadFile).isFile()) {
    prompt::ShowMessage(UploadFile.isEmpty() ? QStringLiteral("Please select a file to upload.")
                                             : QStringLiteral("The file = ") + UploadFile +
                                                   QStringLiteral(" could not be found."));
    return;
  }
  if (Uploading()) return;
  Label7->clear();
  Label7->show();
  NoticeLabel->clear();
  NoticeLabel->hide();
  // Every upload starts fully encrypted: an earlier Yes held for that upload only.
  StartUpload(SiteFromControls(), UploadFile, TUnencrypted::Nothing);
}

void TdlgSelectFTPSites::AddNotice(const QString& text) {
  NoticeLabel->setText(NoticeLabel->text().isEmpty() ? text : NoticeLabel->text() + '\n' + text);
  NoticeLabel->show();
}

void TdlgSelectFTPSites::StartUpload(const FTPRec& site, const QString& file,
                                     TUnencrypted allowed) {
  SetBusy(true);
  IdFTP1->ResetCancel();
  IdFTP1->UseTls = allowed != TUnencrypted::PasswordAndFile;
  IdFTP1->AllowUnencryptedData = allowed == TUnencrypted::File;
  // The thread holds its own shares of the client and the link: `this` is only used on the
  // window's thread, through the link, while the window is there.
  worker_ = std::thread([this, client = IdFTP1, link = link_, site, file] {
    TUploadResult result;
    try {
      FtpUploadFile(*client, site, file);
    } catch (const EFtpCertificateError& e) {
      // Plain FTP is what such a site always worked with.
      result.error = ExceptionText(e);
      result.ask = true;
      result.allow = TUnencrypted::PasswordAndFile;
    } catch (const EFtpNotEncrypted& e) {
      result.error = ExceptionText(e);
      result.ask = true;
      result.allow = e.PasswordToo ? TUnencrypted::PasswordAndFile : TUnencrypted::File;
    } catch (const EFtpCancelled& e) {
      result.error = ExceptionText(e);
      result.cancelled = true;
    } catch (const std::exception& e) {
      result.error = ExceptionText(e);
    }
    link->Post([this, site, file, result] { UploadFinished(site, file, result); });
  });
}

void TdlgSelectFTPSites::UploadFinished(const FTPRec& site, const QString& file,
                                        const TUploadResult& result) {
  if (worker_.joinable()) worker_.join();
  SetBusy(false);
  if (result.error.isEmpty()) return;
  // The failure's own words replace the last step's ("Sending ...: 307,200 of 307,200 bytes").
  Label7->setText(result.error);
  if (result.cancelled) {
    // Closed meanwhile: where the cancel left the site changed, a box says so.
    if (!isVisible() && result.error != QString::fromUtf8(EFtpCancelled().what()))
      prompt::MessageDlg(result.error, TMsgDlgType::mtWarning, mbOK);
    return;
  }
  if (result.ask && !isVisible()) {
    // Closed meanwhile: no question after the window went.
    Label7->setText(QStringLiteral("The upload was cancelled."));
    return;
  }
  if (result.ask) {
    // The user decides, for this upload only; the next one tries full encryption again.
    const QString what = result.allow == TUnencrypted::File
                             ? QStringLiteral(
                                   "\r\n\r\nUpload without encrypting the file this time? The "
                                   "password stays encrypted; the file would be sent unencrypted.")
                             : QStringLiteral(
                                   "\r\n\r\nUpload without encryption this time? The password and "
                                   "the file would be sent unencrypted.");
    const TModalResult answer =
        prompt::MessageDlg(result.error + what, TMsgDlgType::mtConfirmation, mbYesNo);
    if (answer == mrYes)
      StartUpload(site, file, result.allow);
    else
      Label7->setText(QStringLiteral("The upload was cancelled."));
    return;
  }
  prompt::MessageDlg(result.error, TMsgDlgType::mtError, mbOK);
}

void TdlgSelectFTPSites::SetBusy(bool busy) {
  for (QWidget* w : std::initializer_list<QWidget*>{suiButton1, suiButton2, suiButton3, ListBox1})
    w->setEnabled(!busy);
  CancelButton->setVisible(busy);
  if (busy) CancelButton->setFocus();
}

void TdlgSelectFTPSites::CancelButtonClick() {
  if (!Uploading()) return;
  IdFTP1->Cancel();
  Label7->setText(QStringLiteral("Cancelling..."));
}

void TdlgSelectFTPSites::reject() {
  // Escape during an upload cancels the upload; the dialog stays.
  if (Uploading()) {
    CancelButtonClick();
    return;
  }
  QDialog::reject();
}

void TdlgSelectFTPSites::closeEvent(QCloseEvent* event) {
  if (!Uploading()) {
    QDialog::closeEvent(event);
    return;
  }
  // The upload is cancelled and ends in the background; the window goes at once (the dialog's
  // own close would ask reject(), which keeps the window during an upload).
  CancelButtonClick();
  QDialog::reject();
  event->accept();
}

void TdlgSelectFTPSites::suiButton2Click() {
  if (OpenPictureDialog1.Execute(this)) SetUploadFile(OpenPictureDialog1.FileName);
}

void TdlgSelectFTPSites::suiButton3Click() {
  if (!dlgFTP) return;
  dlgFTP->FTPSites = &Sites();
  dlgFTP->RefreshSiteList();
  // Refilled however the editor closes: it changes the table in place, and a stale list would
  // send a line's upload to another site.
  dlgFTP->ShowModal();
  FillSiteList();
}

void TdlgSelectFTPSites::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

void TdlgSelectFTPSites::FormShow() {
  // An upload left to end when the window closed keeps its lines in sight: they will say what
  // the site holds.
  if (!Uploading()) {
    Label7->hide();
    NoticeLabel->hide();
  }
  if (ListBox1->currentRow() >= 0) ListBox1Click();
}

TModalResult TdlgSelectFTPSites::ShowModal() {
  return exec() == QDialog::Accepted ? mrOk : mrCancel;
}
