// The FTP site editor, the properties dialog and the upload dialog: the table edits, what the
// lists show and which entry a line stands for, and uploads from the dialog against pyftpdlib
// (errors keep the dialog open; no password in any status, message or stored file; the window
// repaints and cancels while a server stays silent; an unverified certificate, and a server
// that would take the password or the file unencrypted, are questions answered through the
// window, with what reached the hostile server checked in its log, also in the program's own
// message box; which way the file went stays said in the window; closing the window during a
// stalled step gives its thread back at once).
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>
#include <optional>

#include "editor/main_window/main_window.h"
#include "editor/settings/data_module.h"
#include "platform/widgets/fold_panel.h"
#include "platform/widgets/window_prompt.h"
#include "publish/ftp/dlg_ftp.h"
#include "publish/ftp/dlg_ftp_properties.h"
#include "publish/ftp/dlg_select_ftp.h"
#include "publish/ftp/ftp_servers.h"
#include "publish/program_publish_windows.h"
#include "support/test_support.h"

namespace {
const QString kPassword = QStringLiteral("Hidden,Pw42");

FTPRec siteRec(const QString& host, const QString& dir = QString()) {
  FTPRec r;
  r.Host = host;
  r.UserName = "user-" + host;
  r.Password = "pw-" + host;
  r.Port = "21";
  r.Directory = dir;
  return r;
}

QStringList lines(const QListWidget* list) {
  QStringList out;
  for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
  return out;
}

// Runs `work` inside the next modal loop.
void inModal(std::function<void()> work) { QTimer::singleShot(0, std::move(work)); }

class FtpDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::clearPrompts();
    if (!DataModule1) DataModule1 = new TDataModule1;
    properties = std::make_unique<TdlgFTPProperties>();
    editor = std::make_unique<TdlgFTP>();
    upload = std::make_unique<TdlgSelectFTPSites>();
    dlgFTPProperties = properties.get();
    dlgFTP = editor.get();
    dlgSelectFTPSites = upload.get();
    editor->FTPSites = &sites;
    upload->FTPSites = &sites;
  }
  void TearDown() override {
    dlgFTPProperties = nullptr;
    dlgFTP = nullptr;
    dlgSelectFTPSites = nullptr;
    // What the upload window leaves running ends here, as at the program's exit, and not in
    // the next test.
    upload.reset();
    DataModule1->BackgroundWork.Finish();
  }
  // Answers the properties dialog with `site` (OK) or cancels it.
  void answerProperties(const std::optional<FTPRec>& site) {
    inModal([this, site] {
      if (!site) {
        properties->reject();
        return;
      }
      properties->ShowSite(*site);
      properties->suiButton1->click();
    });
  }
  TFTPSites sites;
  std::unique_ptr<TdlgFTPProperties> properties;
  std::unique_ptr<TdlgFTP> editor;
  std::unique_ptr<TdlgSelectFTPSites> upload;
  // Lists one site on 127.0.0.1 at `port` with the test's log-in, and shows the window with a
  // file of `size` bytes of `fill` to send; returns the file.
  QString showUploadTo(const QString& port, bool passive, const QString& name, int size,
                       char fill) {
    FTPRec s = siteRec("127.0.0.1");
    s.UserName = "banner";
    s.Password = kPassword;
    s.Port = port;
    s.Passive = passive;
    sites[0] = s;
    upload->FillSiteList();
    const QString file = testsupport::scratchDir() + "/" + name;
    ftptest::writeFile(file, QByteArray(size, fill));
    upload->SetUploadFile(file);
    upload->show();
    return file;
  }
  // The upload runs off the window's thread; the window's events run meanwhile.
  void waitForUpload() {
    EXPECT_TRUE(QTest::qWaitFor([this] { return !upload->Uploading(); }, 30000));
  }
  // Over `server` (stallingAfterTheOldFileWent), which holds an old `name`: sends a file of that
  // name, 300 KB of `fill`, with a click on the upload button, and waits until the step that puts
  // it in place stalls. `file` is the file sent.
  void uploadUntilItStalls(const ftptest::HostileFtpd& server, const QString& name, bool passive,
                           char fill, QString* file) {
    ftptest::writeFile(server.root() + "/" + name, "the old banner");
    upload->IdFTP1->CaFile = server.certFile();
    upload->IdFTP1->ResponseTimeoutMs = 20000;
    *file = showUploadTo(server.portText(), passive, name, 300 * 1024, fill);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(upload.get()));
    testsupport::clearPrompts();
    QTest::mouseClick(upload->suiButton1, Qt::LeftButton);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return server.commands().count("RNTO " + name) == 2; }, 20000));
  }
  // The status line lies inside the window and shows its whole text; the shot is kept as `shot`.
  void expectStatusLineWhole(const QString& shot) {
    QApplication::processEvents();
    const QRect line = upload->Label7->geometry();
    EXPECT_TRUE(upload->rect().contains(line));
    EXPECT_GE(line.height(), upload->Label7->heightForWidth(line.width()));
    upload->grab().save(testsupport::outputDir() + "/" + shot);
  }
};

// Counts the paints a widget gets.
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(QWidget* w) { w->installEventFilter(this); }
  int paints = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++paints;
    return false;
  }
};
}  // namespace

TEST_F(FtpDialogs, AddFillsTheFirstFreeEntryAndAFullTableStoresNothing) {
  for (int i = 0; i < kFtpSiteCount - 1; ++i) sites[size_t(i)] = siteRec(QString("h%1").arg(i));
  editor->RefreshSiteList();
  // Add starts from cleared fields with port 21.
  inModal([this] {
    EXPECT_EQ(properties->Edit6->text(), "");
    EXPECT_EQ(properties->Edit2->text(), "21");
    EXPECT_FALSE(properties->suiCheckBox1->isChecked());
    properties->ShowSite(siteRec("last.example"));
    properties->suiButton1->click();
  });
  editor->LMDShapeButton2Click();
  EXPECT_EQ(sites[kFtpSiteCount - 1].Host, "last.example");
  EXPECT_EQ(editor->ListBox1->count(), kFtpSiteCount);
  EXPECT_EQ(editor->ListBox1->currentRow(), 0);

  const TFTPSites full = sites;
  answerProperties(siteRec("one.more"));
  editor->LMDShapeButton2Click();
  EXPECT_EQ(sites, full);
  EXPECT_TRUE(testsupport::prompts().empty());
}

TEST_F(FtpDialogs, PropertiesRefuseAnEmptyHostAndWhatTheListCannotStore) {
  FTPRec emojiUser = siteRec("h");
  emojiUser.UserName = QString::fromUtf8("me\xF0\x9F\x98\x80");
  const std::pair<FTPRec, QString> refused[] = {
      {siteRec(""), "host name"},
      {siteRec("a,b"), "comma"},
      {siteRec("h", "img\nDELE x"), "line break"},
      // Letters the site list file has no byte for, named as typed.
      {siteRec("h", QString::fromUtf8("\xE6\x96\x87\xE4\xBB\xB6\xE5\xA4\xB9/sub")),
       QString::fromUtf8("directory may not contain \"\xE6\x96\x87\"")},
      {emojiUser, QString::fromUtf8("user name may not contain \"\xF0\x9F\x98\x80\"")},
      // Control characters, which would make the whole list damaged, by their names.
      {siteRec("h", "img\x07"), "directory may not contain the control character BEL (U+0007)"},
      {siteRec("h", "img\x1b[2J"), "directory may not contain the control character ESC (U+001B)"},
  };
  for (const auto& [site, why] : refused) {
    testsupport::clearPrompts();
    inModal([&, site = site] {
      properties->ShowSite(site);
      properties->suiButton1->click();  // refused: the dialog stays open
      QTimer::singleShot(0, [this] { properties->reject(); });
    });
    EXPECT_EQ(properties->ShowModal(), mrCancel);
    ASSERT_EQ(testsupport::prompts().size(), 1u);
    EXPECT_TRUE(testsupport::prompts()[0].text.contains(why)) << why.toStdString();
  }
  // A NUL pasted into the host name is kept by the text box and refused by name at OK.
  testsupport::clearPrompts();
  QGuiApplication::clipboard()->setText(QString("ftp.ex") + QChar(0) + "ample.com");
  inModal([this] {
    properties->ShowSite(siteRec(""));
    properties->Edit6->setFocus();
    properties->Edit6->paste();
    EXPECT_EQ(properties->Edit6->text().size(), 16);
    properties->suiButton1->click();
    QTimer::singleShot(0, [this] { properties->reject(); });
  });
  EXPECT_EQ(properties->ShowModal(), mrCancel);
  ASSERT_EQ(testsupport::prompts().size(), 1u);
  EXPECT_EQ(testsupport::prompts()[0].text,
            "The host name may not contain the control character NUL (U+0000).");
  FTPRec commaPassword = siteRec("ok.example", QString::fromUtf8("/\xE2\x82\xACuro/\xC3\x9C"));
  commaPassword.Password = "a,b";  // stored protected, where a comma is harmless
  properties->ShowSite(commaPassword);
  EXPECT_EQ(properties->CheckValues(), "") << "the code page holds \u20AC and \u00DC";
  EXPECT_EQ(properties->Edit1->echoMode(), QLineEdit::Password);
}

TEST_F(FtpDialogs, ModifyAndDeleteActOnTheEntryOfTheLineEvenWithGaps) {
  sites[0] = siteRec("a.example");
  sites[2] = siteRec("c.example");  // entry 1 free, as an older list file can leave it
  sites[3] = siteRec("d.example");
  editor->RefreshSiteList();
  EXPECT_EQ(lines(editor->ListBox1), QStringList({"a.example", "c.example", "d.example"}));
  EXPECT_EQ(editor->SiteOfLine(1), 2);

  editor->ListBox1->setCurrentRow(1);
  inModal([this] {
    EXPECT_EQ(properties->Edit6->text(), "c.example");
    EXPECT_EQ(properties->Edit1->text(), "pw-c.example");
    properties->Edit3->setText("www/img");
    properties->suiButton1->click();
  });
  editor->LMDShapeButton1Click();
  EXPECT_EQ(sites[2].Directory, "www/img");
  EXPECT_TRUE(sites[1].Host.isEmpty());

  testsupport::queuedAnswers().push_back({mrNo, {}});
  editor->ListBox1->setCurrentRow(2);
  editor->LMDShapeButton3Click();
  EXPECT_EQ(sites[3].Host, "d.example");
  ASSERT_EQ(testsupport::prompts().size(), 1u);
  EXPECT_EQ(testsupport::prompts()[0].text, "Are you sure you want to delete this FTP Site?");
  EXPECT_EQ(testsupport::prompts()[0].buttons, unsigned(mbYesNo));

  editor->ListBox1->setCurrentRow(2);
  editor->LMDShapeButton3Click();  // Yes
  EXPECT_EQ(lines(editor->ListBox1), QStringList({"a.example", "c.example"}));
  EXPECT_EQ(sites[2].Host, "c.example");
  EXPECT_TRUE(sites[3].Host.isEmpty());
}

TEST_F(FtpDialogs, DeletingFromAFullTableFreesTheLastEntryAndListsNoSiteTwice) {
  for (int i = 0; i < kFtpSiteCount; ++i) sites[size_t(i)] = siteRec(QString("h%1").arg(i));
  editor->RefreshSiteList();
  editor->ListBox1->setCurrentRow(10);
  editor->LMDShapeButton3Click();
  EXPECT_TRUE(sites[kFtpSiteCount - 1].Host.isEmpty());
  EXPECT_EQ(sites[10].Host, "h11");
  QStringList shown = lines(editor->ListBox1);
  EXPECT_EQ(shown.size(), kFtpSiteCount - 1);
  EXPECT_FALSE(shown.contains("h10"));
  EXPECT_EQ(shown.removeDuplicates(), 0);

  // An empty list: the question is asked and nothing changes.
  TFTPSites empty;
  editor->FTPSites = &empty;
  editor->RefreshSiteList();
  testsupport::clearPrompts();
  editor->LMDShapeButton3Click();
  EXPECT_EQ(testsupport::prompts().size(), 1u);
  EXPECT_EQ(empty, TFTPSites{});
  editor->LMDShapeButton1Click();  // Modify without a line: nothing
}

TEST_F(FtpDialogs, TheFtpCommandListsFiveHostsWithTheFirstSelected) {
  if (!Form1) new TForm1;  // the program's main window: the command's own table and files
  Form1->FTPSites = {};
  for (int i = 0; i < 5; ++i) Form1->FTPSites[size_t(i)] = siteRec(QString("s%1.example").arg(i));
  Form1->SaveFtpSites();
  Form1->FTPSites = {};
  Form1->PublishWindows = std::make_unique<TProgramPublishWindows>();
  upload->FTPSites = nullptr;
  bool checked = false;
  inModal([&] {
    EXPECT_EQ(lines(upload->ListBox1),
              QStringList({"s0.example", "s1.example", "s2.example", "s3.example", "s4.example"}));
    EXPECT_EQ(upload->ListBox1->currentRow(), 0);
    EXPECT_EQ(upload->Edit6->text(), "s0.example");
    EXPECT_EQ(upload->Edit5->text(), "user-s0.example");
    EXPECT_FALSE(upload->Label7->isVisible());
    EXPECT_EQ(upload->suiPanel1->UnfoldedHeight(), 401);
    upload->ListBox1->setCurrentRow(3);
    EXPECT_EQ(upload->Edit6->text(), "s3.example");
    checked = true;
    upload->reject();
  });
  Form1->LMDShapeButton47Click();
  EXPECT_TRUE(checked);
}

namespace {
// Set in the copy of this program that runs as the ordinary user: the folder standing in for
// that user's configuration folder.
constexpr const char* kUnreadableListConfig = "QUORVEX_TEST_UNREADABLE_SITE_LIST";
constexpr const char* kUnreadableListTest =
    "FtpDialogs.ASiteListThatCannotBeReadIsNeverWrittenOver";

// The sanitizers' reports of the copy go to a folder it may write, which the test then checks.
QString withLogPath(QString options, const QString& folder, const QString& name) {
  static const QRegularExpression logPath(QStringLiteral("log_path=[^:]*"));
  return options.replace(logPath, "log_path=" + folder + "/" + name);
}
}  // namespace

// A site list of another user's (root's, mode 0600), as the program run by an ordinary user
// meets it: opening the FTP window says it cannot be read and that sites cannot be saved there;
// a site added in the window lives in memory, and closing the window says it was not saved;
// opening and closing it again, and the options cancelled and with OK, say only that the list
// cannot be read.
// The file stays as it was. As root the steps run in a copy of this program as nobody.
TEST_F(FtpDialogs, ASiteListThatCannotBeReadIsNeverWrittenOver) {
  if (qEnvironmentVariableIsSet(kUnreadableListConfig)) {
    qputenv("XDG_CONFIG_HOME", qgetenv(kUnreadableListConfig));
    const QString list = FtpSitesFile();
    ASSERT_FALSE(QFile(list).open(QIODevice::ReadOnly)) << "the user can read the list";
    if (!Form1) new TForm1;
    Form1->FTPSites = {};
    Form1->PublishWindows = std::make_unique<TProgramPublishWindows>();
    upload->FTPSites = nullptr;
    const auto toldUnreadable = [&](const PromptRequest& p) {
      return p.text.contains("\"" + list + "\" cannot be read: Permission denied") &&
             p.text.contains("cannot be saved there until that file is put right");
    };
    testsupport::clearPrompts();
    inModal([this] {
      EXPECT_EQ(upload->ListBox1->count(), 0);
      inModal([this] {  // the site editor
        answerProperties(siteRec("new.example"));
        editor->LMDShapeButton2Click();
        editor->suiButton1->click();
      });
      upload->suiButton3Click();
      EXPECT_EQ(lines(upload->ListBox1), QStringList{"new.example"});
      upload->reject();
    });
    Form1->LMDShapeButton47Click();
    ASSERT_EQ(testsupport::prompts().size(), 2u);
    EXPECT_TRUE(toldUnreadable(testsupport::prompts()[0]))
        << testsupport::prompts()[0].text.toStdString();
    EXPECT_TRUE(testsupport::prompts()[1].text.contains("could not be saved"));
    EXPECT_TRUE(testsupport::prompts()[1].text.contains("left as it is"));
    EXPECT_EQ(Form1->FTPSites[0].Host, "new.example");

    testsupport::clearPrompts();
    inModal([this] {
      EXPECT_EQ(lines(upload->ListBox1), QStringList{"new.example"}) << "kept in memory";
      upload->reject();
    });
    Form1->LMDShapeButton47Click();
    inModal([] {
      if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->reject();
    });
    Form1->Button16Click();
    inModal([] {
      if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->accept();
    });
    Form1->Button16Click();
    ASSERT_EQ(testsupport::prompts().size(), 3u);
    for (const PromptRequest& p : testsupport::prompts()) {
      EXPECT_TRUE(toldUnreadable(p)) << p.text.toStdString();
    }
    EXPECT_EQ(Form1->FTPSites[0].Host, "new.example");
    return;
  }

  const QByteArray sites =
      "ftp.one.example,me,first-pw,21,/www,TRUE\r\nftp.two.example,you,second-pw,2121,/,FALSE\r\n";
  QTemporaryDir base(QStringLiteral("/tmp/quorvex-other-user-XXXXXX"));
  ASSERT_TRUE(base.isValid());
  const QString config = base.path() + "/config", list = config + "/quorvex/ftpsites.txt";
  const QStringList folders{config, config + "/quorvex", base.path() + "/tmp",
                            base.path() + "/runtime", base.path() + "/reports"};
  for (const QString& f : folders) ASSERT_TRUE(QDir().mkpath(f));
  ftptest::writeFile(list, sites);
  const bool root = ::geteuid() == 0;
  QString program = QCoreApplication::applicationFilePath();
  QStringList args{QStringLiteral("--gtest_filter=") + kUnreadableListTest};
  if (root) {
    // Root's list in the user's own folder, which only root may read.
    ASSERT_TRUE(testsupport::requireTool("setpriv"));
    ASSERT_EQ(::chmod(QFile::encodeName(base.path()).constData(), 0755), 0);
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    for (const QString& f : folders)
      ASSERT_EQ(::chown(QFile::encodeName(f).constData(), nobody->pw_uid, nobody->pw_gid), 0)
          << f.toStdString();
    ASSERT_TRUE(QFile::setPermissions(list, QFile::ReadOwner | QFile::WriteOwner));
    args = QStringList{"--reuid=nobody", "--regid=nogroup", "--clear-groups", program} + args;
    program = "setpriv";
  } else {
    // An ordinary user already: a list of the user's own without any access stands in.
    ASSERT_TRUE(QFile::setPermissions(list, {}));
  }
  const QFileInfo before(list);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(kUnreadableListConfig, config);
  env.insert("TMPDIR", base.path() + "/tmp");
  env.insert("XDG_RUNTIME_DIR", base.path() + "/runtime");
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
    if (env.contains(name))
      env.insert(name, withLogPath(env.value(name), base.path() + "/reports", name));
  }
  QProcess run;
  run.setProcessEnvironment(env);
  run.setProcessChannelMode(QProcess::MergedChannels);
  run.start(program, args);
  ASSERT_TRUE(run.waitForFinished(120000));
  const QString out = QString::fromUtf8(run.readAll());
  EXPECT_EQ(run.exitCode(), 0) << out.toStdString();
  EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
  EXPECT_EQ(QDir(base.path() + "/reports").entryList(QDir::Files), QStringList());

  if (!root) {
    ASSERT_TRUE(QFile::setPermissions(list, QFile::ReadOwner | QFile::WriteOwner));
  }
  EXPECT_EQ(ftptest::readFile(list), sites);
  const QFileInfo after(list);
  EXPECT_EQ(after.ownerId(), before.ownerId());
  EXPECT_EQ(after.lastModified(), before.lastModified());
  // Nothing kept aside, no temporary left beside it.
  EXPECT_EQ(QDir(config + "/quorvex")
                .entryList({"*ftpsites*"}, QDir::AllEntries | QDir::Hidden | QDir::System),
            QStringList{"ftpsites.txt"});
}

TEST_F(FtpDialogs, UploadFromTheDialogAndItsFailures) {
  ftptest::PyFtpdOptions options;
  options.tls = ftptest::Tls::Offered;
  ftptest::PyFtpd server("banner", kPassword, options);
  ASSERT_TRUE(server.running()) << server.why.toStdString();
  upload->IdFTP1->CaFile = server.certFile;
  QDir().mkpath(server.root() + "/www/img");
  FTPRec s = siteRec("127.0.0.1", "/www/img");
  s.UserName = "banner";
  s.Password = kPassword;
  s.Port = server.portText();
  s.Passive = true;
  sites[0] = s;
  upload->FillSiteList();
  upload->show();
  EXPECT_EQ(upload->Edit1->text(), kPassword);
  EXPECT_EQ(upload->Edit1->echoMode(), QLineEdit::Password);

  // No file, a missing file.
  upload->SetUploadFile("");
  upload->suiButton1Click();
  upload->SetUploadFile("/nowhere/banner.gif");
  upload->suiButton1Click();
  ASSERT_EQ(testsupport::prompts().size(), 2u);
  EXPECT_EQ(testsupport::prompts()[0].text, "Please select a file to upload.");
  EXPECT_EQ(testsupport::prompts()[1].text, "The file = /nowhere/banner.gif could not be found.");

  const QString file = testsupport::scratchDir() + "/sale.gif";
  ftptest::writeFile(file, "GIF89a-sale");
  upload->SetUploadFile(file);
  EXPECT_EQ(upload->Label4->text(), "Filename: sale.gif");
  testsupport::clearPrompts();
  upload->suiButton1Click();
  waitForUpload();
  EXPECT_TRUE(testsupport::prompts().empty());
  EXPECT_EQ(ftptest::readFile(server.root() + "/www/img/sale.gif"), "GIF89a-sale");
  EXPECT_TRUE(upload->Label7->isVisible());
  EXPECT_EQ(upload->Label7->text(), "Disconnected.");

  // A wrong password typed into the dialog: an error, the dialog open, the table unchanged.
  upload->Edit1->setText("Typed,Wrong7");
  upload->suiButton1Click();
  waitForUpload();
  ASSERT_EQ(testsupport::prompts().size(), 1u);
  EXPECT_TRUE(testsupport::prompts()[0].text.contains("refused the log-in"));
  EXPECT_EQ(testsupport::prompts()[0].type, TMsgDlgType::mtError);
  EXPECT_TRUE(upload->isVisible());
  EXPECT_EQ(sites[0].Password, kPassword);

  // A missing folder, then a port that is no number (21: nothing listens there).
  upload->Edit1->setText(kPassword);
  upload->Edit3->setText("www/none");
  upload->suiButton1Click();
  waitForUpload();
  upload->Edit2->setText("x");
  upload->suiButton1Click();
  waitForUpload();
  ASSERT_EQ(testsupport::prompts().size(), 3u);
  EXPECT_TRUE(testsupport::prompts()[1].text.contains("\"none\""));
  EXPECT_TRUE(testsupport::prompts()[2].text.contains("127.0.0.1:21"));
  for (const PromptRequest& p : testsupport::prompts()) {
    EXPECT_FALSE(p.text.contains(kPassword));
    EXPECT_FALSE(p.text.contains("Typed,Wrong7"));
  }
  EXPECT_FALSE(upload->Label7->text().contains(kPassword));

  // The table is stored with the password protected.
  const QString list = testsupport::scratchDir() + "/ftpsites.txt";
  SaveFtpSites(sites, list);
  const QByteArray stored = ftptest::readFile(list);
  EXPECT_TRUE(stored.startsWith("127.0.0.1,banner,"));
  EXPECT_FALSE(stored.contains("Hidden"));
  upload->hide();
}

TEST_F(FtpDialogs, TheUploadDialogShowsThePictureScaledDown) {
  QImage wide(468, 60, QImage::Format_RGB32);
  wide.fill(Qt::red);
  const QString file = testsupport::scratchDir() + "/wide.png";
  ASSERT_TRUE(wide.save(file));
  sites[0] = siteRec("one.example", "www");
  upload->FillSiteList();
  upload->SetUploadFile(file);
  upload->show();
  QApplication::processEvents();
  upload->grab().save(testsupport::outputDir() + "/select_ftp_dialog.png");
  const QPixmap shown = upload->Image1->pixmap();
  ASSERT_FALSE(shown.isNull());
  EXPECT_LE(shown.width(), upload->Image1->contentsRect().width());
  EXPECT_NEAR(double(shown.width()) / shown.height(), 468.0 / 60.0, 0.3);
  EXPECT_EQ(QColor(shown.toImage().pixel(shown.width() / 2, shown.height() / 2)), QColor(Qt::red));
  upload->hide();
}

// The options dialog's way to the site editor, and the upload dialog's: both edit the table in
// place, and the upload dialog lists what the editor left, however it was closed.
TEST_F(FtpDialogs, TheSiteEditorFromTheOptionsAndFromTheUploadDialog) {
  TProgramPublishWindows windows;
  TFTPSites table;
  table[0] = siteRec("old.example");
  inModal([this] {
    EXPECT_EQ(lines(editor->ListBox1), QStringList({"old.example"}));
    answerProperties(siteRec("new.example"));
    editor->LMDShapeButton2Click();
    editor->suiButton1->click();
  });
  EXPECT_TRUE(windows.EditFtpSites(table));
  EXPECT_EQ(table[1].Host, "new.example");

  sites[0] = siteRec("a.example");
  sites[1] = siteRec("b.example");
  upload->FillSiteList();
  inModal([this] {
    editor->ListBox1->setCurrentRow(0);
    editor->LMDShapeButton3Click();  // Yes
    editor->reject();                // closed without OK
  });
  upload->suiButton3Click();
  EXPECT_EQ(lines(upload->ListBox1), QStringList({"b.example"}));
  EXPECT_EQ(upload->Edit6->text(), "b.example");
}

// A server that accepts the connection and never answers: the window keeps painting, says what
// it waits for, and Cancel (by mouse or by Escape) ends the upload within a second.
TEST_F(FtpDialogs, TheUploadRepaintsAndCancelsWhileTheServerStaysSilent) {
  ftptest::SilentServer silent;
  ASSERT_GT(silent.port(), 0);
  FTPRec s = siteRec("127.0.0.1");
  s.Port = QString::number(silent.port());
  sites[0] = s;
  upload->FillSiteList();
  const QString file = testsupport::scratchDir() + "/silent.gif";
  ftptest::writeFile(file, QByteArray(300 * 1000, 'x'));
  upload->SetUploadFile(file);
  upload->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(upload.get()));

  for (const bool byKey : {false, true}) {
    testsupport::clearPrompts();
    QTest::mouseClick(upload->suiButton1, Qt::LeftButton);
    EXPECT_TRUE(upload->Uploading());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return upload->Label7->text().startsWith("Connecting to 127.0.0.1:"); }, 2000));
    EXPECT_TRUE(upload->CancelButton->isVisible());
    EXPECT_FALSE(upload->suiButton1->isEnabled());
    // The window answers while the client waits for the server's greeting.
    PaintCounter counter(upload->Label7);
    upload->Label7->update();
    ASSERT_TRUE(QTest::qWaitFor([&] { return counter.paints > 0; }, 2000));
    const QImage shot = upload->grab().toImage();
    shot.save(testsupport::outputDir() + "/select_ftp_uploading.png");
    EXPECT_FALSE(upload->CancelButton->geometry().intersects(upload->suiButton1->geometry()));
    EXPECT_FALSE(upload->CancelButton->geometry().intersects(upload->Label7->geometry()));

    QElapsedTimer clock;
    clock.start();
    if (byKey)
      QTest::keyClick(upload.get(), Qt::Key_Escape);
    else
      QTest::mouseClick(upload->CancelButton, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !upload->Uploading(); }, 1000));
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_EQ(upload->Label7->text(), "The upload was cancelled.");
    EXPECT_TRUE(upload->isVisible());  // Escape cancelled the upload, not the dialog
    EXPECT_TRUE(upload->suiButton1->isEnabled());
    EXPECT_FALSE(upload->CancelButton->isVisible());
    EXPECT_TRUE(testsupport::prompts().empty());
  }
  upload->hide();
}

// A site whose certificate cannot be verified: the question names the reason; No sends nothing,
// Yes sends the file in plain FTP this time and the next upload asks again.
TEST_F(FtpDialogs, AnUnverifiedCertificateAsksWhetherToUploadUnencrypted) {
  ftptest::PyFtpdOptions options;
  options.tls = ftptest::Tls::Offered;
  ftptest::PyFtpd server("banner", kPassword, options);
  ASSERT_TRUE(server.running()) << server.why.toStdString();
  const QString file = showUploadTo(server.portText(), true, "plain.gif", 300 * 1000, 'p');

  testsupport::clearPrompts();
  testsupport::queuedAnswers().push_back({mrNo, {}});
  upload->suiButton1Click();
  waitForUpload();
  ASSERT_EQ(testsupport::prompts().size(), 1u);
  const PromptRequest asked = testsupport::prompts()[0];
  EXPECT_EQ(asked.type, TMsgDlgType::mtConfirmation);
  EXPECT_EQ(asked.buttons, unsigned(mbYesNo));
  EXPECT_TRUE(asked.text.contains("self-signed certificate")) << asked.text.toStdString();
  EXPECT_TRUE(asked.text.contains("without encryption this time")) << asked.text.toStdString();
  EXPECT_FALSE(QFile::exists(server.root() + "/plain.gif"));
  EXPECT_EQ(upload->Label7->text(), "The upload was cancelled.");

  testsupport::clearPrompts();
  testsupport::queuedAnswers().push_back({mrYes, {}});
  upload->suiButton1Click();
  waitForUpload();
  EXPECT_EQ(testsupport::prompts().size(), 1u);
  EXPECT_EQ(ftptest::readFile(server.root() + "/plain.gif"), ftptest::readFile(file));
  EXPECT_EQ(upload->Label7->text(), "Disconnected.");
  EXPECT_FALSE(upload->IdFTP1->UsedTls());
  // What went unencrypted is still said once the upload is over.
  EXPECT_TRUE(upload->NoticeLabel->isVisible());
  EXPECT_TRUE(upload->NoticeLabel->text().contains("the password and the file go unencrypted"))
      << upload->NoticeLabel->text().toStdString();

  // Only this time: the next upload tries TLS again and asks again.
  testsupport::clearPrompts();
  testsupport::queuedAnswers().push_back({mrNo, {}});
  upload->suiButton1Click();
  waitForUpload();
  EXPECT_EQ(testsupport::prompts().size(), 1u);
  upload->hide();
}

// A server that refuses AUTH TLS, and one that encrypts the log-in but refuses PROT P: the
// window asks, naming the server's reply. No sends nothing more (no password, no data
// connection); Yes sends this upload with only what was allowed unencrypted, says so in a line
// that stays after the upload, and the next upload tries full encryption and asks again.
TEST_F(FtpDialogs, AServerWithoutEncryptionIsAQuestionAnsweredThroughTheWindow) {
  struct Case {
    QJsonObject options;
    const char *reply, *question, *notice;
    bool passwordInClear;
  };
  const Case cases[] = {
      {{{"tls", true}, {"auth", "refuse"}},
       "500 AUTH not understood.",
       "The password and the file would be sent unencrypted.",
       "the password and the file go unencrypted",
       true},
      {{{"tls", true}, {"prot", "refuse"}},
       "534 Protection level P is not supported.",
       "The password stays encrypted; the file would be sent unencrypted.",
       "the file goes unencrypted",
       false},
  };
  for (const Case& c : cases) {
    ftptest::HostileFtpd server(c.options);
    ASSERT_TRUE(server.running()) << server.why.toStdString();
    upload->IdFTP1->CaFile = server.certFile();
    const QString file = showUploadTo(server.portText(), true, "asked.gif", 100 * 1000, 'a');
    const std::string where = c.reply;

    testsupport::clearPrompts();
    testsupport::queuedAnswers().push_back({mrNo, {}});
    upload->suiButton1Click();
    waitForUpload();
    ASSERT_EQ(testsupport::prompts().size(), 1u) << where;
    const PromptRequest asked = testsupport::prompts()[0];
    EXPECT_EQ(asked.type, TMsgDlgType::mtConfirmation);
    EXPECT_EQ(asked.buttons, unsigned(mbYesNo));
    EXPECT_TRUE(asked.text.contains(c.reply)) << asked.text.toStdString();
    EXPECT_TRUE(asked.text.contains(c.question)) << asked.text.toStdString();
    EXPECT_FALSE(asked.text.contains(kPassword));
    EXPECT_EQ(upload->Label7->text(), "The upload was cancelled.") << where;
    EXPECT_FALSE(QFile::exists(server.root() + "/asked.gif")) << where;
    EXPECT_FALSE(server.received("STOR")) << where;
    EXPECT_EQ(server.received("PASS " + kPassword), !c.passwordInClear) << where;
    EXPECT_EQ(server.receivedInClear(), "AUTH TLS\r\n") << where;
    const qsizetype afterNo = server.commands().size();

    testsupport::clearPrompts();
    testsupport::queuedAnswers().push_back({mrYes, {}});
    upload->suiButton1Click();
    waitForUpload();
    EXPECT_EQ(testsupport::prompts().size(), 1u) << where;
    EXPECT_EQ(ftptest::readFile(server.root() + "/asked.gif"), ftptest::readFile(file)) << where;
    EXPECT_EQ(upload->Label7->text(), "Disconnected.") << where;
    EXPECT_TRUE(upload->NoticeLabel->isVisible()) << where;
    EXPECT_TRUE(upload->NoticeLabel->text().contains(c.notice))
        << upload->NoticeLabel->text().toStdString();
    QApplication::processEvents();
    const QRect notice = upload->NoticeLabel->geometry();
    EXPECT_TRUE(upload->rect().contains(notice)) << where;
    EXPECT_FALSE(notice.intersects(upload->Label7->geometry())) << where;
    EXPECT_GE(notice.height(), upload->NoticeLabel->heightForWidth(notice.width())) << where;
    upload->grab().save(testsupport::outputDir() + "/select_ftp_unencrypted_" +
                        (c.passwordInClear ? "login" : "file") + ".png");
    // Only what the user said Yes to went in clear.
    const QByteArray clear = server.receivedInClear();
    EXPECT_EQ(clear.contains(kPassword.toUtf8()), c.passwordInClear) << where;
    EXPECT_TRUE(clear.contains(ftptest::readFile(file))) << where;
    const QStringList yes = server.commands().mid(afterNo);
    if (c.passwordInClear) {
      // The question came after the refused AUTH; the plain retry logged in without one.
      EXPECT_TRUE(yes.contains("PASS " + kPassword)) << yes.join('|').toStdString();
      EXPECT_FALSE(yes.mid(yes.indexOf("AUTH TLS") + 1).contains("# control connection encrypted"));
    } else {
      EXPECT_TRUE(yes.contains("# control connection encrypted")) << where;
    }

    // The next upload asks again, and with No only the refused step reaches the server.
    testsupport::clearPrompts();
    testsupport::queuedAnswers().push_back({mrNo, {}});
    const qsizetype afterYes = server.commands().size();
    const QByteArray clearAfterYes = server.receivedInClear();
    upload->suiButton1Click();
    waitForUpload();
    EXPECT_EQ(testsupport::prompts().size(), 1u) << where;
    EXPECT_EQ(server.receivedInClear(), clearAfterYes + "AUTH TLS\r\n") << where;
    EXPECT_TRUE(upload->NoticeLabel->text().isEmpty()) << where;
    const QStringList again = server.commands().mid(afterYes);
    EXPECT_EQ(again.value(0), "AUTH TLS") << where;
    EXPECT_FALSE(again.contains("STOR asked.gif")) << where;
    if (c.passwordInClear) {
      EXPECT_EQ(again.join('|').toStdString(), "AUTH TLS");
    }
    upload->hide();
  }
}

namespace {
// How a question is answered in the message box.
enum class TPress { EscapeForNo, ClickNo, ClickYes, ReturnForYes };

// Shows each question in the program's own message box, keeps a picture of it, and answers it
// with the box itself, by mouse or by keyboard, as `presses` say in turn.
class BoxAnswerer {
 public:
  BoxAnswerer(std::vector<TPress> presses, QString picture)
      : presses_(std::move(presses)), picture_(std::move(picture)) {
    previous_ = prompt::setAnswerer([this](const PromptRequest& r) { return answer(r); });
  }
  ~BoxAnswerer() { prompt::setAnswerer(previous_); }
  BoxAnswerer(const BoxAnswerer&) = delete;
  BoxAnswerer& operator=(const BoxAnswerer&) = delete;
  QStringList asked;  // the questions' texts
  QStringList shown;  // what the boxes showed

 private:
  PromptAnswer answer(const PromptRequest& r) {
    asked << r.text;
    const size_t n = size_t(asked.size() - 1);
    const TPress press = n < presses_.size() ? presses_[n] : TPress::EscapeForNo;
    QTimer::singleShot(0, [this, press] { pressIn(press, 0); });
    return WidgetPromptAnswerer(r);
  }
  void pressIn(TPress press, int tries) {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) {
      if (tries < 500) QTimer::singleShot(10, [this, press, tries] { pressIn(press, tries + 1); });
      return;
    }
    shown << box->text();
    box->grab().save(picture_ + QString::number(asked.size()) + ".png");
    switch (press) {
      case TPress::EscapeForNo:
        QTest::keyClick(box, Qt::Key_Escape);
        break;
      case TPress::ClickNo:
        QTest::mouseClick(box->button(QMessageBox::No), Qt::LeftButton);
        break;
      case TPress::ClickYes:
        QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
        break;
      case TPress::ReturnForYes:
        QTest::keyClick(box, Qt::Key_Return);
        break;
    }
  }
  std::vector<TPress> presses_;
  QString picture_;
  PromptAnswerer previous_;
};
}  // namespace

// Both encryption questions in the message box the program shows, answered by mouse and by
// keyboard: each names the server's reply and what would go unencrypted; No (Escape or a click)
// sends nothing more in clear than the refused step, Yes (a click or Return) sends this one
// upload with only what was asked about unencrypted.
TEST_F(FtpDialogs, TheEncryptionQuestionsAreAnsweredWithTheMessageBoxItself) {
  struct Case {
    const char *refused, *reply, *question;
    bool passwordInClear;
  };
  const Case cases[] = {
      {"auth", "500 AUTH not understood.", "The password and the file would be sent unencrypted.",
       true},
      {"prot", "534 Protection level P is not supported.",
       "The password stays encrypted; the file would be sent unencrypted.", false},
  };
  for (const Case& c : cases) {
    ftptest::HostileFtpd server({{"tls", true}, {c.refused, "refuse"}});
    ASSERT_TRUE(server.running()) << server.why.toStdString();
    upload->IdFTP1->CaFile = server.certFile();
    const QString file = showUploadTo(server.portText(), true, "boxed.gif", 50 * 1000, 'b');
    ASSERT_TRUE(QTest::qWaitForWindowExposed(upload.get()));

    const TPress presses[] = {TPress::EscapeForNo, TPress::ClickYes, TPress::ClickNo,
                              TPress::ReturnForYes};
    BoxAnswerer boxes(std::vector<TPress>(std::begin(presses), std::end(presses)),
                      testsupport::outputDir() + "/select_ftp_question_" + c.refused + "_");
    for (const TPress press : presses) {
      const bool yes = press == TPress::ClickYes || press == TPress::ReturnForYes;
      const std::string where =
          std::string(c.refused) + ", answer " + std::to_string(boxes.asked.size() + 1);
      QFile::remove(server.root() + "/boxed.gif");
      const QByteArray clearBefore = server.receivedInClear();
      const qsizetype before = server.commands().size();
      QTest::mouseClick(upload->suiButton1, Qt::LeftButton);
      waitForUpload();
      ASSERT_EQ(boxes.shown.size(), boxes.asked.size()) << where;
      ASSERT_FALSE(boxes.asked.isEmpty()) << where;
      const QString& asked = boxes.asked.last();
      EXPECT_EQ(boxes.shown.last(), asked) << where;
      EXPECT_TRUE(asked.contains(c.reply)) << asked.toStdString();
      EXPECT_TRUE(asked.contains(c.question)) << asked.toStdString();
      const QByteArray clear = server.receivedInClear().mid(clearBefore.size());
      const QStringList sent = server.commands().mid(before);
      if (yes) {
        EXPECT_EQ(ftptest::readFile(server.root() + "/boxed.gif"), ftptest::readFile(file))
            << where;
        EXPECT_EQ(upload->Label7->text(), "Disconnected.") << where;
        EXPECT_TRUE(upload->NoticeLabel->text().contains("unencrypted")) << where;
        EXPECT_EQ(clear.contains(kPassword.toUtf8()), c.passwordInClear) << where;
        EXPECT_TRUE(clear.contains(ftptest::readFile(file))) << where;
      } else {
        EXPECT_EQ(upload->Label7->text(), "The upload was cancelled.") << where;
        EXPECT_FALSE(QFile::exists(server.root() + "/boxed.gif")) << where;
        EXPECT_FALSE(sent.contains("STOR boxed.gif")) << where;
        EXPECT_EQ(clear, "AUTH TLS\r\n") << where;
        if (c.passwordInClear) {
          EXPECT_EQ(sent.join('|').toStdString(), "AUTH TLS") << where;
        }
      }
    }
    EXPECT_EQ(boxes.asked.size(), 4) << c.refused;
    upload->hide();
  }
}

// Servers that refuse a rename onto an existing name, or renames at all: the file lands, and
// the window keeps saying which way it went after the upload.
TEST_F(FtpDialogs, TheWayTheFileWentStaysSaidInTheWindow) {
  const std::pair<const char*, const char*> cases[] = {
      {"existing", "the old \"way.gif\" was deleted first"},
      {"refuse", "\"way.gif\" was sent straight under its name"},
  };
  for (const auto& [rnto, way] : cases) {
    ftptest::HostileFtpd server({{"tls", true}, {"rnto", rnto}});
    ASSERT_TRUE(server.running()) << server.why.toStdString();
    ftptest::writeFile(server.root() + "/way.gif", "the old banner");
    upload->IdFTP1->CaFile = server.certFile();
    const QString file = showUploadTo(server.portText(), false, "way.gif", 80 * 1000, 'w');
    testsupport::clearPrompts();
    upload->suiButton1Click();
    waitForUpload();
    EXPECT_TRUE(testsupport::prompts().empty()) << rnto;
    EXPECT_EQ(ftptest::readFile(server.root() + "/way.gif"), ftptest::readFile(file)) << rnto;
    EXPECT_EQ(upload->Label7->text(), "Disconnected.") << rnto;
    EXPECT_TRUE(upload->NoticeLabel->isVisible()) << rnto;
    EXPECT_TRUE(upload->NoticeLabel->text().contains(way))
        << upload->NoticeLabel->text().toStdString();
    EXPECT_FALSE(upload->NoticeLabel->text().contains("unencrypted")) << rnto;
    QApplication::processEvents();
    EXPECT_TRUE(upload->rect().contains(upload->NoticeLabel->geometry())) << rnto;
    upload->grab().save(testsupport::outputDir() + "/select_ftp_way_" + rnto + ".png");
    upload->hide();
  }
}

namespace {
// The longest the window's event loop went without running a 10 ms timer, from now on.
class LoopPulse {
 public:
  LoopPulse() {
    QObject::connect(&timer_, &QTimer::timeout,
                     [this] { longest_ = std::max(longest_, sinceLast_.restart()); });
    sinceLast_.start();
    timer_.start(10);
  }
  qint64 longestGapMs() const { return std::max(longest_, sinceLast_.elapsed()); }

 private:
  QTimer timer_;
  QElapsedTimer sinceLast_;
  qint64 longest_ = 0;
};

// A server over TLS that refuses a rename onto an existing name and never answers the second
// RNTO, the one after the old file was deleted: the step that puts the sent file in place
// stalls.
QJsonObject stallingAfterTheOldFileWent() {
  return {{"tls", true},
          {"rnto", "existing"},
          {"faults", QJsonArray{QJsonObject{{"verb", "RNTO"}, {"nth", 2}, {"action", "silent"}}}}};
}
}  // namespace

// Closing the window while the step that puts the file in place stalls: the window goes at
// once and its thread keeps running events; the upload ends in the background at that step's
// short time-out, and a box says what the site now holds, as the status line does.
TEST_F(FtpDialogs, ClosingTheWindowDuringAStalledStepGivesItsThreadBackAtOnce) {
  ftptest::HostileFtpd server(stallingAfterTheOldFileWent());
  ASSERT_TRUE(server.running()) << server.why.toStdString();
  QString file;
  ASSERT_NO_FATAL_FAILURE(uploadUntilItStalls(server, "stall.gif", true, 's', &file));

  const LoopPulse pulse;
  QElapsedTimer clock;
  clock.start();
  upload->close();
  const qint64 closing = clock.elapsed();
  QTest::qWait(1000);
  EXPECT_LT(closing, 500);
  EXPECT_LT(pulse.longestGapMs(), 500);
  EXPECT_FALSE(upload->isVisible());

  EXPECT_TRUE(QTest::qWaitFor([&] { return !upload->Uploading(); }, 10000));
  ASSERT_EQ(testsupport::prompts().size(), 1u);
  const QString said = testsupport::prompts()[0].text;
  EXPECT_TRUE(said.contains("The old \"stall.gif\" on the server was deleted"))
      << said.toStdString();
  EXPECT_EQ(upload->Label7->text().toStdString(), said.toStdString());
  const qsizetype at = said.indexOf("under the name \"") + 16;
  const QString kept = said.mid(at, said.indexOf('"', at) - at);
  EXPECT_TRUE(kept.startsWith("stall.upload-")) << said.toStdString();
  EXPECT_EQ(QDir(server.root()).entryList(QDir::Files).join('|').toStdString(), kept.toStdString());
  EXPECT_EQ(ftptest::readFile(server.root() + "/" + kept), ftptest::readFile(file));
}

// The window opened again, for another file, while the closed one's upload still ends: the
// status line stays in sight and ends saying what the site holds.
TEST_F(FtpDialogs, AWindowOpenedAgainWhileItsUploadEndsSaysHowItEnded) {
  ftptest::HostileFtpd server(stallingAfterTheOldFileWent());
  ASSERT_TRUE(server.running()) << server.why.toStdString();
  QString file;
  ASSERT_NO_FATAL_FAILURE(uploadUntilItStalls(server, "again.gif", true, 'a', &file));
  upload->close();
  ASSERT_TRUE(upload->Uploading());

  const QString other = testsupport::scratchDir() + "/other.gif";
  ftptest::writeFile(other, "another banner");
  upload->SetUploadFile(other);
  upload->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(upload.get()));
  EXPECT_TRUE(upload->Label7->isVisible());
  EXPECT_TRUE(upload->CancelButton->isVisible());
  EXPECT_FALSE(upload->suiButton1->isEnabled());

  EXPECT_TRUE(QTest::qWaitFor([&] { return !upload->Uploading(); }, 10000));
  EXPECT_TRUE(upload->Label7->isVisible());
  EXPECT_TRUE(upload->Label7->text().contains("The old \"again.gif\" on the server was deleted"))
      << upload->Label7->text().toStdString();
  EXPECT_TRUE(upload->Label7->text().contains("under the name \"again.upload-"))
      << upload->Label7->text().toStdString();
  // Said in the window, which is open: no box besides.
  EXPECT_TRUE(testsupport::prompts().empty());
  expectStatusLineWhole("select_ftp_reopened.png");
  upload->hide();
}

// The window may go for good while such an upload ends: that takes no time on the window's
// thread, and the upload ends on its own thread without touching the window. The data module
// holds it then, and ends it by the time it is given (here before the step's own time-out).
TEST_F(FtpDialogs, TheWindowCanGoWhileItsUploadEndsInTheBackground) {
  ftptest::HostileFtpd server(stallingAfterTheOldFileWent());
  ASSERT_TRUE(server.running()) << server.why.toStdString();
  QString file;
  ASSERT_NO_FATAL_FAILURE(uploadUntilItStalls(server, "gone.gif", false, 'g', &file));
  const std::weak_ptr<TFtpClient> client = upload->IdFTP1;
  QElapsedTimer clock;
  clock.start();
  upload.reset();
  dlgSelectFTPSites = nullptr;
  EXPECT_LT(clock.elapsed(), 1000);
  EXPECT_FALSE(client.expired());
  clock.restart();
  DataModule1->BackgroundWork.Finish(std::chrono::milliseconds(1000));
  EXPECT_LT(clock.elapsed(), 2500);
  EXPECT_TRUE(client.expired());
  const QStringList held = QDir(server.root()).entryList(QDir::Files);
  ASSERT_EQ(held.size(), 1) << held.join('|').toStdString();
  EXPECT_TRUE(held[0].startsWith("gone.upload-")) << held[0].toStdString();
  EXPECT_EQ(ftptest::readFile(server.root() + "/" + held[0]), ftptest::readFile(file));
}

// After a failure the status line holds the failure's own words, not the last step's
// ("Sending ...: 307,200 of 307,200 bytes").
TEST_F(FtpDialogs, AFailureLeavesItsOwnWordsInTheStatusLine) {
  ftptest::HostileFtpd server({{"tls", true}, {"data", "short"}, {"cut", 100000}});
  ASSERT_TRUE(server.running()) << server.why.toStdString();
  upload->IdFTP1->CaFile = server.certFile();
  showUploadTo(server.portText(), true, "short.gif", 300 * 1024, 'c');
  testsupport::clearPrompts();
  upload->suiButton1Click();
  waitForUpload();
  ASSERT_EQ(testsupport::prompts().size(), 1u);
  EXPECT_EQ(testsupport::prompts()[0].type, TMsgDlgType::mtError);
  EXPECT_TRUE(testsupport::prompts()[0].text.contains("did not arrive whole"));
  EXPECT_EQ(upload->Label7->text().toStdString(), testsupport::prompts()[0].text.toStdString());
  EXPECT_FALSE(upload->Label7->text().startsWith("Sending"))
      << upload->Label7->text().toStdString();
  expectStatusLineWhole("select_ftp_failed.png");
  upload->hide();
}

// Plain FTP after the user's Yes, or a file let go unencrypted, to a server where the file takes
// a second log-in to be put in place: what goes unencrypted is said once for the upload.
TEST_F(FtpDialogs, WhatGoesUnencryptedIsSaidOncePerUpload) {
  const std::pair<const char*, const char*> cases[] = {
      {"auth", "without encryption"},
      {"prot", "does not encrypt the data connection"},
  };
  for (const auto& [refused, notice] : cases) {
    ftptest::HostileFtpd server(
        {{"tls", true},
         {refused, "refuse"},
         {"rnto", "existing"},
         {"faults", QJsonArray{QJsonObject{{"verb", "RNFR"}, {"nth", 2}, {"action", "close"}}}}});
    ASSERT_TRUE(server.running()) << server.why.toStdString();
    ftptest::writeFile(server.root() + "/once.gif", "the old banner");
    upload->IdFTP1->CaFile = server.certFile();
    const QString file = showUploadTo(server.portText(), true, "once.gif", 50 * 1000, 'o');
    testsupport::clearPrompts();
    testsupport::queuedAnswers().push_back({mrYes, {}});
    upload->suiButton1Click();
    waitForUpload();
    EXPECT_EQ(testsupport::prompts().size(), 1u) << refused;
    EXPECT_EQ(ftptest::readFile(server.root() + "/once.gif"), ftptest::readFile(file)) << refused;
    const QString said = upload->NoticeLabel->text();
    EXPECT_TRUE(said.contains("deleted first")) << said.toStdString();
    EXPECT_EQ(said.count(notice), 1) << said.toStdString();
    upload->hide();
  }
}

// While the server still reads the last bytes of the file (here 1 KB each 100 ms, all of it in
// the connection's buffers at once), or the rename that puts it in place runs, the status line
// says so, not "20480 of 20480 bytes" as if nothing happened.
TEST_F(FtpDialogs, TheStatusLineSaysWhatTheUploadWaitsForOnceTheBytesAreOut) {
  struct Case {
    const char* name;
    QJsonObject options;
    const char* serverLine;  // logged by the server once the step is under way
    const char* says;
  };
  const Case cases[] = {
      {"the server reading slowly",
       {{"tls", true}, {"data", "slow"}, {"cut", 0}, {"rcvbuf", 256 * 1024}},
       "# data: slowing down",
       "have gone out; waiting for the server to read the last of them and confirm"},
      {"a slow rename",
       {{"tls", true},
        {"faults",
         QJsonArray{QJsonObject{{"verb", "RNTO"}, {"action", "slowReply"}, {"ms", 2500}}}}},
       "RNTO wait.gif",
       "Renaming the sent copy to \"wait.gif\" on the server."},
  };
  for (const Case& c : cases) {
    ftptest::HostileFtpd server(c.options);
    ASSERT_TRUE(server.running()) << server.why.toStdString();
    upload->IdFTP1->CaFile = server.certFile();
    showUploadTo(server.portText(), true, "wait.gif", 20 * 1024, 'w');
    upload->suiButton1Click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.received(c.serverLine); }, 20000)) << c.name;
    EXPECT_TRUE(QTest::qWaitFor([&] { return upload->Label7->text().contains(c.says); }, 1000))
        << c.name << ": " << upload->Label7->text().toStdString();
    EXPECT_FALSE(upload->Label7->text().contains("of 20480 bytes")) << c.name;
    waitForUpload();
    EXPECT_EQ(upload->Label7->text(), "Disconnected.") << c.name;
    EXPECT_EQ(ftptest::readFile(server.root() + "/wait.gif"), QByteArray(20 * 1024, 'w')) << c.name;
    upload->hide();
  }
}
