// The main window's publishing commands: the image-host window, the FTP upload window, the
// e-mail with the banner attached, and the upload after a save.
#include <QAction>
#include <QCheckBox>
#include <QDateTime>
#include <QFileInfo>
#include <QMenu>
#include <QPushButton>

#include "editor/main_window/main_window.h"
#include "editor/settings/data_module.h"
#include "platform/exception_text.h"
#include "platform/prompt.h"
#include "platform/shell.h"

namespace {
// Sets up the publishing menu actions and buttons and carries out what they ask for. The handlers
// share the path in DataModule1->SaveDialog1.FileName, which the Save command fills, and pass it
// to PublishWindows or, for e-mail, to DataModule1. Menu entries and buttons lead to the same
// slots, so both routes behave alike. Without PublishWindows the upload commands open nothing,
// while e-mail still works.
const QString kCaption = QStringLiteral("Quorvex");
}  // namespace

// Needs mnuFile, Send2 and suiTabSheet10 to exist already. Run it once: a second call would add
// the buttons again and connect Send2 twice, so one click would send two e-mails.
void TForm1::BuildPublishCommands() {
  Uploadtoimageshack1 = new QAction(QStringLiteral("Upload to ImageShack"), this);
  Uploadtoimageshack1->setObjectName(QStringLiteral("Uploadtoimageshack1"));
  FTP1 = new QAction(QStringLiteral("F&TP"), this);
  FTP1->setObjectName(QStringLiteral("FTP1"));
  const QList<QAction*> actions = mnuFile->actions();
  const qsizetype send = actions.indexOf(Send2);
  // A null position makes insertActions append. That covers both a Send2 missing from the menu
  // (index -1) and a Send2 that is the last entry, where value() past the end yields null.
  mnuFile->insertActions(send >= 0 ? actions.value(send + 1) : nullptr,
                         {FTP1, Uploadtoimageshack1});
  connect(Uploadtoimageshack1, &QAction::triggered, this, &TForm1::Uploadtoimageshack1click);
  connect(FTP1, &QAction::triggered, this, &TForm1::LMDShapeButton47Click);
  connect(Send2, &QAction::triggered, this, &TForm1::LMDShapeButton48Click);

  // Each row holds the address of the member pointer, so the loop can store the new button in the
  // form itself.
  const std::tuple<QPushButton**, const char*, QString, void (TForm1::*)()> buttons[] = {
      {&btnUploadToImageShack, "btnUploadToImageShack", QStringLiteral("Upload to ImageShack"),
       &TForm1::Uploadtoimageshack1click},
      {&LMDShapeButton47, "LMDShapeButton47", QStringLiteral("FTP to Website"),
       &TForm1::LMDShapeButton47Click},
      {&LMDShapeButton48, "LMDShapeButton48", QStringLiteral("Send via Email"),
       &TForm1::LMDShapeButton48Click},
      {&suiButton28, "suiButton28", QStringLiteral("Upload to Facebook"),
       &TForm1::suiButton28Click},
      {&suiButton31, "suiButton31", QStringLiteral("Upload Facebook Banner"),
       &TForm1::suiButton31Click}};
  // The publishing column, beside the compress and web-code columns.
  int top = 190;
  for (const auto& [button, name, text, handler] : buttons) {
    *button = new QPushButton(text, suiTabSheet10);
    (*button)->setObjectName(QString::fromLatin1(name));
    (*button)->setGeometry(340, top, 170, 28);
    connect(*button, &QPushButton::clicked, this, handler);
    top += 32;
  }
}

void TForm1::Uploadtoimageshack1click() {
  if (PublishWindows)
    PublishWindows->ShowImageShack(DataModule1->SaveDialog1.FileName, SaveDirectory);
}

// Replaces the positions the builder methods gave the buttons, so it has to run after them to have
// an effect.
void TForm1::LayoutSaveTabButtons() {
  // Three rows fit below the save options; the columns read compress, web code, publishing.
  QPushButton* const order[] = {suiButton60,      suiButton59,           suiButton61,
                                LMDShapeButton54, LMDShapeButton52,      LMDShapeButton53,
                                LMDShapeButton49, btnUploadToImageShack, LMDShapeButton47,
                                LMDShapeButton48, suiButton28,           suiButton31};
  int i = 0;
  for (QPushButton* b : order) {
    // A button not yet built takes no slot: i stays put and the later ones move up.
    if (!b) continue;
    // Fills column by column. With all twelve present, btnUploadToImageShack has i = 7, so column
    // 2 and row 1, which gives x = 380 and y = 222.
    b->setGeometry(20 + (i / 3) * 180, 190 + (i % 3) * 32, 170, 28);
    ++i;
  }
}

void TForm1::suiButton28Click() {
  if (PublishWindows)
    PublishWindows->UploadToFacebook(*this, DataModule1->SaveDialog1.FileName, SaveDirectory);
}

void TForm1::suiButton31Click() {
  if (PublishWindows)
    PublishWindows->UploadFacebookBanner(*this, DataModule1->SaveDialog1.FileName, SaveDirectory);
}

// Called by Button1Click once image and project are written. The window receives the new file name
// first, then the upload starts.
void TForm1::UploadAfterSave() {
  if (!suiCheckBox5->isChecked() || !PublishWindows) return;
  Uploadtoimageshack1click();
  PublishWindows->UploadToImageShack();
}

// Picks the more recently modified of two files; on equal times the banner wins. A banner saved at
// 10:00 loses to an image saved at 10:05. With no usable savedImage the banner path comes back
// unchecked, so the result can be empty or name a file that is gone.
QString TForm1::FtpOfferedFile(const QString& banner, const QString& savedImage) {
  if (savedImage.isEmpty()) return banner;
  const QFileInfo image(savedImage), saved(banner);
  if (!image.isFile()) return banner;
  if (banner.isEmpty() || !saved.isFile()) return savedImage;
  return image.lastModified() > saved.lastModified() ? savedImage : banner;
}

void TForm1::LMDShapeButton47Click() {
  try {
    LoadFtpSites();
  } catch (const std::exception& e) {
    // A site list that fails to load is reported, yet the upload window still opens with what
    // FTPSites holds.
    prompt::ShowMessage(ExceptionText(e));
  }
  const QString file =
      FtpOfferedFile(DataModule1->SaveDialog1.FileName, DataModule1->SaveDialog2.FileName);
  if (PublishWindows) PublishWindows->ShowFtpUpload(file, FTPSites);
  try {
    SaveFtpSites();
  } catch (const std::exception& e) {
    prompt::ShowMessage(ExceptionText(e));
  }
}

bool TForm1::IsMapiAvailable() const { return shell::MailToolAvailable(); }

void TForm1::LMDShapeButton48Click() {
  const QString banner = DataModule1->SaveDialog1.FileName;
  // The path outlives the file, which may have been moved or deleted since the save, so the disk
  // is checked too.
  if (banner.isEmpty() || !QFileInfo(banner).isFile()) {
    prompt::MessageBox(kCaption, QStringLiteral("Please save the image before emailing."), mbOK);
    return;
  }
  if (IsMapiAvailable()) {
    const QString body = QStringLiteral("\r\n\r\n") + QString(43, QLatin1Char('_')) +
                         QStringLiteral("\r\nBanner made with Quorvex \r\n") +
                         DataModule1->PublisherWebSite + QStringLiteral("\r\n");
    // The bare name: a subject travels to the recipient, the user's folders need not.
    const QString subject = QStringLiteral("Quorvex - ") + QFileInfo(banner).fileName();
    // Zero counts as sent and ends quietly; any other result falls through to the same advice as a
    // missing mail tool.
    if (DataModule1->SendMailMAPI(subject, body, banner, {}, {}, {}, {}) == 0) return;
  }
  prompt::MessageBox(kCaption,
                     QStringLiteral("Could not connect to the email software. To email your "
                                    "banner, open your email program and attach the banner "
                                    "(.gif, .jpeg or .bmp) as you would any other file."),
                     mbOK);
}
