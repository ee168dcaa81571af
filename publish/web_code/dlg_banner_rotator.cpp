// The banner rotator dialog.
#include "publish/web_code/dlg_banner_rotator.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <mutex>
#include <thread>

#include "editor/main_window/help.h"
#include "platform/http.h"
#include "platform/prompt.h"
#include "platform/widgets/fold_panel.h"
#include "platform/widgets/radio_group.h"
#include "platform/widgets/work_dialog.h"
#include "publish/web_code/frm_banner_rotator_code.h"
#include "publish/web_code/web_code_support.h"
#include "publish/web_code/web_page.h"

// Collects the banner rows and settings, tests the addresses over the network and passes the
// generated rotator code to frmBannerRotatorCode. The Create button's handler calls GenerateCode,
// where GetBannerType classifies each address and queues its download in pending_. CheckAddresses
// then takes over the queue, runs one thread per entry and puts the failures into suiListBox1. A
// failed download does not stop the code from being shown; an unknown type sets ErrorFlag and a
// stop by the user sets CheckCancelled, and either one makes GenerateCode return false.
TdlgBannerRotator* dlgBannerRotator = nullptr;

namespace {
// Banners are small; a larger answer is no banner.
constexpr qint64 kMaxBannerBytes = qint64(8) << 20;

// The caption sits in the 18 pixels above rect, so the caller must leave that strip free: a field
// at y 80 has its caption from y 62 to 80. Both widgets belong to parent, which deletes them.
QSpinBox* spin(QWidget* parent, const char* name, const QString& label, int min, int max, int value,
               const QRect& rect) {
  auto* caption = new QLabel(label, parent);
  // As wide as its text, so a caption never reaches over the next field's.
  caption->setGeometry(rect.x(), rect.y() - 18, caption->sizeHint().width(), 18);
  auto* s = new QSpinBox(parent);
  s->setObjectName(QString::fromLatin1(name));
  // The range has to come before the value. A new QSpinBox allows 0 to 99, so a width of 468 set
  // first would be cut to 99.
  s->setRange(min, max);
  s->setValue(value);
  s->setGeometry(rect);
  return s;
}
}  // namespace

TdlgBannerRotator::TdlgBannerRotator(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("dlgBannerRotator"));
  help::SetHelpContext(this, 40);
  setWindowTitle(QStringLiteral("Create Banner Ad Rotator"));
  resize(1000, 640);
  // GenerateCode casts the index of the chosen button to TRotatorKind, so the three texts must
  // stay in the order of the enum: 0 RandomOnce, 1 RandomTimed, 2 Sequential.
  suiRadioGroup2 = new TRadioGroup(
      QStringLiteral("Banner Rotator Type"),
      {QStringLiteral("Show a random, single banner ad once per session."),
       QStringLiteral("Randomly show several banner ads, changing the images at a set time "
                      "interval."),
       QStringLiteral("Show several banner ads in order, at a set time interval.")},
      this);
  suiRadioGroup2->setObjectName(QStringLiteral("suiRadioGroup2"));
  suiRadioGroup2->setGeometry(12, 8, 532, 96);
  suiRadioGroup2->SetItemIndex(0);
  // Index 1 is what GenerateCode reads as newWindow, so the order of these two texts matters as
  // well.
  suiRadioGroup1 =
      new TRadioGroup(QStringLiteral("Banner Click Behavior"),
                      {QStringLiteral("Clicking on the banner opens on the same browser window."),
                       QStringLiteral("Clicking on a banner opens a new browser window.")},
                      this);
  suiRadioGroup1->setObjectName(QStringLiteral("suiRadioGroup1"));
  suiRadioGroup1->setGeometry(12, 108, 532, 72);
  suiRadioGroup1->SetItemIndex(0);
  SuiSpinEdit1 = spin(this, "SuiSpinEdit1", QStringLiteral("Time interval in seconds"), 1, 30, 5,
                      {550, 30, 70, 24});
  suiSpinEdit2 =
      spin(this, "suiSpinEdit2", QStringLiteral("Width"), 1, 2000, 468, {550, 80, 70, 24});
  suiSpinEdit3 =
      spin(this, "suiSpinEdit3", QStringLiteral("Height"), 1, 2000, 60, {640, 80, 70, 24});
  BannerNumber =
      spin(this, "BannerNumber", QStringLiteral("Banner Number"), 1, 10, 1, {550, 130, 70, 24});

  QLineEdit** edits[] = {&Edit1,  &Edit2,  &Edit3,  &Edit4,  &Edit5,  &Edit6,  &Edit7,  &Edit8,
                         &Edit9,  &Edit10, &Edit11, &Edit12, &Edit13, &Edit14, &Edit15, &Edit16,
                         &Edit17, &Edit18, &Edit19, &Edit20, &Edit21, &Edit22, &Edit23, &Edit24,
                         &Edit25, &Edit26, &Edit27, &Edit28, &Edit29, &Edit30};
  // Creates the edits in the order of their numbers through the array of member addresses, so that
  // edits[i] is the member Edit(i + 1) and its object name agrees with it.
  for (int i = 0; i < 30; ++i) {
    *edits[i] = new QLineEdit(this);
    (*edits[i])->setObjectName(QStringLiteral("Edit%1").arg(i + 1));
  }
  // Address, link and alt text of each row, by their names.
  const int names[10][3] = {{2, 3, 12},  {4, 5, 13},   {6, 7, 14},   {8, 9, 15},   {10, 11, 16},
                            {1, 17, 18}, {19, 20, 21}, {22, 23, 24}, {25, 26, 27}, {30, 29, 28}};
  const QString headings[3] = {QStringLiteral("Image Name && Location on Web"),
                               QStringLiteral("URL Image Points to"), QStringLiteral("Alt Text")};
  const int columnX[3] = {12, 392, 702};
  const int columnW[3] = {370, 300, 200};
  for (int c = 0; c < 3; ++c) {
    // The headings carry a doubled ampersand, which this label would show as two characters; it is
    // reduced to one before the text is set.
    auto* h =
        new QLabel(QString(headings[c]).replace(QStringLiteral("&&"), QStringLiteral("&")), this);
    h->setTextFormat(Qt::PlainText);
    h->setGeometry(columnX[c], 190, columnW[c], 18);
  }
  // The table holds edit numbers counted from 1, hence the - 1. Row 0 is {2, 3, 12}, so its
  // address is Edit2, its link Edit3 and its alt text Edit12; Edit1 is the address of row 5. Each
  // number from 1 to 30 occurs once, so no edit is shared or left without a place. The rows' tops
  // run from 210 to 480, which ends the last one at 504, above the buttons at 520.
  for (int r = 0; r < 10; ++r) {
    Rows[r] = {*edits[names[r][0] - 1], *edits[names[r][1] - 1], *edits[names[r][2] - 1]};
    QLineEdit* row[3] = {Rows[r].address, Rows[r].link, Rows[r].altText};
    for (int c = 0; c < 3; ++c) row[c]->setGeometry(columnX[c], 210 + r * 30, columnW[c], 24);
  }
  suiListBox1 = new QListWidget(this);
  suiListBox1->setObjectName(QStringLiteral("suiListBox1"));
  suiListBox1->hide();
  suiButton2 = new QPushButton(QStringLiteral("Create Banner Rotator"), this);
  suiButton2->setObjectName(QStringLiteral("suiButton2"));
  suiButton2->setGeometry(12, 520, 200, 32);
  suiButton1 = new QPushButton(QStringLiteral("OK"), this);
  suiButton1->setObjectName(QStringLiteral("suiButton1"));
  suiButton1->setGeometry(800, 520, 100, 32);
  suiPanel1 = new TFoldPanel(QStringLiteral("Banner Rotator Instructions"), this);
  suiPanel1->setObjectName(QStringLiteral("suiPanel1"));
  suiPanel1->setGeometry(740, 8, 250, 170);
  auto* help = new QLabel(
      QStringLiteral("Enter the web address of each banner (two or more), where a click should "
                     "lead and its alt text, choose how the banners rotate, then click Create "
                     "Banner Rotator."),
      suiPanel1->Content());
  help->setTextFormat(Qt::PlainText);
  help->setWordWrap(true);
  help->setGeometry(6, 6, 230, 120);
  connect(suiButton2, &QPushButton::clicked, this, &TdlgBannerRotator::LMDShapeButton23Click);
  connect(suiButton1, &QPushButton::clicked, this, &QDialog::accept);
  // Comes last because FormCreate works on the finished dialog, with its child widgets in place.
  FormCreate();
}

void TdlgBannerRotator::FormCreate() { SetSkinColor(this); }

void TdlgBannerRotator::FormShow() {
  suiPanel1->SetCaptionColor(clr::White);
  suiPanel1->SetFolded(true);
}

// A spontaneous show event comes from the window system, for example when a minimized window is
// restored. Skipping it keeps an instructions panel that the user unfolded from being folded again
// in the middle of the work.
void TdlgBannerRotator::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous()) FormShow();
}

// Uses the same test as CountedBanners, a non-empty address, so the two agree on what counts. A
// row with only a link or an alt text is ignored, and the same address in two rows counts twice.
int TdlgBannerRotator::CountBanners() const {
  int n = 0;
  for (const Row& r : Rows) n += r.address->text().isEmpty() ? 0 : 1;
  return n;
}

// Keeps the order of the rows and closes the gaps: with rows 0, 3 and 4 filled, the result has
// indexes 0, 1 and 2. GenerateCode relies on this order when it pairs the banners with their
// types.
std::vector<TRotatorBanner> TdlgBannerRotator::CountedBanners() const {
  std::vector<TRotatorBanner> out;
  for (const Row& r : Rows)
    if (!r.address->text().isEmpty())
      out.push_back({r.address->text(), r.link->text(), r.altText->text()});
  return out;
}

// Only queues the check; nothing is fetched until CheckAddresses runs.
void TdlgBannerRotator::Download(const QString& address, const QString& name) {
  // A private folder of its own, so a download never lands on a working file.
  const QString folder = webcode::TempFolder() + bannerrotator::kDownloadFolder;
  // An empty name must stay an empty path. Joined to the folder it would give the folder's own
  // path, and CheckAddresses could no longer tell that there is no usable file name.
  pending_.push_back({address, name.isEmpty() ? QString() : folder + name});
}

bool TdlgBannerRotator::CheckAddresses() {
  // Takes the whole queue into a local constant that the threads can read without a lock. The
  // clear afterwards gives pending_ a definite empty state, as a moved-from vector has no promised
  // content.
  const std::vector<PendingCheck> checks = std::move(pending_);
  pending_.clear();
  // The queue is empty when no address had a known type. That is not a cancellation, so the answer
  // is true and no progress window opens.
  if (checks.empty()) return true;
  QDir().mkpath(webcode::TempFolder() + bannerrotator::kDownloadFolder);
  const size_t n = checks.size();
  // The threads write their results side by side, each to its own element. This works with char,
  // while std::vector<bool> packs several flags into one byte and neighbouring writes would
  // collide.
  std::vector<char> ok(n, 0);
  const long connectMs = DownloadConnectTimeoutMs, stallSec = DownloadStallTimeoutSec,
             totalMs = DownloadTimeoutMs;
  const bool finished = TWorkDialog::Run(
      this, windowTitle(), QStringLiteral("Checking %1 banner addresses...").arg(n),
      [&](TWorkContext& work) {
        // Guards done, doneCount and the status text, so that the count and the awaited address in
        // one report belong together.
        std::mutex lock;
        std::vector<char> done(n, 0);
        size_t doneCount = 0;
        // Says how many are through and which address is still awaited.
        const auto report = [&] {
          // Finds the first address in row order that is not yet through. With three addresses of
          // which the first and third are done, the status says 2 of 3 and names the second. The
          // caller must hold the lock.
          QString waiting;
          for (size_t i = 0; i < n && waiting.isEmpty(); ++i)
            if (!done[i]) waiting = checks[i].address;
          // The address goes in last, since a later arg call would take a sequence such as %20
          // inside it for a place marker.
          work.Status(waiting.isEmpty()
                          ? QStringLiteral("Checked %1 of %2 banner addresses.").arg(n).arg(n)
                          : QStringLiteral("Checked %1 of %2 banner addresses; waiting for %3")
                                .arg(doneCount)
                                .arg(n)
                                .arg(waiting));
        };
        {
          const std::lock_guard guard(lock);
          report();
        }
        std::vector<std::thread> threads;
        threads.reserve(n);
        // The index is captured by value because the loop goes on changing i while the threads
        // start. Everything else is captured by reference and must outlive the threads, which the
        // join below ensures.
        for (size_t i = 0; i < n; ++i)
          threads.emplace_back([&, i] {
            THttpClient client;
            client.setConnectTimeoutMs(connectMs);
            client.setStallTimeoutSec(stallSec);
            client.setTimeoutMs(totalMs);
            client.setMaxBodySize(kMaxBannerBytes);
            // All clients share the cancel flag of this run, so one click by the user reaches
            // every download that is still going.
            client.setCancelFlag(work.CancelFlag());
            const PendingCheck& c = checks[i];
            // Written without the lock, since no other thread touches element i and the results
            // are read after the run. An empty file name gives a failure without any request.
            ok[i] =
                !c.file.isEmpty() && bannerrotator::DownloadUrlToFile(client, c.address, c.file);
            const std::lock_guard guard(lock);
            done[i] = 1;
            ++doneCount;
            report();
          });
        for (std::thread& t : threads) t.join();
      });
  // After a cancellation the results say nothing about the addresses, so none is listed as failed.
  if (!finished) return false;
  for (size_t i = 0; i < n; ++i)
    if (!ok[i]) suiListBox1->addItem(checks[i].address);
  return true;
}

void TdlgBannerRotator::CheckImageBanner(const QString& address) {
  Download(address, bannerrotator::DownloadName(address));
}

void TdlgBannerRotator::CheckFlashBanner(const QString& address) {
  Download(address, QStringLiteral("tempf.swf"));
}

// Besides returning the type, this queues the download check. An address of type ERROR sets
// ErrorFlag instead and is not queued, so it never appears among the failed downloads.
QString TdlgBannerRotator::GetBannerType(const QString& address) {
  const QString type = bannerrotator::BannerType(address);
  if (type == u"ERROR") {
    ErrorFlag = true;
    return type;
  }
  BannerHeight = suiSpinEdit3->value();
  BannerWidth = suiSpinEdit2->value();
  if (type == u"FLASH")
    CheckFlashBanner(address);
  else
    CheckImageBanner(address);
  return type;
}

QStringList TdlgBannerRotator::FailedAddresses() const {
  QStringList out;
  for (int i = 0; i < suiListBox1->count(); ++i) out << suiListBox1->item(i)->text();
  return out;
}

// Resets the results of the last run first, because CheckAddresses appends to the list and
// GetBannerType sets ErrorFlag but does not clear it. The code window's old lines are also emptied
// before the check, so a cancelled run leaves no code from earlier settings there. The window may
// be absent; the checks run all the same.
bool TdlgBannerRotator::GenerateCode() {
  suiListBox1->clear();
  ErrorFlag = false;
  TfrmBannerRotatorCode* code = frmBannerRotatorCode;
  const int number = BannerNumber->value();
  if (code) {
    code->SetCodeLines({});
    code->suiButton5->setVisible(number > 1);
  }
  CheckCancelled = false;
  const std::vector<TRotatorBanner> banners = CountedBanners();
  QStringList types;
  pending_.clear();
  // Adds one entry per banner, ERROR included, so that types[i] belongs to banners[i] as CodeLines
  // expects.
  for (const TRotatorBanner& b : banners) types << GetBannerType(b.address);
  if (!CheckAddresses()) {
    CheckCancelled = true;
    return false;
  }
  TRotatorSettings s;
  // The clamp keeps the cast within the enum; an index of -1, for instance, becomes RandomOnce.
  s.kind = TRotatorKind(std::clamp(suiRadioGroup2->ItemIndex(), 0, 2));
  s.newWindow = suiRadioGroup1->ItemIndex() == 1;
  s.seconds = SuiSpinEdit1->value();
  s.width = suiSpinEdit2->value();
  s.height = suiSpinEdit3->value();
  s.number = number;
  if (code) {
    code->SetCodeLines(bannerrotator::CodeLines(s, banners, types));
    code->FailedAddresses = FailedAddresses();
  }
  // The code is generated even if a type was ERROR, and the false result makes the click handler
  // show the message instead of the code window. Failed downloads do not count here.
  return !ErrorFlag;
}

void TdlgBannerRotator::LMDShapeButton23Click() {
  if (CountBanners() < 2) {
    prompt::ShowMessage(bannerrotator::kTooFewBanners);
    return;
  }
  // Refused links are gathered now but reported after GenerateCode succeeds, so the user does not
  // get this warning on top of an error or after cancelling.
  QStringList refused;
  for (const TRotatorBanner& b : CountedBanners())
    if (webpage::IsScriptAddress(b.link)) refused << webpage::ScriptAddressRefusal(b.link);
  if (!GenerateCode()) {
    // False has two causes. The user who stopped the check needs no message, so the one about file
    // types is left to the other case.
    if (CheckCancelled) return;
    prompt::MessageBox(
        QStringLiteral("Banner Rotator Error"),
        QStringLiteral("Make sure the Image Name and Location on the Web points to a .gif, .jpg, "
                       ".jpeg or .swf file\r\n\r\nAn example of a correct Image Name and Location "
                       "is:\r\n\r\nhttps://www.example.com/images/banner.gif"),
        mbOK, TMsgDlgType::mtError);
    return;
  }
  if (!refused.isEmpty())
    prompt::MessageBox(QStringLiteral("Create Banner Ad Rotator"),
                       refused.join(QStringLiteral("\r\n")), mbOK, TMsgDlgType::mtWarning);
  if (frmBannerRotatorCode) frmBannerRotatorCode->exec();
}
