// The image-host window.
#include "publish/image_host/frm_imageshack.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "editor/main_window/help.h"
#include "editor/main_window/main_window.h"
#include "platform/exception_text.h"
#include "platform/prompt.h"
#include "platform/scope_guard.h"
#include "platform/shell.h"
#include "platform/widgets/fold_panel.h"
#include "platform/widgets/work_dialog.h"
#include "publish/web_code/web_page.h"

// Lets the user pick a picture, sends it to the image host and shows the answer as clickable
// addresses, plain values and ready link code. SetUploadFile takes the path, suiuploadbuttonClick
// clears the old answer and runs UploadFileToImageShack1 on a worker thread behind TWorkDialog,
// and ShowResults then copies the uploader's fields into the labels. The six TURLLabels filter
// what the host sent, so the link code and ShownResult take addresses from them and not from the
// uploader. resultsShown_ tells whether the labels hold an answer; while it is false, ShownResult
// is empty.
TfrmImageShack* frmImageShack = nullptr;

namespace {
const QString kCaption = QStringLiteral("Quorvex");

QString hostSite(const QString& host) { return QStringLiteral("http://") + host + u'/'; }

}  // namespace

TURLLabel::TURLLabel(QWidget* parent) : QLabel(parent) {
  // The text comes from the host's answer, so it is shown as it stands and never read as rich
  // text.
  setTextFormat(Qt::PlainText);
  // Selectable, so an address can be copied by hand; mouseReleaseEvent has to tell such a drag
  // from a click.
  setTextInteractionFlags(Qt::TextSelectableByMouse);
  setStyleSheet(QStringLiteral("color: #0000ff"));
}

// Caption and stored address are both SafeWebLink's result, so the text shown is the address that
// opens. A rejected address leaves an empty label with the plain arrow cursor.
void TURLLabel::SetLink(const QString& address) {
  url_ = SafeWebLink(address);
  setText(url_);
  setCursor(url_.isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
}

void TURLLabel::mouseReleaseEvent(QMouseEvent* event) {
  QLabel::mouseReleaseEvent(event);
  // A release that ends a text selection opens nothing; otherwise copying part of the address
  // would start the browser.
  if (event->button() == Qt::LeftButton && !url_.isEmpty() && !hasSelectedText())
    shell::OpenWebAddressOrTell(url_);
}

TfrmImageShack::TfrmImageShack(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmImageShack"));
  help::SetHelpContext(this, 81);
  setWindowTitle(QStringLiteral("ImageShack Upload"));
  setModal(false);
  // Left open, it must not keep the program running once the main window closes.
  setAttribute(Qt::WA_QuitOnClose, false);
  const auto named = [](QWidget* w, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    return w;
  };

  lblFileName = new QLabel(this);
  named(lblFileName, "lblFileName");
  lblFileName->setTextFormat(Qt::PlainText);
  suiButton1 = new QPushButton(QStringLiteral("Select File to Upload"), this);
  named(suiButton1, "suiButton1");
  suiuploadbutton = new QPushButton(QStringLiteral("Upload to ImageShack"), this);
  named(suiuploadbutton, "suiuploadbutton");
  lblWait = new QLabel(QStringLiteral("Please Wait...."), this);
  named(lblWait, "lblWait");
  // Hidden explicitly, since Qt shows a child together with its window unless it was hidden
  // before.
  lblWait->hide();

  auto* results = new QFormLayout;
  // `l` refers to the member pointer itself, so one call creates the label, stores it in its field
  // and adds its row; the window owns it as its parent.
  const auto link = [&](TURLLabel*& l, const char* name, const QString& caption) {
    l = new TURLLabel(this);
    named(l, name);
    results->addRow(caption, l);
  };
  const auto value = [&](QLabel*& l, const char* name, const QString& caption) {
    l = new QLabel(this);
    named(l, name);
    l->setTextFormat(Qt::PlainText);
    results->addRow(caption, l);
  };
  link(suiURLLabelImageLink, "suiURLLabelImageLink", QStringLiteral("Image Link:"));
  link(suiURLLabelAdLink, "suiURLLabelAdLink", QStringLiteral("Ad Link:"));
  link(suiURLLabelDonePage, "suiURLLabelDonePage", QStringLiteral("ImageShack HTML Codes:"));
  link(suiURLLabelImageLocation, "suiURLLabelImageLocation", QStringLiteral("Image Location:"));
  link(suiURLLabelThumbLink, "suiURLLabelThumbLink", QStringLiteral("Thumbnail Link:"));
  link(suiURLLabelThumbLocation, "suiURLLabelThumbLocation", QStringLiteral("Thumbnail Location:"));
  value(lblImageName, "lblImageName", QStringLiteral("Image Name:"));
  value(lblThumbExists, "lblThumbExists", QStringLiteral("Thumbnail Exists:"));
  value(lblFileSize, "lblFileSize", QStringLiteral("File Size:"));
  value(lblResolution, "lblResolution", QStringLiteral("Resolution:"));
  value(lblServerName, "lblServerName", QStringLiteral("Server Name:"));
  value(lblImageClass, "lblImageClass", QStringLiteral("Image Class:"));
  value(lblAveRating, "lblAveRating", QStringLiteral("Average Rating:"));
  value(lblNumRaters, "lblNumRaters", QStringLiteral("Total Number of Raters:"));

  suiEdit4 = new QLineEdit(this);
  named(suiEdit4, "suiEdit4");
  suiEdit4->setReadOnly(true);
  suiButton2 = new QPushButton(QStringLiteral("Copy HTML Link \r\nCode to Clipboard"), this);
  named(suiButton2, "suiButton2");
  results->addRow(QStringLiteral("HTML Link Code for Web Pages"), suiEdit4);

  suiPanel1 = new TFoldPanel(QStringLiteral("ImageShack Instructions"), this);
  named(suiPanel1, "suiPanel1");
  // Stays empty here. FormShow finds it by the object name set below and fills it, because the
  // text holds the host's address, which can change between shows.
  auto* text = new QLabel(suiPanel1->Content());
  text->setObjectName(QStringLiteral("lblInstructions"));
  text->setTextFormat(Qt::PlainText);
  text->setWordWrap(true);
  auto* textLayout = new QVBoxLayout(suiPanel1->Content());
  textLayout->addWidget(text);
  textLayout->addStretch();

  auto* grid = new QGridLayout(this);
  grid->addWidget(lblFileName, 0, 0, 1, 3);
  grid->addWidget(suiButton1, 1, 0);
  grid->addWidget(suiuploadbutton, 1, 1);
  grid->addWidget(lblWait, 1, 2);
  grid->addLayout(results, 2, 0, 1, 3);
  grid->addWidget(suiButton2, 3, 2);
  grid->addWidget(suiPanel1, 4, 0, 1, 3);
  grid->setRowStretch(4, 1);

  OpenPictureDialog1.kind = TFileDialog::Kind::Open;
  // Captions and patterns alternate between the bars; semicolons separate the patterns of one
  // entry.
  OpenPictureDialog1.Filter = QStringLiteral(
      "All (*.png;*.gif;*.jpg;*.jpeg;*.bmp;*.ico;*.emf;*.wmf)|*.png;*.gif;*.jpg;*.jpeg;*.bmp;"
      "*.ico;*.emf;*.wmf|Portable Network Graphics (*.png)|*.png|CompuServe GIF Image (*.gif)|"
      "*.gif|JPEG Image File (*.jpg)|*.jpg|JPEG Image File (*.jpeg)|*.jpeg|Bitmaps (*.bmp)|"
      "*.bmp|Flash Files (*.swf)|*.swf");

  connect(suiuploadbutton, &QPushButton::clicked, this, &TfrmImageShack::suiuploadbuttonClick);
  connect(suiButton1, &QPushButton::clicked, this, &TfrmImageShack::suiButton1Click);
  connect(suiButton2, &QPushButton::clicked, this, &TfrmImageShack::suiButton2Click);
  resize(640, 520);
  // Comes last, because FormCreate works on the panel and the result labels made above.
  FormCreate();
}

void TfrmImageShack::FormCreate() {
  SetSkinColor(this);
  suiPanel1->SetUnfoldedHeight(401);
  ClearShownResults();
}

// Empties the window only. The uploader keeps its Result(), so resultsShown_ has to become false
// here for ShownResult to answer empty.
void TfrmImageShack::ClearShownResults() {
  for (TURLLabel* l : {suiURLLabelImageLink, suiURLLabelAdLink, suiURLLabelDonePage,
                       suiURLLabelImageLocation, suiURLLabelThumbLink, suiURLLabelThumbLocation})
    l->SetLink({});
  for (QLabel* l : {lblImageName, lblThumbExists, lblFileSize, lblResolution, lblServerName,
                    lblImageClass, lblAveRating, lblNumRaters})
    l->clear();
  suiEdit4->clear();
  resultsShown_ = false;
}

void TfrmImageShack::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

void TfrmImageShack::FormShow() {
  lblWait->hide();
  // Read at each show, so a changed host address reaches the text; without a DataModule1 the
  // uploader's own Host is named.
  const QString host = DataModule1 ? DataModule1->ImageHostAddress : UploadFileToImageShack1.Host;
  if (auto* text = suiPanel1->findChild<QLabel*>(QStringLiteral("lblInstructions")))
    text->setText(
        QStringLiteral("ImageShack is a free image host on the web, %1. \"Upload to ImageShack\" "
                       "sends the picture there and shows the addresses under which ImageShack "
                       "shows it. Click an address to open it in the browser; the HTML link code "
                       "below shows the picture on a web page and links it to your web site. "
                       "Pictures can also be uploaded on the ImageShack web site itself.")
            .arg(hostSite(host)));
}

// Sets the path and its label together; writing UploadFile directly would leave the old name on
// show. Whether the file exists is tested only when the upload starts.
void TfrmImageShack::SetUploadFile(const QString& path) {
  UploadFile = path;
  lblFileName->setText(path);
}

void TfrmImageShack::suiButton1Click() {
  // A cancelled dialog keeps the file chosen before.
  if (OpenPictureDialog1.Execute(this)) SetUploadFile(OpenPictureDialog1.FileName);
}

void TfrmImageShack::suiButton2Click() {
  // Without link code the clipboard keeps what it holds.
  if (!suiEdit4->text().isEmpty()) QApplication::clipboard()->setText(suiEdit4->text());
}

// Builds a linked picture. For a script address in `site` the anchor stays but has no HREF, so the
// picture still shows and leads nowhere. `imageLink` is escaped but not tested here: ShowResults
// passes text that a TURLLabel has already filtered.
QString TfrmImageShack::LinkCode(const QString& site, const QString& imageLink) {
  // A site address that would run code is left out of the link.
  const QString href = webpage::IsScriptAddress(site)
                           ? QString()
                           : QStringLiteral(" HREF=\"") + webpage::HtmlAttr(site) + u'"';
  return QStringLiteral("<A") + href + QStringLiteral("><IMG SRC=\"") +
         webpage::HtmlAttr(imageLink) + QStringLiteral("\" border=0></a>");
}

void TfrmImageShack::suiuploadbuttonClick() {
  // isFile() is false for an empty path, a missing file and a folder alike, so one message serves
  // all three.
  if (!QFileInfo(UploadFile).isFile()) {
    prompt::MessageBox(kCaption, QStringLiteral("Please select a file to upload."), mbOK);
    return;
  }
  TUploadFileToImageShack& up = UploadFileToImageShack1;
  // Taken over at each upload, so the address in the settings wins over the uploader's default.
  if (DataModule1) up.Host = DataModule1->ImageHostAddress;
  up.FileName = UploadFile;
  // Nothing of an earlier upload may stand beside this one's outcome.
  ClearShownResults();
  lblWait->show();
  bool finished = true;
  try {
    // Off the window's thread, so the windows repaint and Cancel can stop a silent host.
    finished = TWorkDialog::Run(
        this, windowTitle(), QStringLiteral("Connecting to ") + up.Host + QStringLiteral("..."),
        [&up](TWorkContext& work) {
          up.CancelFlag = work.CancelFlag();
          qint64 shown = -1;
          up.Progress = [&work, &shown](qint64 sent, qint64 total, qint64, qint64) {
            // `shown` starts at -1 so that a first report of 0 bytes gets through; a report with
            // an unchanged count is dropped. Reports of 0, 0 and 4096 give two status texts.
            if (sent == shown) return;
            shown = sent;
            work.Status(TransferText(QStringLiteral("Sent"), sent, total));
          };
          // The uploader belongs to the window and outlives this call, while Progress refers to
          // `work` and to the local `shown`. Both hooks are therefore dropped on the way out, also
          // when Execute throws. Declared after `shown`, the guard runs before that variable is
          // gone.
          const TScopeExit forget([&up] {
            up.CancelFlag = nullptr;
            up.Progress = {};
          });
          up.Execute();
        });
  } catch (const std::exception& e) {
    lblWait->hide();
    prompt::ShowMessage(QStringLiteral("The upload to ImageShack failed:\r\n\r\n") +
                        ExceptionText(e) +
                        QStringLiteral("\r\n\r\nYou can upload the picture on the ImageShack web "
                                       "site, ") +
                        hostSite(up.Host) + QLatin1Char('.'));
  }
  // When Run answers false, the window is left cleared, without a message.
  if (!finished) {
    lblWait->hide();
    return;
  }
  // The ad link is the sign of success. Execute clears the old results first, so an empty one
  // means that this answer held none, even if it held other addresses.
  if (up.AdLink().isEmpty()) {
    lblWait->hide();
    prompt::MessageBox(kCaption,
                       QStringLiteral("The picture was not uploaded. You can load it on the "
                                      "ImageShack web site, ") +
                           hostSite(up.Host) + QLatin1Char('.'),
                       mbOK);
    return;
  }
  ShowResults();
  lblWait->hide();
}

void TfrmImageShack::ShowResults() {
  const TUploadFileToImageShack& up = UploadFileToImageShack1;
  suiURLLabelAdLink->SetLink(up.AdLink());
  suiURLLabelDonePage->SetLink(up.DonePage());
  suiURLLabelImageLink->SetLink(up.ImageLink());
  suiURLLabelImageLocation->SetLink(up.ImageLocation());
  suiURLLabelThumbLink->SetLink(up.ThumbLink());
  suiURLLabelThumbLocation->SetLink(up.ThumbLocation());
  lblImageName->setText(up.ImageName());
  lblThumbExists->setText(up.ThumbExists());
  // The two numbers are shown as 0 when the answer left them out, since the lookup keeps the
  // cleared value.
  lblFileSize->setText(QString::number(up.Filesize()));
  lblResolution->setText(up.Resolution());
  lblServerName->setText(up.Server());
  lblImageClass->setText(up.ImageClass());
  lblAveRating->setText(up.AveRating());
  lblNumRaters->setText(QString::number(up.TotalRaters()));
  const QString site = Form1 ? Form1->DefaultWebSite : kDefaultWebSite;
  resultsShown_ = true;
  // Tests the label's text and not up.ImageLink(), so an address the label rejected gives no link
  // code at all.
  suiEdit4->setText(suiURLLabelImageLink->text().isEmpty()
                        ? QString()
                        : LinkCode(site, suiURLLabelImageLink->text()));
}

// Starts from the uploader's whole result for the name, size and other plain values, then
// overwrites the six addresses with those the labels accepted. An image link that is no web
// address thus comes back empty while the file size beside it is kept.
TImageShackResult TfrmImageShack::ShownResult() const {
  if (!resultsShown_) return {};
  TImageShackResult r = UploadFileToImageShack1.Result();
  r.ImageLink = suiURLLabelImageLink->URL();
  r.ThumbLink = suiURLLabelThumbLink->URL();
  r.AdLink = suiURLLabelAdLink->URL();
  r.ImageLocation = suiURLLabelImageLocation->URL();
  r.ThumbLocation = suiURLLabelThumbLocation->URL();
  r.DonePage = suiURLLabelDonePage->URL();
  return r;
}
