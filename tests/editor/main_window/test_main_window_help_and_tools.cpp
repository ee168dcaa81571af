// The main window as a user meets it: F1 and the Help menu open the topic of the active tab or
// window (a recording opener stands in for the browser), and the "Tool Menu" panel shows every
// control whole and clickable.
#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QUrl>
#include <functional>

#include "editor/main_window/help.h"
#include "editor/main_window/main_window.h"
#include "editor/settings/data_module.h"
#include "platform/folders.h"
#include "platform/registry.h"
#include "platform/widgets/fold_panel.h"
#include "support/test_support.h"

namespace {

class MainWindowUse : public ::testing::Test {
 protected:
  void SetUp() override {
    SetProgramDirectory(QStringLiteral(QUORVEX_SOURCE_DIR) + "/assets");
    delete DataModule1;
    DataModule1 = new TDataModule1;
    QFile::remove(TRegistry::DefaultFile());
    form = std::make_unique<TForm1>();
    form->show();
    QApplication::setActiveWindow(form.get());
    QApplication::processEvents();
    testsupport::clearPrompts();
  }
  void TearDown() override { form.reset(); }

  std::unique_ptr<TForm1> form;
};

}  // namespace

// The page the opener was started with for `action` (the recording tool logs one call).
std::string openedBy(const testsupport::RecordingToolOnPath& opener,
                     const std::function<void()>& action) {
  QFile::remove(opener.log());
  action();
  return opener.waitForLines(1).join(' ').toStdString();
}

TEST_F(MainWindowUse, F1OnEachTabAndWindowOpensItsTopic) {
  testsupport::RecordingToolOnPath opener("xdg-open");
  const std::pair<QWidget*, int> tabs[] = {
      {form->suiTabSheet1, 0},  {form->suiTabSheet2, 14},  {form->suiTabSheet3, 15},
      {form->suiTabSheet5, 26}, {form->suiTabSheet6, 17},  {form->suiTabSheet7, 18},
      {form->suiTabSheet8, 18}, {form->suiTabSheet10, 19}, {form->suiTabSheet11, 27}};
  for (const auto& [sheet, context] : tabs) {
    form->suiPageControl1->setCurrentWidget(sheet);
    QApplication::processEvents();
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : sheet;
    EXPECT_EQ(openedBy(opener, [&] { QTest::keyClick(target, Qt::Key_F1); }),
              help::TopicPath(context).toStdString());
  }

  // A window with its own topic, asked from a control inside it; a window without one gets the
  // start page.
  QDialog rotator(form.get());
  help::SetHelpContext(&rotator, 40);
  auto* edit = new QLineEdit(&rotator);
  rotator.show();
  EXPECT_EQ(openedBy(opener, [&] { QTest::keyClick(edit, Qt::Key_F1); }),
            help::TopicPath(40).toStdString());
  QDialog plain(form.get());
  auto* button = new QPushButton("x", &plain);
  plain.show();
  EXPECT_EQ(openedBy(opener, [&] { QTest::keyClick(button, Qt::Key_F1); }),
            help::TopicPath(0).toStdString());
  for (const PromptRequest& r : testsupport::prompts()) ADD_FAILURE() << r.text.toStdString();
}

TEST_F(MainWindowUse, HelpMenuHoldsItsEntriesAndIndexFollowsTheTab) {
  testsupport::RecordingToolOnPath opener("xdg-open");
  QStringList captions;
  for (QAction* a : form->mnuHelp->actions())
    if (!a->isSeparator()) captions << a->text();
  EXPECT_EQ(captions.join('|').toStdString(),
            "&Index\tF1|60 Second Quick Start Guide|&Quorvex Website (web)|"
            "Frequently Asked Questions (web)|Tutorials (web)|&Check for New Version (web)|"
            "&About");

  form->suiPageControl1->setCurrentWidget(form->suiTabSheet2);
  EXPECT_EQ(openedBy(opener, [&] { form->Index1->trigger(); }), help::TopicPath(14).toStdString());
  // The Home tab's "Help": the start page.
  EXPECT_EQ(openedBy(opener, [&] { form->suiButtonHelp->click(); }),
            help::TopicPath(0).toStdString());
  EXPECT_EQ(openedBy(opener, [&] { form->FrequentlyAskedQuestions1->trigger(); }),
            (DataModule1->PublisherWebSite + "faq.html").toStdString());
}

// An opener that starts and then fails (a browser that refuses to run as root, say), and one
// that cannot start at all, are told to the user with what was to be opened: help, the Help
// menu's web pages, the preview after a save and the e-mail.
TEST_F(MainWindowUse, AFailedOpenerIsToldWithWhatWasToBeOpened) {
  const auto toldAbout = [](const QString& target) {
    for (const PromptRequest& r : testsupport::prompts())
      if (r.text.contains("\"" + target + "\"")) return true;
    return false;
  };
  // The Help menu opened and its web site entry chosen with the mouse.
  const auto openWebsite = [this] {
    QMenuBar* bar = form->menuBar();
    QTest::mouseClick(bar, Qt::LeftButton, {},
                      bar->actionGeometry(form->mnuHelp->menuAction()).center());
    if (!QTest::qWaitFor([this] { return form->mnuHelp->isVisible(); }, 5000)) return false;
    QTest::mouseClick(form->mnuHelp, Qt::LeftButton, {},
                      form->mnuHelp->actionGeometry(form->QuorvexWebsite1).center());
    return true;
  };
  const QString website = DataModule1->PublisherWebSite;
  {
    testsupport::RecordingToolOnPath refusing("xdg-open", true, 4);
    form->suiPageControl1->setCurrentWidget(form->suiTabSheet2);
    QApplication::processEvents();
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : form.get();
    QTest::keyClick(target, Qt::Key_F1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return toldAbout(help::TopicPath(14)); }, 10000));

    testsupport::clearPrompts();
    ASSERT_TRUE(openWebsite());
    EXPECT_TRUE(QTest::qWaitFor([&] { return toldAbout(website); }, 10000));

    testsupport::clearPrompts();
    form->WebCode.WritePreviewPage = [](const QString&, int, int) {};
    const QString banner = testsupport::scratchDir() + "/banner.gif";
    QFile(banner).open(QIODevice::WriteOnly);
    DataModule1->SaveDialog1.FileName = banner;
    form->suiPageControl1->setCurrentWidget(form->suiTabSheet10);
    QApplication::processEvents();
    QTest::mouseClick(form->LMDShapeButton54, Qt::LeftButton);
    const QString page = QUrl::fromLocalFile(form->TempDirectory + "temp3.html").toString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return toldAbout(page); }, 10000));

    testsupport::clearPrompts();
    testsupport::RecordingToolOnPath mail("xdg-email", true, 3);
    QTest::mouseClick(form->LMDShapeButton48, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return toldAbout(banner); }, 10000));
    EXPECT_EQ(testsupport::prompts().size(), 1u);
  }

  // An opener that is there but cannot be run.
  const QString bin = testsupport::scratchDir();
  QFile broken(bin + "/xdg-open");
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  broken.write("#!/nonexistent/interpreter\n");
  broken.close();
  broken.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  const QByteArray path = qgetenv("PATH");
  qputenv("PATH", bin.toUtf8() + ":" + path);
  testsupport::clearPrompts();
  form->suiPageControl1->setCurrentWidget(form->suiTabSheet1);
  ASSERT_TRUE(openWebsite());
  EXPECT_TRUE(QTest::qWaitFor([&] { return toldAbout(website); }, 10000));
  qputenv("PATH", path);
}

TEST_F(MainWindowUse, ToolMenuControlsAreWholeAndClickable) {
  QWidget* tools = form->suiPanel11->Content();
  const QList<QAbstractButton*> buttons =
      tools->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly);
  ASSERT_GE(buttons.size(), 11);  // undo, redo, four arrows, five commands
  EXPECT_TRUE(buttons.contains(form->UndoButton));
  EXPECT_TRUE(buttons.contains(form->RedoButton));
  const QRect panel = form->suiPanel11->rect();
  for (QAbstractButton* b : buttons) {
    ASSERT_TRUE(b->isVisible()) << b->objectName().toStdString();
    const QRect r(b->mapTo(form->suiPanel11, QPoint(0, 0)), b->size());
    EXPECT_TRUE(panel.contains(r)) << b->objectName().toStdString() << " lies outside the panel";
    EXPECT_GE(r.width(), 20) << b->objectName().toStdString();
    EXPECT_GE(r.height(), 18) << b->objectName().toStdString();
    for (QAbstractButton* other : buttons) {
      if (other == b) continue;
      EXPECT_FALSE(b->geometry().intersects(other->geometry()))
          << b->objectName().toStdString() << " overlaps " << other->objectName().toStdString();
    }
    // The control itself answers a click at its centre.
    EXPECT_EQ(tools->childAt(b->geometry().center()), b) << b->objectName().toStdString();
  }
  ASSERT_TRUE(form->suiPanel11->grab().save(testsupport::outputDir() + "/tool_menu.png"));
  ASSERT_TRUE(form->grab().save(testsupport::outputDir() + "/main_window.png"));
}
