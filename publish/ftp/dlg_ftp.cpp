// The FTP site editor.
#include "publish/ftp/dlg_ftp.h"

#include <QGridLayout>
#include <QListWidget>
#include <QPushButton>

#include "editor/main_window/main_window.h"
#include "platform/widgets/fold_panel.h"
#include "publish/ftp/dlg_ftp_properties.h"

// Edits a table of FTP sites through a list of their hosts. An entry with an empty host counts as
// free and gets no line, so lineSites_ maps list lines back to table entries and is rebuilt with
// the list. Add and Modify go through the properties dialog and write its record straight into the
// table, then refill the list. Opening the dialog does not fill the list: the caller sets FTPSites
// and calls RefreshSiteList before ShowModal.
TdlgFTP* dlgFTP = nullptr;

TdlgFTP::TdlgFTP(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("dlgFTP"));
  setWindowTitle(QStringLiteral("Add/Modify/Delete FTP Sites"));
  ListBox1 = new QListWidget(this);
  ListBox1->setObjectName(QStringLiteral("ListBox1"));
  const auto button = [this](QPushButton*& b, const char* name, const QString& caption) {
    b = new QPushButton(caption, this);
    b->setObjectName(QString::fromLatin1(name));
  };
  button(suiButton2, "suiButton2", QStringLiteral("&Add"));
  button(suiButton3, "suiButton3", QStringLiteral("&Modify"));
  button(suiButton4, "suiButton4", QStringLiteral("&Delete"));
  button(suiButton1, "suiButton1", QStringLiteral("OK"));
  connect(suiButton2, &QPushButton::clicked, this, &TdlgFTP::LMDShapeButton2Click);
  connect(suiButton3, &QPushButton::clicked, this, &TdlgFTP::LMDShapeButton1Click);
  connect(suiButton4, &QPushButton::clicked, this, &TdlgFTP::LMDShapeButton3Click);
  connect(suiButton1, &QPushButton::clicked, this, &QDialog::accept);
  connect(ListBox1, &QListWidget::itemDoubleClicked, this, &TdlgFTP::LMDShapeButton1Click);

  auto* grid = new QGridLayout(this);
  grid->addWidget(ListBox1, 0, 0, 5, 1);
  grid->addWidget(suiButton2, 0, 1);
  grid->addWidget(suiButton3, 1, 1);
  grid->addWidget(suiButton4, 2, 1);
  // The empty row 3 takes the spare height, which keeps OK at the bottom, apart from the editing
  // buttons.
  grid->setRowStretch(3, 1);
  grid->addWidget(suiButton1, 4, 1);
  resize(420, 300);
  FormCreate();
}

void TdlgFTP::FormCreate() { SetSkinColor(this); }

// An explicitly set table wins over the main window's; the dialog's own one serves only when
// neither is there.
TFTPSites& TdlgFTP::Sites() {
  if (FTPSites) return *FTPSites;
  return Form1 ? Form1->FTPSites : ownSites_;
}

// The fallback dialog is made once, on first need, and is deleted with this one as its Qt child.
TdlgFTPProperties* TdlgFTP::Properties() {
  if (dlgFTPProperties) return dlgFTPProperties;
  if (!ownProperties_) ownProperties_ = new TdlgFTPProperties(this);
  return ownProperties_;
}

void TdlgFTP::RefreshSiteList() {
  ListBox1->clear();
  lineSites_.clear();
  const TFTPSites& sites = Sites();
  for (int i = 0; i < kFtpSiteCount; ++i) {
    if (sites[size_t(i)].Host.isEmpty()) continue;
    ListBox1->addItem(sites[size_t(i)].Host);
    lineSites_.push_back(i);
  }
  ListBox1->repaint();
}

int TdlgFTP::SiteOfLine(int line) const {
  return line >= 0 && size_t(line) < lineSites_.size() ? lineSites_[size_t(line)] : -1;
}

void TdlgFTP::AfterEdit() {
  RefreshSiteList();
  ListBox1->setFocus();
  if (ListBox1->count() > 0) ListBox1->setCurrentRow(0);
}

void TdlgFTP::LMDShapeButton2Click() {
  TdlgFTPProperties* properties = Properties();
  properties->Clear();
  if (properties->ShowModal() == mrOk) {
    TFTPSites& sites = Sites();
    // The first free entry takes the new site, so a gap is filled before the end of the table.
    for (FTPRec& r : sites)
      if (r.Host.isEmpty()) {
        r = properties->Site();
        break;
      }
  }
  AfterEdit();
}

void TdlgFTP::LMDShapeButton1Click() {
  const int site = SiteOfLine(ListBox1->currentRow());
  // With no line selected currentRow() is -1, and so is the site.
  if (site < 0) return;
  TdlgFTPProperties* properties = Properties();
  properties->ShowSite(Sites()[size_t(site)]);
  if (properties->ShowModal() == mrOk) Sites()[size_t(site)] = properties->Site();
  AfterEdit();
}

void TdlgFTP::LMDShapeButton3Click() {
  const TModalResult answer =
      prompt::MessageDlg(QStringLiteral("Are you sure you want to delete this FTP Site?"),
                         TMsgDlgType::mtConfirmation, mbYesNo);
  if (answer != mrYes) return;
  const int site = SiteOfLine(ListBox1->currentRow());
  if (site >= 0) {
    TFTPSites& sites = Sites();
    // Closes the gap so the order of the rest is kept: of 50 entries, deleting entry 47 copies 48
    // to 47 and 49 to 48, then blanks 49, which would otherwise stand twice.
    for (int i = site; i + 1 < kFtpSiteCount; ++i) sites[size_t(i)] = sites[size_t(i) + 1];
    sites[kFtpSiteCount - 1] = FTPRec{};
  }
  AfterEdit();
}

void TdlgFTP::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

void TdlgFTP::FormShow() {
  if (ListBox1->count() > 0) ListBox1->setCurrentRow(0);
}

// The result does not decide whether edits are kept: they are in the table already, also after
// Escape.
TModalResult TdlgFTP::ShowModal() { return exec() == QDialog::Accepted ? mrOk : mrCancel; }
