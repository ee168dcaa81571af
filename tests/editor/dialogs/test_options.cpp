// The Options dialog run from the main window: Cancel, OK with its reading rules, the banner size
// kept until the next New, the undo ring, the tab it opens on, the buttons that act at once, the
// FTP site list and the work area behind the canvas.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QFocusEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <functional>

#include "editor/dialogs/frm_options_v6.h"
#include "platform/registry.h"
#include "platform/widgets/directory_edit.h"
#include "platform/widgets/radio_group.h"
#include "platform/widgets/spin_field.h"
#include "platform/widgets/swatch.h"
#include "tests/editor/editing_form.h"

namespace {
QByteArray fileBytes(const QString& path) {
  QFile f(path);
  // The marker text keeps a file that cannot be opened distinct from an empty one, and lets a test
  // check that a file was never created.
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A site editor that adds one site and closes with OK.
class FakePublishWindows : public TPublishWindows {
 public:
  int edits = 0;
  void ShowImageShack(const QString&, const QString&) override {}
  void UploadToImageShack() override {}
  TImageShackResult ImageShackResult() const override { return {}; }
  void ShowFtpUpload(const QString&, TFTPSites&) override {}
  bool EditFtpSites(TFTPSites& sites) override {
    ++edits;
    // Slot 7 leaves a gap after the slots the test fills, so the list and the saved file have to
    // cope with unused entries between sites.
    sites[7] = FTPRec{"ftp.added.example", "me", "secret", "21", "www", true};
    return true;
  }
  void UploadToFacebook(TForm1Settings&, const QString&, const QString&) override {}
  void UploadFacebookBanner(TForm1Settings&, const QString&, const QString&) override {}
};

class OptionsTest : public EditingTest {
 protected:
  void SetUp() override {
    // The base set-up comes first, then both stored files are deleted, so what a test later reads
    // from them was written during that test.
    EditingTest::SetUp();
    QFile::remove(TRegistry::DefaultFile());
    QFile::remove(FtpSitesFile());
  }
  // Runs the command behind `trigger`; `act` works the dialog while it is open and tells whether
  // it closes with OK. Returns the name of the tab the dialog showed first: the dialog and its
  // tabs are freed when it closes.
  QString Run(const std::function<void()>& trigger,
              const std::function<bool(TfrmOptionsV6&)>& act) {
    QString firstTab;
    bool ran = false;
    // The timer must be queued before the trigger runs: the trigger blocks in the dialog's own
    // event loop, and that loop is what fires it. Started afterwards, it would never get a chance
    // to close the dialog.
    QTimer::singleShot(0, [&] {
      auto* d = qobject_cast<TfrmOptionsV6*>(QApplication::activeModalWidget());
      if (!d) return;
      ran = true;
      // The name is taken before `act` runs, since `act` may change tabs, and copied as text
      // because the page is gone once the dialog closes.
      firstTab = d->suiPageControl1->currentWidget()->objectName();
      (act(*d) ? d->suiButton1 : d->suiButton2)->click();
    });
    trigger();
    EXPECT_TRUE(ran) << "the dialog did not open";
    return firstTab;
  }
  // The usual way in, through the main window's own suiButton4; the dialog has a different button
  // of the same name.
  QString Run(const std::function<bool(TfrmOptionsV6&)>& act) {
    return Run([&] { form->suiButton4->click(); }, act);
  }
};
}  // namespace

TEST_F(OptionsTest, CancelWritesNothingAndKeepsEverySetting) {
  // Saving first puts a real settings file on disk, so the comparison after Cancel is between
  // contents and not between two missing files.
  form->SaveSettings();
  const QByteArray before = fileBytes(TRegistry::DefaultFile());
  const QString saveFolder = form->SaveDirectory, textures = form->TextureDirectory;
  Run([](TfrmOptionsV6& d) {
    d.AdvDirectoryEdit1->SetText("/somewhere/else");
    d.AdvDirectoryEdit5->SetText("");
    d.SuiSpinEdit1->SetText("300");
    d.suiSpinEdit20->SetText("90");
    return false;
  });
  EXPECT_EQ(fileBytes(TRegistry::DefaultFile()), before);
  // The site list has its own file, which Cancel must not create either.
  EXPECT_EQ(fileBytes(FtpSitesFile()), QByteArray("<missing>"));
  EXPECT_EQ(form->SaveDirectory, saveFolder);
  EXPECT_EQ(form->TextureDirectory, textures);
  EXPECT_EQ(form->BannerWidth, 468);
  EXPECT_EQ(form->UndoRedo->Capacity(), 20);
}

TEST_F(OptionsTest, OkKeepsTheBannerSizeUntilTheNextNew) {
  ASSERT_EQ(form->Preview->size(), QSize(468, 60));
  Run([](TfrmOptionsV6& d) {
    EXPECT_EQ(d.SuiSpinEdit1->Text(), "468");
    d.SuiSpinEdit1->SetText("300");
    d.SuiSpinEdit2->SetText("100");
    return true;
  });
  // OK stores 300 × 100 as the default but leaves the open banner and its size boxes at 468 × 60;
  // the new size reaches the canvas only through New below.
  EXPECT_EQ(form->Preview->size(), QSize(468, 60));
  EXPECT_EQ(form->suiSpinEdit1->Text(), "468");
  EXPECT_EQ(form->suiSpinEdit2->Text(), "60");
  EXPECT_EQ(form->BannerWidth, 300);
  EXPECT_EQ(form->BannerHeight, 100);
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(kSettingsKey, false));
  EXPECT_EQ(reg.ReadInteger("BannerWidth"), 300);
  EXPECT_EQ(reg.ReadInteger("BannerHeight"), 100);

  form->suiButton2->click();  // New
  EXPECT_EQ(form->Preview->size(), QSize(300, 100));
  EXPECT_EQ(form->suiSpinEdit1->Text(), "300");
  EXPECT_EQ(form->suiSpinEdit2->Text(), "100");
}

TEST_F(OptionsTest, OkReadsTheBoxesByTheirRules) {
  struct Case {
    // Text that is not a number falls back to a fixed default, 12 for the font and 30 for the
    // crunch size, and " 40 " is read without its spaces. The third case follows one that stored
    // 18, so its 12 shows that the fallback is the default and not the previous value.
    QString fontSize, crunchSize;
    int font, crunch;
  } cases[] = {{"abc", "x", 12, 30}, {"18", "250", 18, 250}, {"", " 40 ", 12, 40}};
  for (const Case& c : cases) {
    Run([&](TfrmOptionsV6& d) {
      d.SuiSpinEdit3->SetText(c.fontSize);
      d.SuiSpinEdit4->SetText(c.crunchSize);
      d.AdvDirectoryEdit3->SetText("");               // stays empty
      d.AdvDirectoryEdit4->SetText("/data/backs");    // gains the separator
      d.AdvDirectoryEdit6->SetText("/data/frames/");  // already has it
      d.suiRadioGroup1->SetItemIndex(4);
      d.suiRadioGroup2->SetItemIndex(1);
      d.suiEdit1->setText("https://my.example/");
      return true;
    });
    EXPECT_EQ(form->FontSize, c.font) << c.fontSize.toStdString();
    EXPECT_EQ(form->CrunchSize, c.crunch) << c.crunchSize.toStdString();
    // An empty folder must stay empty: with a separator added it would become "/", the root
    // folder.
    EXPECT_EQ(form->ImageDirectory, "");
    EXPECT_EQ(form->BackgroundDirectory, "/data/backs/");
    EXPECT_EQ(form->FrameDirectory, "/data/frames/");
    EXPECT_EQ(form->FileFormat, 4);
    EXPECT_FALSE(form->PreviewUseImage);
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kSettingsKey, false));
    EXPECT_EQ(reg.ReadInteger("FontSize"), c.font);
    EXPECT_EQ(reg.ReadInteger("CrunchSize"), c.crunch);
    EXPECT_EQ(reg.ReadString("ImageDirectory"), "");
    EXPECT_EQ(reg.ReadString("BackgroundDirectory"), "/data/backs/");
    EXPECT_EQ(reg.ReadString("DefaultWebSite"), "https://my.example/");
  }
  // The Text tab's size box follows the new default at once.
  EXPECT_EQ(form->suiSpinEdit10->Text(), "12");
}

// A number typed outside its field's range is refused with the range on OK: the dialog stays
// open on its tab with the focus in the field, and nothing is stored until the value fits.
TEST_F(OptionsTest, NumbersOutsideTheirRangeAreRefusedNamingTheRange) {
  form->SaveSettings();
  const QByteArray before = fileBytes(TRegistry::DefaultFile());
  // The upper width limit is asked of the form at run time, so the expected message is built from
  // it and not written out as a number.
  const int widest = form->MaxBannerWidth();
  const struct {
    // A pointer to member names the field without needing a dialog, because each pass of the loop
    // opens a new one; `d.*c.field` then picks the field out of it.
    TSpinField* TfrmOptionsV6::*field;
    const char* typed;
    QString message;
  } cases[] = {
      {&TfrmOptionsV6::suiSpinEdit20, "999", "The Undo Limit must be between 20 and 100."},
      {&TfrmOptionsV6::suiSpinEdit20, "5", "The Undo Limit must be between 20 and 100."},
      {&TfrmOptionsV6::SuiSpinEdit1, "99999",
       QString("The Default Banner Width must be between 10 and %1.").arg(widest)},
      {&TfrmOptionsV6::suiSpinEdit5, "0",
       "The number of days between update checks must be between 20 and 100."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    testsupport::clearPrompts();
    Run([&](TfrmOptionsV6& d) {
      // Starting on another tab proves that the refusal itself brings suiTabSheet1, the page with
      // the faulty field, to the front.
      d.suiPageControl1->setCurrentWidget(d.suiTabSheet4);
      TSpinField* field = d.*c.field;
      field->SetText(c.typed);
      // This is the OK that gets refused. Returning false afterwards lets Run close the dialog
      // with Cancel, so the checks after it see unchanged settings.
      d.suiButton1->click();
      EXPECT_TRUE(d.isVisible());
      // The prompts were cleared before the dialog opened, so the list must hold this one message
      // and nothing else.
      EXPECT_EQ(promptTexts(), QStringList{c.message});
      EXPECT_EQ(d.suiPageControl1->currentWidget(), d.suiTabSheet1);
      EXPECT_EQ(d.focusWidget(), field->Edit());
      // The refused text stays in the field for the user to correct; it is not clamped to the
      // range or reset.
      EXPECT_EQ(field->Text(), c.typed);
      d.grab().save(testsupport::outputDir() + "/options_refused_" + c.typed + ".png");
      return false;
    });
    EXPECT_EQ(fileBytes(TRegistry::DefaultFile()), before);
    EXPECT_EQ(form->Undo, 20);
    EXPECT_EQ(form->UndoRedo->Capacity(), 20);
  }
  // Put right, the value is taken.
  Run([](TfrmOptionsV6& d) {
    d.suiSpinEdit20->SetText("999");
    // This first OK is refused for 999. The second click comes from Run, after the field has been
    // set to 100, the top of the range and still allowed.
    d.suiButton1->click();
    d.suiSpinEdit20->SetText("100");
    return true;
  });
  EXPECT_EQ(form->Undo, 100);
  EXPECT_EQ(form->UndoRedo->Capacity(), 100);
}

TEST_F(OptionsTest, LoweringTheUndoLimitKeepsTheNewestSteps) {
  form->Undo = 100;
  // The ring is enlarged first so that it can hold all 30 states; otherwise the dialog would have
  // nothing to drop when the limit goes down to 20.
  form->ApplyUndoCapacity();
  for (int i = 0; i < 30; ++i) form->UndoRedo->SaveState();
  Run([](TfrmOptionsV6& d) {
    EXPECT_EQ(d.suiSpinEdit20->Text(), "100");
    d.suiSpinEdit20->SetText("20");
    return true;
  });
  EXPECT_EQ(form->UndoRedo->Capacity(), 20);
  EXPECT_EQ(form->UndoRedo->Count(), 20);
  EXPECT_TRUE(form->UndoButton->isEnabled());
  int steps = 0;
  // The cap of 50 ends the loop if CanUndo never turns false.
  while (form->UndoRedo->CanUndo() && steps < 50) {
    form->UndoRedo->Undo();
    ++steps;
  }
  // Twenty kept states allow 19 steps back, because the oldest one can be returned to but has
  // nothing before it.
  EXPECT_EQ(steps, 19);
}

TEST_F(OptionsTest, OpensOnDefaultsOrOnBackgroundForChangeBackground) {
  auto cancel = [](TfrmOptionsV6&) { return false; };
  QString tab = Run([&] { form->Options2->trigger(); },
                    [&](TfrmOptionsV6& d) {
                      EXPECT_EQ(d.windowTitle(), "Options");
                      EXPECT_EQ(d.suiPageControl1->count(), 5);
                      return false;
                    });
  EXPECT_EQ(tab, "suiTabSheet1");
  tab = Run([&] { form->ChangeBackground1->trigger(); }, cancel);
  EXPECT_EQ(tab, "suiTabSheet3");
  // The request for the Background tab counts once: if the flag stayed set, the plain Options
  // command below would open on suiTabSheet3 too.
  EXPECT_FALSE(form->OptionsOnBackgroundTab);
  tab = Run(cancel);
  EXPECT_EQ(tab, "suiTabSheet1");
  EXPECT_EQ(form->mnuOptions->actions().value(0), form->Options2);

  // A right-click on the work area beside the canvas offers "Change Background".
  QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(2, 2),
                          form->Panel1->mapToGlobal(QPoint(2, 2)));
  // sendEvent delivers the event directly, so the panel's handler has already run when the next
  // line looks for the menu.
  QApplication::sendEvent(form->Panel1, &click);
  EXPECT_TRUE(form->suiPopupMenu2->isVisible());
  EXPECT_EQ(form->suiPopupMenu2->actions(), QList<QAction*>{form->ChangeBackground1});
  form->suiPopupMenu2->hide();
}

TEST_F(OptionsTest, ColourButtonsActAtOnceAndThePictureBoxAsksForAFile) {
  form->SaveSettings();
  const QByteArray before = fileBytes(TRegistry::DefaultFile());
  // The answers are used up in order, one for each colour button pressed: the first for the page
  // colour, the empty one as a cancelled choice for the work area, the last for the second try
  // there.
  form->colourAnswers = {TColor(0x123456), std::nullopt, TColor(0x00AA00)};
  form->fileAnswers = {"/pictures/work.bmp"};
  Run([&](TfrmOptionsV6& d) {
    d.suiButton4->click();   // preview page colour: chosen
    d.suiButton11->click();  // work-area colour: cancelled
    EXPECT_EQ(d.Panel1->Color(), TColor(0x123456));
    // The cancelled choice must leave the work-area colour as it was, 0xFF0000.
    EXPECT_EQ(d.Panel2->Color(), TColor(0xFF0000));
    d.suiButton11->click();  // chosen
    EXPECT_EQ(d.Panel2->Color(), TColor(0x00AA00));
    d.suiPageControl1->setCurrentWidget(d.suiTabSheet3);
    // The focus event is made by hand, with the mouse as its reason, so the test does not depend
    // on the window really being active. Processing events afterwards lets anything the handler
    // has queued finish before the text is read.
    QFocusEvent focus(QEvent::FocusIn, Qt::MouseFocusReason);
    QApplication::sendEvent(d.suiEdit3, &focus);
    QApplication::processEvents();
    EXPECT_EQ(d.suiEdit3->text(), "/pictures/work.bmp");
    // Focus coming back from another window opens nothing.
    QFocusEvent back(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(d.suiEdit3, &back);
    QApplication::processEvents();
    return false;
  });
  // Kept in memory although the dialog was cancelled, and not written until the next save.
  EXPECT_EQ(form->PreviewWebPageColor, TColor(0x123456));
  EXPECT_EQ(form->PreviewPanelColor, TColor(0x00AA00));
  // The file still matches although both colours have changed in the form: these buttons update
  // memory at once and leave writing to a later save.
  EXPECT_EQ(fileBytes(TRegistry::DefaultFile()), before);
  EXPECT_TRUE(form->fileAnswers.empty());
}

TEST_F(OptionsTest, SiteListShowsUsedHostsAndOkWritesTheSiteFile) {
  TFTPSites sites;
  // Slots 0 and 3 are filled with a gap between them. The second site has no user, password or
  // folder, so the list must go by the host name alone.
  sites[0] = FTPRec{"ftp.one.example", "u", "p", "21", "/", false};
  sites[3] = FTPRec{"ftp.four.example", "", "", "21", "", true};
  SaveFtpSites(sites, FtpSitesFile());
  auto fake = std::make_unique<FakePublishWindows>();
  // The form takes ownership on the next line, so a plain pointer is kept for reading the edit
  // count; it is valid as long as the form keeps this object.
  FakePublishWindows* publish = fake.get();
  form->PublishWindows = std::move(fake);
  Run([&](TfrmOptionsV6& d) {
    QStringList hosts;
    for (int i = 0; i < d.suiListBox1->count(); ++i) hosts << d.suiListBox1->item(i)->text();
    EXPECT_EQ(hosts, (QStringList{"ftp.one.example", "ftp.four.example"}));
    // The button calls EditFtpSites, where the fake adds its site and reports OK; the list must
    // then be refilled without reopening the dialog.
    d.suiButton3->click();
    hosts.clear();
    for (int i = 0; i < d.suiListBox1->count(); ++i) hosts << d.suiListBox1->item(i)->text();
    EXPECT_EQ(hosts, (QStringList{"ftp.one.example", "ftp.four.example", "ftp.added.example"}));
    return true;
  });
  EXPECT_EQ(publish->edits, 1);
  TFTPSites read;
  LoadFtpSites(read, FtpSitesFile());
  // Slots 0, 3 and 7 come back as 0, 1 and 2, so the added site is now at index 2.
  EXPECT_EQ(read[2].Host, "ftp.added.example");  // written in table order, read back packed
  EXPECT_EQ(read[2].Password, "secret");
  // The password is returned by LoadFtpSites, yet its plain text must not appear among the bytes
  // of the file.
  EXPECT_FALSE(fileBytes(FtpSitesFile()).contains("secret"));
}

TEST_F(OptionsTest, WorkAreaShowsThePictureTheColourOrGrey) {
  const QString bmp = testsupport::scratchDir() + "/work.bmp";
  QImage tile(8, 8, QImage::Format_RGB32);
  // One solid colour makes the sampled pixel the same wherever the tiles begin.
  tile.fill(QColor(10, 200, 30));
  ASSERT_TRUE(tile.save(bmp, "BMP"));
  // Pixel (2, 2) of Panel1 lies in the work area beside the canvas, so it shows the background and
  // not the banner.
  auto corner = [&] { return QColor(form->Panel1->grab().toImage().pixel(2, 2)); };
  struct Case {
    bool useImage;
    QString file;
    QColor seen;
    bool stillUsesImage;
  } cases[] = {{true, bmp, QColor(10, 200, 30), true},
               {false, bmp, QColor(0, 0, 255), false},  // PreviewPanelColor $FF0000 is blue
               {true, "/no/such/picture.bmp", QColor(0x80, 0x80, 0x80), false}};
  for (const Case& c : cases) {
    Run([&](TfrmOptionsV6& d) {
      // Index 0 selects the picture and 1 the plain colour. In the last case the picture is asked
      // for but its file does not exist: the area turns grey, and PreviewUseImage ends up false
      // despite the choice.
      d.suiRadioGroup2->SetItemIndex(c.useImage ? 0 : 1);
      d.suiEdit3->setText(c.file);
      return true;
    });
    EXPECT_EQ(corner(), c.seen) << c.file.toStdString();
    EXPECT_EQ(form->PreviewUseImage, c.stillUsesImage) << c.file.toStdString();
  }
}
