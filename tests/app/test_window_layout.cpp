// The program's windows as a user sees them (animation, re-order, design-variation, web-code,
// social-network, FTP, image-host, compress and tool windows, the work window): every button and
// label inside its window and its boxes, wide enough for its caption and clear of every other, each
// window rendered for a reviewer to look at.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QStyleOptionGroupBox>
#include <QTabWidget>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <atomic>

#include "animation/frame_by_frame/frame_animation.h"
#include "animation/one_step/one_step_animation.h"
#include "animation/slide_show/frm_transition_animation.h"
#include "app/program.h"
#include "editor/compress/gif_compress_dialog.h"
#include "editor/compress/jpeg_compress_dialog.h"
#include "editor/compress/png_compress_dialog.h"
#include "editor/dialogs/about_box.h"
#include "editor/dialogs/dlg_add_image.h"
#include "editor/dialogs/dlg_power_preview.h"
#include "editor/dialogs/dlg_power_viewer.h"
#include "editor/dialogs/dlg_reorder.h"
#include "editor/dialogs/frm_options_v6.h"
#include "editor/main_window/main_window.h"
#include "platform/folders.h"
#include "platform/widgets/fold_panel.h"
#include "platform/widgets/work_dialog.h"
#include "publish/ftp/dlg_ftp.h"
#include "publish/ftp/dlg_ftp_properties.h"
#include "publish/ftp/dlg_select_ftp.h"
#include "publish/image_host/frm_imageshack.h"
#include "publish/social/frm_facebook_banner.h"
#include "publish/social/frm_facebook_login.h"
#include "publish/social/frm_facebook_upload.h"
#include "publish/web_code/dlg_banner_rotator.h"
#include "publish/web_code/frm_add_html.h"
#include "publish/web_code/frm_banner_rotator_code.h"
#include "publish/web_code/frm_mouse_over.h"
#include "support/test_support.h"
#include "tools/frm_character_map.h"
#include "tools/frm_color_converter.h"
#include "tools/frm_color_picker.h"
#include "tools/frm_image_edit.h"
#include "tools/frm_slice_image.h"

// Every button and label of a window or tab inside it and inside each box that holds it (a
// box clips what sticks out), wide enough for its caption and clear of the others.
static void CheckPage(const QString& name, QWidget* w, int slack = 0) {
  w->grab().save(testsupport::outputDir() + "/window_" + name + ".png");
  QList<QRect> rects;
  QList<QString> names;
  for (QWidget* c : w->findChildren<QWidget*>()) {
    auto* button = qobject_cast<QAbstractButton*>(c);
    auto* label = qobject_cast<QLabel*>(c);
    if ((!button && !label) || !c->isVisibleTo(w) || c->width() == 0) continue;
    const QString text = button ? button->text() : label->text();
    const QString id = name + ": " + c->objectName() + " \"" + text + "\"";
    const QRect r(c->mapTo(w, QPoint(0, 0)), c->size());
    EXPECT_TRUE(w->rect().contains(r)) << id.toStdString();
    for (QWidget* box = c->parentWidget(); box && box != w; box = box->parentWidget())
      EXPECT_TRUE(QRect(box->mapTo(w, QPoint(0, 0)), box->size()).contains(r))
          << "clipped by " << box->objectName().toStdString() << ": " << id.toStdString();
    // A wrapping label takes more lines instead of more width.
    if (!text.isEmpty() && !(label && label->wordWrap())) {
      EXPECT_GE(r.width() + slack, c->sizeHint().width())
          << "caption cut off: " << id.toStdString();
    }
    for (qsizetype j = 0; j < rects.size(); ++j)
      EXPECT_FALSE(r.intersects(rects[j]))
          << id.toStdString() << " over " << names[j].toStdString();
    rects << r;
    names << id;
  }
  // A box's caption is no child: a bar or button over it hides it just the same.
  for (QGroupBox* box : w->findChildren<QGroupBox*>()) {
    if (box->title().isEmpty() || !box->isVisibleTo(w)) continue;
    QStyleOptionGroupBox option;
    option.initFrom(box);
    option.text = box->title();
    option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    if (box->isCheckable()) option.subControls |= QStyle::SC_GroupBoxCheckBox;
    const QRect label =
        box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
    const QRect r(box->mapTo(w, label.topLeft()), label.size());
    const QString id = name + ": box " + box->objectName() + " \"" + box->title() + "\"";
    for (qsizetype j = 0; j < rects.size(); ++j)
      EXPECT_FALSE(r.intersects(rects[j]))
          << id.toStdString() << " under " << names[j].toStdString();
  }
}

TEST(WindowLayout, ButtonsInsideTheirWindowAndApart) {
  SetProgramDirectory(QStringLiteral(QUORVEX_BINARY_DIR));
  CreateProgramWindows();
  // The viewer as a run leaves it: five variations of the new banner.
  TPowerOptions variations;
  variations.Count = 5;
  ASSERT_TRUE(dlgPowerViewer->GenerateCombinations(*Form1, variations));
  // clang-format off
  const std::pair<const char*, QWidget*> windows[] = {
      {"one_step", frmOneStepAnimation},
      {"frame_by_frame", frmAnimation},
      {"slide_show", frmTransitionAnimation},
      {"reorder", dlgReOrder},
      {"power_preview", dlgPowerPreview},
      {"power_viewer", dlgPowerViewer},
      {"fb_login", frmfacebook_login},
      {"fb_upload", frmFacebookUpload},
      {"fb_banner", frmFacebookBanner},
      {"add_html", frmAddHTMLCode},
      {"mouse_over", frmMouseOver},
      {"rotator_code", frmBannerRotatorCode},
  };
  // clang-format on
  for (const auto& [name, w] : windows) {
    ASSERT_NE(w, nullptr) << name;
    w->show();
    QApplication::processEvents();
    CheckPage(QString::fromLatin1(name), w);
    w->hide();
  }
  DestroyProgramWindows();
}

TEST(WindowLayout, PublishingCompressAndToolWindowsWholeAndApart) {
  SetProgramDirectory(QStringLiteral(QUORVEX_BINARY_DIR));
  CreateProgramWindows();
  // clang-format off
  const std::pair<const char*, QWidget*> windows[] = {
      {"ftp_sites", dlgFTP},
      {"ftp_properties", dlgFTPProperties},
      {"ftp_upload", dlgSelectFTPSites},
      {"banner_rotator", dlgBannerRotator},
      {"image_host", frmImageShack},
      {"gif_compress", frmGifCompress},
      {"jpeg_compress", frmJpegCompress},
      {"png_compress", frmpngCompress},
      {"add_image", dlgAddImage},
      {"about", frmAboutBox},
      {"character_map", frmCharacterMap},
      {"image_edit", frmImageEdit},
      {"color_converter", frmColorConverter},
      {"color_picker", frmColorPicker},
      {"slice_image", frmSliceImage},
  };
  // clang-format on
  for (const auto& [name, w] : windows) {
    ASSERT_NE(w, nullptr) << name;
    w->show();
    QApplication::processEvents();
    CheckPage(QString::fromLatin1(name), w);
    w->hide();
  }
  DestroyProgramWindows();
}

// The work window of a network call, looked at while its work runs.
TEST(WindowLayout, WorkWindowWholeAndApart) {
  std::atomic<bool> looked{false};
  bool shown = false;
  QTimer::singleShot(0, [&] {
    shown = QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; }, 10000);
    if (shown) CheckPage(QStringLiteral("work"), QApplication::activeModalWidget());
    looked = true;  // the work ends either way
  });
  const bool done =
      TWorkDialog::Run(nullptr, QStringLiteral("Uploading"),
                       QStringLiteral("Sending \"banner.gif\": 0 of 300 KB"), [&](TWorkContext&) {
                         while (!looked) QThread::msleep(10);
                       });
  EXPECT_TRUE(done);
  EXPECT_TRUE(shown);
}

TEST(WindowLayout, OptionsTabsWholeAndApart) {
  SetProgramDirectory(QStringLiteral(QUORVEX_BINARY_DIR));
  CreateProgramWindows();
  {
    TfrmOptionsV6 options(Form1);  // gone before its owner
    options.Fill(*Form1);
    options.show();
    for (int i = 0; i < options.suiPageControl1->count(); ++i) {
      options.suiPageControl1->setCurrentIndex(i);
      QApplication::processEvents();
      CheckPage(QStringLiteral("options_%1").arg(i + 1), &options);
    }
  }
  DestroyProgramWindows();
}

// The main window's tabs, where several commands put their buttons beside the first ones.
TEST(WindowLayout, MainWindowTabsWholeAndApart) {
  SetProgramDirectory(QStringLiteral(QUORVEX_BINARY_DIR));
  CreateProgramWindows();
  Form1->show();
  QTabWidget* tabs = Form1->suiPageControl1;
  for (int i = 0; i < tabs->count(); ++i) {
    tabs->setCurrentIndex(i);
    QApplication::processEvents();
    // A few pixels of a radio caption's margin may go where the tab is full.
    CheckPage(QStringLiteral("main_tab_%1").arg(i + 1), tabs->currentWidget(), 6);
  }
  Form1->hide();
  DestroyProgramWindows();
}

// Each tab's instructions unfold, by a click on their bar, to a text over the tab's controls.
TEST(WindowLayout, InstructionPanelsUnfoldToTheirText) {
  SetProgramDirectory(QStringLiteral(QUORVEX_BINARY_DIR));
  CreateProgramWindows();
  Form1->show();
  QApplication::processEvents();
  QTabWidget* tabs = Form1->suiPageControl1;
  for (int i = 0; i < tabs->count(); ++i) {
    tabs->setCurrentIndex(i);
    QApplication::processEvents();
    auto* panel = tabs->currentWidget()->findChild<TFoldPanel*>();
    if (!panel) continue;
    const std::string tab = tabs->tabText(i).toStdString();
    auto* bar = panel->findChild<QToolButton*>();
    ASSERT_NE(bar, nullptr) << tab;
    // Clicked where the user clicks: the window finds the widget under the pointer.
    const auto clickBar = [&] {
      const QPoint at = bar->mapTo(Form1, bar->rect().center());
      QTest::mouseClick(Form1->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                        Form1->windowHandle()->mapFromGlobal(Form1->mapToGlobal(at)));
      QApplication::processEvents();
    };
    if (panel->Folded()) clickBar();
    ASSERT_FALSE(panel->Folded()) << tab;
    auto* text = panel->Content()->findChild<QLabel*>();
    ASSERT_NE(text, nullptr) << tab;
    EXPECT_TRUE(text->isVisible()) << tab;
    EXPECT_GT(text->text().size(), 40) << tab;
    const QRect inPanel(text->mapTo(panel, QPoint(0, 0)), text->size());
    EXPECT_TRUE(panel->rect().contains(inPanel)) << tab;
    EXPECT_GE(text->height(), text->heightForWidth(text->width())) << tab;
    // Nothing of the tab lies over the text.
    const QPoint middle = text->mapTo(Form1, text->rect().center());
    EXPECT_TRUE(panel->isAncestorOf(Form1->childAt(middle))) << tab;
    tabs->currentWidget()->grab().save(testsupport::outputDir() + "/main_tab_" +
                                       QString::number(i + 1) + "_instructions.png");
    clickBar();
    EXPECT_TRUE(panel->Folded()) << tab;
  }
  Form1->hide();
  DestroyProgramWindows();
}

// The instructions of every other window unfold, by a click on their bar, to their whole text
// inside the window (which grows where it must) and fold back to the window's size.
TEST(WindowLayout, WindowInstructionPanelsUnfoldWholeInTheirWindow) {
  SetProgramDirectory(QStringLiteral(QUORVEX_BINARY_DIR));
  CreateProgramWindows();
  // clang-format off
  const std::pair<const char*, QWidget*> windows[] = {
      {"one_step", frmOneStepAnimation},
      {"frame_by_frame", frmAnimation},
      {"color_picker", frmColorPicker},
      {"color_converter", frmColorConverter},
      {"character_map", frmCharacterMap},
      {"slice_image", frmSliceImage},
      {"image_host", frmImageShack},
      {"ftp_upload", dlgSelectFTPSites},
      {"fb_upload", frmFacebookUpload},
      {"fb_banner", frmFacebookBanner},
      {"banner_rotator", dlgBannerRotator},
      {"power_preview", dlgPowerPreview},
      {"add_html", frmAddHTMLCode},
      {"mouse_over", frmMouseOver},
  };
  // clang-format on
  for (const auto& [name, w] : windows) {
    SCOPED_TRACE(name);
    ASSERT_NE(w, nullptr);
    w->show();
    QApplication::processEvents();
    auto* panel = w->findChild<TFoldPanel*>();
    ASSERT_NE(panel, nullptr);
    auto* bar = panel->findChild<QToolButton*>();
    ASSERT_NE(bar, nullptr);
    const auto clickBar = [bar] {
      QTest::mouseClick(bar, Qt::LeftButton);
      QApplication::processEvents();
    };
    if (!panel->Folded()) clickBar();  // the colour picker shows its instructions unfolded
    ASSERT_TRUE(panel->Folded());
    const QSize folded = w->size();
    clickBar();
    ASSERT_FALSE(panel->Folded());
    const QList<QLabel*> texts = panel->Content()->findChildren<QLabel*>();
    ASSERT_FALSE(texts.isEmpty());
    for (QLabel* text : texts) {
      const std::string id = text->text().left(40).toStdString();
      EXPECT_TRUE(text->isVisible()) << id;
      const QRect inWindow(text->mapTo(w, QPoint(0, 0)), text->size());
      EXPECT_TRUE(w->rect().contains(inWindow)) << id << " reaches out of the window";
      EXPECT_TRUE(panel->rect().contains(QRect(text->mapTo(panel, QPoint(0, 0)), text->size())))
          << id << " reaches out of its panel";
      if (text->wordWrap())
        EXPECT_GE(text->height(), text->heightForWidth(text->width())) << id << " is cut";
      else
        EXPECT_GE(text->width(), text->sizeHint().width()) << id << " is cut";
      // Nothing of the window lies over the text.
      EXPECT_TRUE(panel->isAncestorOf(w->childAt(inWindow.center()))) << id;
    }
    w->grab().save(testsupport::outputDir() + "/window_" + QString::fromLatin1(name) +
                   "_instructions.png");
    clickBar();
    EXPECT_TRUE(panel->Folded());
    EXPECT_EQ(w->size(), folded);
    w->hide();
  }
  DestroyProgramWindows();
}

TEST(WindowLayout, BackgroundAnimationNamesShowWhole) {
  SetProgramDirectory(QStringLiteral(QUORVEX_BINARY_DIR));
  CreateProgramWindows();
  Form1->show();
  Form1->suiPageControl1->setCurrentWidget(Form1->suiTabSheet3);
  QApplication::processEvents();
  QListWidget* list = Form1->suiListBox1;
  for (int i = 0; i < list->count(); ++i)
    EXPECT_GE(list->viewport()->width(),
              list->fontMetrics().horizontalAdvance(list->item(i)->text()) + 4)
        << list->item(i)->text().toStdString();
  Form1->hide();
  DestroyProgramWindows();
}
